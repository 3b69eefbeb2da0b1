// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The framework's data exchange between an edit field and an integer: what
// it takes as an integer, and how it refuses the rest.
#include <optional>
#include <string_view>

namespace corvane {

// The title the window layer gives its own messages.
inline constexpr const char* kProgramName = "Corvane";
inline constexpr const char* kEnterInteger = "Enter an integer.";

// Blanks, one sign, digits, blanks, and nothing else; a value that fits a
// signed 32-bit integer. Nothing otherwise.
std::optional<int> ReadInteger(std::string_view text);

}  // namespace corvane
