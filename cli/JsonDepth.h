// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON that the command line reads from a file nests two levels deep at
// most (a report: an array of objects; a backup: one object). nlohmann_json
// builds every level of a document before its shape can be refused, so a
// deeply nested file (a 60 MB "[[[[..." took 31 s and 2.2 GB) is refused
// before it is parsed.
#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::cli {

inline constexpr std::size_t kMaxJsonDepth = 32;

// False when the text opens more than maxDepth arrays and objects one inside
// another (brackets within strings do not count). Stops at the first level
// too deep, so it costs no more than reading that far.
bool JsonNestsWithin(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// "nested deeper than 32 levels of arrays and objects"
std::string JsonTooDeepText();

}  // namespace corvane::cli
