// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON as every front end writes and reads it. Texts from cards are wire
// bytes: JSON gets them as UTF-8, and C1 controls escaped.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace corvane {

// JSON as nlohmann writes it (dump(indent)), except that U+0080 to U+009F
// are written as \u0080 ... \u009f: U+009B is a terminal's CSI, and a card
// or a local file can put any of them in a text. Every other byte is
// nlohmann's own, so outputs stay as they were otherwise.
std::string EscapeC1InJson(std::string dumped);  // DumpJson's second step
template <typename Json>
std::string DumpJson(const Json& json, int indent = -1,
                     typename Json::error_handler_t errors = Json::error_handler_t::strict) {
  return EscapeC1InJson(json.dump(indent, ' ', false, errors));
}

// JSON read from a file nests two levels deep at most (a report: an array
// of objects; a backup: one object). nlohmann_json builds every level of a
// document before its shape can be refused, so a deeply nested file (a 60 MB
// "[[[[..." took 31 s and 2.2 GB) is refused before it is parsed.
inline constexpr std::size_t kMaxJsonDepth = 32;

// False when the text opens more than maxDepth arrays and objects one inside
// another (brackets within strings do not count). Stops at the first level
// too deep, so it costs no more than reading that far.
bool JsonNestsWithin(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// "nested deeper than 32 levels of arrays and objects"
std::string JsonTooDeepText();

}  // namespace corvane
