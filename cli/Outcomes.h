// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line's words for what the cards answered, beside the fleet
// layer's vocabulary (fleet/Outcome.h): what a card's "Error" code means.
#include <cstddef>
#include <string>
#include <string_view>

#include "cli/ExitStatus.h"
#include "fleet/Outcome.h"
#include "operations/Refusal.h"

namespace corvane::cli {

// A card's "Error" code (ReadErrorCode) as people are shown it: the field as
// the card sent it, escaped, at most kShownErrorCode characters; "?" for none.
inline constexpr std::size_t kShownErrorCode = 8;
std::string ShownErrorCode(std::string_view code);
// A refusal in a card's line: "refused (Error 2: account or password)", a
// code of unknown meaning by itself ("refused (Error -1)", "refused (Error
// ?)" for none). Without the meaning for the JSON that has always carried it
// so ("refused (Error 2)").
std::string RefusedText(std::string_view code, bool withMeaning = true);
// For the commands' help: every word a card's line may end with.
std::string CardWordsHelp();
// A check's refusal: its title and message on one line.
std::string RefusalLine(const Refusal& refusal);

}  // namespace corvane::cli
