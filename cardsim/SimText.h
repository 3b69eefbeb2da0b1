// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cards speak 8-bit Latin-1 texts; descriptions and the log are JSON (UTF-8).
#include <string>

namespace corvane::sim {

// Wire bytes as the log shows them.
std::string LogText(const std::string& bytes);
// A description's text as the card sends it: characters outside Latin-1 become '?'.
std::string WireText(const std::string& utf8);

}  // namespace corvane::sim
