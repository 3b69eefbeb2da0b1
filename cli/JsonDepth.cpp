// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/JsonDepth.h"

namespace corvane::cli {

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
      // depth is unsigned, so a stray closing bracket at 0 must not lower it.
      --depth;
    }
  }
  return true;
}

std::string JsonTooDeepText() {
  return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels of arrays and objects";
}

}  // namespace corvane::cli
