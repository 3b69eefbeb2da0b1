// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one table from the operations' outcomes to what the command line
// says: a line on stderr (the window's own words where it has them, behind
// their title) and the exit status.
#include <ostream>
#include <string>
#include <string_view>

#include "cli/ExitStatus.h"
#include "cli/Report.h"
#include "operations/ConfigurationOperation.h"
#include "operations/Refusal.h"
#include "operations/SnmpOperation.h"

namespace corvane::cli {

struct Said {
  std::string window;  // the window's words with their title ("Error: ..."), or empty
  std::string own;     // the command line's own words, said behind its name, or empty
  ExitStatus status = ExitStatus::Done;
  // Both on `err`, each on its line.
  void To(std::ostream& err, const std::string& invocation) const;
};

// A card's "Error" code (ReadErrorCode) as people are shown it: the field as
// the card sent it, escaped, at most kShownErrorCode characters; "?" for none.
inline constexpr std::size_t kShownErrorCode = 8;
std::string ShownErrorCode(std::string_view code);
// "Error" N as the window tells it ("Account or Password mismatched." for 2).
std::string ErrorText(std::string_view code);
// What is known of a card's "Error" code by its first byte, as the window
// reads it: "packet format" for 1, "account or password" for 2; empty for
// any other.
std::string ErrorMeaning(char code);
// A refusal in a card's line: "refused (Error 2: account or password)", a
// code of unknown meaning by itself ("refused (Error -1)", "refused (Error
// ?)" for none). Without the meaning for the JSON that has always carried it
// so ("refused (Error 2)").
std::string RefusedText(std::string_view code, bool withMeaning = true);
// A card the system would not send to (Unreachable(why)): its outcome, whose
// word is its line ("no route to host").
CardOutcome UnsentOutcome(SendError why);
Said Tell(const ConfigurationOutcome& outcome);
Said Tell(const UsmOutcome& outcome);
// For the commands' help, after their per-card words.
extern const char* const kFailureWordsHelp;
// A check's refusal: its title and message on one line.
std::string RefusalLine(const Refusal& refusal);

}  // namespace corvane::cli
