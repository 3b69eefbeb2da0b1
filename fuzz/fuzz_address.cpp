// SPDX-License-Identifier: GPL-3.0-or-later
// Address texts and the discovery sweep's arithmetic.
//
// Input: the first 8 bytes are a network and a mask for a sweep, the rest an
// address text. The text goes through ParseIPv4 and ParseIPv6 (never read past
// its end: it is copied to a buffer of exactly its size); formatted addresses
// read back to the same bytes. The sweep visits exactly Total() addresses,
// each the one its case and position give (so never one twice), written as
// a dotted text of that address, and pauses at the pacing its case gives.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "wire/Address.h"
#include "operations/DiscoverySweep.h"

namespace {

using corvane::IPv4Bytes;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Splits "a.b.c.d" into four decimal numbers; false for any other shape.
bool Pieces(const std::string& text, int (&out)[4]) {
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t end = i < 3 ? text.find('.', at) : text.size();
    if (end == std::string::npos || end == at || end - at > 3) return false;
    out[i] = 0;
    for (std::size_t k = at; k < end; ++k) {
      if (text[k] < '0' || text[k] > '9') return false;
      out[i] = out[i] * 10 + (text[k] - '0');
    }
    if (end - at > 1 && text[at] == '0') return false;  // written with %d: no leading zeros
    at = end + 1;
  }
  return true;
}

void CheckText(std::string_view text) {
  // Exactly the text's bytes, so that a read past its end is seen.
  std::unique_ptr<char[]> exact(new char[text.size()]);
  std::memcpy(exact.get(), text.data(), text.size());
  const std::string_view view(exact.get(), text.size());

  IPv4Bytes b{};
  const bool ok = corvane::ParseIPv4(view, b);
  // Success needs three dots; a fourth and what follows is ignored.
  std::size_t dots = 0;
  for (char c : view) dots += c == '.';
  Check(ok == (dots >= 3));
  if (ok) {
    IPv4Bytes again{};
    Check(corvane::ParseIPv4(corvane::FormatIPv4(b), again) && again == b);
    Check(corvane::ParseIPv4(corvane::FormatIPv4Padded(b), again) && again == b);
  }

  std::array<std::uint8_t, 16> v6{}, untouched{};
  for (std::size_t i = 0; i < 16; ++i) v6[i] = untouched[i] = std::uint8_t(0xA5 ^ i);
  if (corvane::ParseIPv6(std::string(view), v6)) {
    std::string formatted;
    std::array<std::uint8_t, 16> back{};
    Check(corvane::FormatIPv6(v6, formatted) && corvane::ParseIPv6(formatted, back) && back == v6);
  } else {
    Check(v6 == untouched);
  }
}

// The address the sweep must give at a position, by the Part's counts: the
// varying byte outermost (its unreduced sum), then 1 to 254 for each later
// byte. Positions in order give distinct addresses, so a sweep that agrees
// with it at every position never asks one twice. (Plain ints: the targets
// build without optimisation, where every std::array access is a call.)
struct Model {
  int fixed[4];  // the bytes before the varying one: N OR (NOT M)
  int start;     // the varying byte at position 0: N + from
  int varying;
  void At(std::uint64_t p, int (&a)[4]) const {
    a[0] = fixed[0], a[1] = fixed[1], a[2] = fixed[2], a[3] = 0;
    switch (varying) {
      case 1:
        a[1] = start + int(p / (254 * 254));
        a[2] = 1 + int(p / 254 % 254);
        a[3] = 1 + int(p % 254);
        break;
      case 2:
        a[2] = start + int(p / 254);
        a[3] = 1 + int(p % 254);
        break;
      default:
        a[3] = start + int(p);
        break;
    }
  }
};

void CheckSweep(const IPv4Bytes& n, const IPv4Bytes& m, unsigned pick) {
  corvane::DiscoverySweep sweep(n, m);
  const IPv4Bytes b = sweep.DirectedBroadcast();
  for (int i = 0; i < 4; ++i) Check(b[i] == std::uint8_t(n[i] | ~m[i]));

  // The Part's counts: 254 fourth bytes per third, 254 thirds per second.
  const int varying = m[1] != 255 ? 1 : m[2] != 255 ? 2 : 3;
  const int from = m[varying] == 0 ? 1 : 0, to = 255 - m[varying];
  const std::uint64_t outer = std::uint64_t(to - from + 1);
  Check(sweep.Case() == varying);
  Check(sweep.Total() == outer * (varying == 1 ? 254 * 254 : varying == 2 ? 254 : 1));
  Check(sweep.Done() == (sweep.Total() == 0));

  // Walk a whole case-3 range, or past the first turn of the fourth byte
  // (case 1 runs to 16 million addresses). Every position is checked against
  // the model as numbers; its text (a few small strings, most of the time of
  // a run when made at every position) where the digits grow or the fourth
  // byte turns, at the last position, and at every 32nd from a start the
  // input picks, so that inputs between them cover every position.
  const std::uint64_t walk = std::min<std::uint64_t>(sweep.Total(), 260);
  const Model model{{n[0] | (~m[0] & 255), n[1] | (~m[1] & 255), n[2] | (~m[2] & 255), 0}, n[varying] + from, varying};
  const int last = n[varying] + to;
  int sinceTheLastPause = 0;
  for (std::uint64_t i = 0; i < walk; ++i) {
    Check(!sweep.Done() && sweep.Position() == i);
    int want[4];
    model.At(i, want);
    Check(want[varying] <= last);  // sums, unreduced
    Check(sweep.CurrentIsAddress() == (want[varying] <= 255));
    if (i <= 1 || i == 8 || i == 9 || i == 98 || i == 99 || i == 253 || i == 254 || i + 1 == walk ||
        i % 32 == pick % 32) {
      int a[4];
      Check(Pieces(sweep.Current(), a));
      for (int k = 0; k < 4; ++k) Check(a[k] == want[k]);
    }
    ++sinceTheLastPause;
    if (sweep.CountSent()) {
      Check(sinceTheLastPause == (varying == 2 ? 20 : 21));
      sinceTheLastPause = 0;
    }
    sweep.Advance();
  }
  Check(sweep.Done() == (walk == sweep.Total()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const IPv4Bytes network{data[0], data[1], data[2], data[3]};
  const IPv4Bytes mask{data[4], data[5], data[6], data[7]};
  CheckSweep(network, mask, size > 8 ? data[size - 1] : 0);
  CheckText(std::string_view(reinterpret_cast<const char*>(data + 8), size - 8));
  return 0;
}
