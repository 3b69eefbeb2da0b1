// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/JsonText.h"

#include <cstdio>

namespace corvane {

std::string EscapeC1InJson(std::string dumped) {
  // In valid UTF-8, C2 is always a lead byte: C2 80 to C2 9F is exactly
  // U+0080 to U+009F, and outside strings nlohmann writes ASCII only.
  std::string out;
  out.reserve(dumped.size());
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const auto c = static_cast<unsigned char>(dumped[i]);
    const auto next = i + 1 < dumped.size() ? static_cast<unsigned char>(dumped[i + 1]) : 0;
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(next));
      out += buf;
      ++i;
    } else {
      out += char(c);
    }
  }
  return out;
}

bool JsonNestsWithin(std::string_view text, std::size_t maxDepth) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;  // the escaped character, a quote too
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

std::string JsonTooDeepText() {
  return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels of arrays and objects";
}

}  // namespace corvane
