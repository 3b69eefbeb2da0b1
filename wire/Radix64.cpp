// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/Radix64.h"

#include <array>

namespace corvane {

namespace {
constexpr std::array<std::int8_t, 256> MakeIndex() {
  std::array<std::int8_t, 256> idx{};
  // -1 marks characters outside the alphabet, which the decoder rejects.
  for (auto& v : idx) v = -1;
  for (int i = 0; i < 64; ++i) idx[static_cast<unsigned char>(kRadix64Alphabet[i])] = std::int8_t(i);
  return idx;
}
constexpr auto kIndex = MakeIndex();
}  // namespace

std::string Radix64Encode(std::string_view bytes) {
  const std::size_t n = bytes.size();
  const std::size_t groups = (n + 2) / 3;
  std::string out(groups * 4, '\0');
  for (std::size_t g = 0; g < groups; ++g) {
    // Bytes past the input count as zero; nothing past it is read or written.
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3 && 3 * g + k < n; ++k)
      v |= std::uint32_t(static_cast<unsigned char>(bytes[3 * g + k])) << (8 * k);
    // A lone byte 65 gives the indexes 1, 1, 0, 0.
    for (std::size_t k = 0; k < 4; ++k) out[4 * g + k] = kRadix64Alphabet[(v >> (6 * k)) & 63];
  }
  return out;
}

// output must hold 3 bytes for every 4 characters; when a bad character makes the result 0,
// earlier groups have already been written.
std::size_t Radix64Decode(const char* text, std::size_t m, std::uint8_t* output) {
  if (m % 4 != 0) return 0;
  for (std::size_t g = 0; g < m / 4; ++g) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const int x = kIndex[static_cast<unsigned char>(text[4 * g + k])];
      if (x < 0) return 0;
      v |= std::uint32_t(x) << (6 * k);
    }
    output[3 * g] = std::uint8_t(v);
    output[3 * g + 1] = std::uint8_t(v >> 8);
    output[3 * g + 2] = std::uint8_t(v >> 16);
  }
  return 3 * (m / 4);
}

}  // namespace corvane
