// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DataExchange.h"

namespace corvane {

// Scans the text once from left to right and accepts it only if that scan reaches the end.
std::optional<int> ReadInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t digits = i;
  // Wider than the result, and the digit loop stops at 2^40, so a long number cannot overflow it.
  long long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v < (1LL << 40)) v = v * 10 + (text[i++] - '0');
  const std::size_t end = i;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (end == digits || i != text.size() || v > 2147483648LL || (v == 2147483648LL && text[start] != '-'))
    return std::nullopt;
  return int(text[start] == '-' ? -v : v);
}

}  // namespace corvane
