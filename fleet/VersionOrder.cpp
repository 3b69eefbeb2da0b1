// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/VersionOrder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

namespace {

// One dot-separated part: its leading digits (zeros in front dropped) and
// the text after them.
struct Part {
  bool hasDigits = false;
  std::string_view number, text;
};

Part Split(std::string_view s) {
  std::size_t digits = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
  Part p{digits > 0, s.substr(0, digits), s.substr(digits)};
  while (p.number.size() > 1 && p.number.front() == '0') p.number.remove_prefix(1);
  return p;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A version as the configuration dialog reads it (ReadVersion): a leading
// letter before the number is no part of it, so "v2.05" and "V2.05" are 2.05.
std::string_view Number(std::string_view v) {
  v = TrimSpaces(v);
  if (v.size() >= 2 && IsLetter(v[0]) && v[1] >= '0' && v[1] <= '9') v.remove_prefix(1);
  return v;
}

// Numbers of any length, as digit strings without leading zeros.
int CompareNumbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

// The texts after equal numbers: none, or a letter of revision ("2.10a"
// comes after "2.10", case aside), else byte by byte; nothing when one has
// a text that is no single letter and the other has none ("2.0rc1", "2.0").
std::optional<int> CompareTexts(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return 0;
  const bool letterA = a.size() == 1 && IsLetter(a[0]), letterB = b.size() == 1 && IsLetter(b[0]);
  if (a.empty() || b.empty()) {
    if (a.empty() ? letterB : letterA) return a.empty() ? -1 : 1;
    return std::nullopt;
  }
  if (letterA && letterB) return Lower(a[0]) < Lower(b[0]) ? -1 : Lower(a[0]) > Lower(b[0]) ? 1 : 0;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

std::vector<std::string_view> Parts(std::string_view v) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0;;) {
    const std::size_t dot = v.find('.', at);
    out.push_back(v.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at));
    if (dot == std::string_view::npos) return out;
    at = dot + 1;
  }
}

}  // namespace

VersionOrder CompareVersions(std::string_view a, std::string_view b) {
  const auto pa = Parts(Number(a)), pb = Parts(Number(b));
  for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const Part x = i < pa.size() ? Split(pa[i]) : Part{true, "0", ""};
    const Part y = i < pb.size() ? Split(pb[i]) : Part{true, "0", ""};
    if (x.hasDigits != y.hasDigits) return VersionOrder::Unordered;
    if (const int c = CompareNumbers(x.number, y.number)) return c < 0 ? VersionOrder::Older : VersionOrder::Newer;
    const auto c = CompareTexts(x.text, y.text);
    if (!c) return VersionOrder::Unordered;
    if (*c) return *c < 0 ? VersionOrder::Older : VersionOrder::Newer;
  }
  return VersionOrder::Same;
}

}  // namespace corvane
