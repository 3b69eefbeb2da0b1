#pragma once
// The one table from the operations' outcomes to what the command line
// says: a line on stderr (the window's own words where it has them, behind
// their title) and the exit status.
#include <ostream>
#include <string>

#include "cli/ExitStatus.h"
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

// "Error" N as the window tells it ("Account or Password mismatched." for 2).
std::string ErrorText(char code);
Said Tell(const ConfigurationOutcome& outcome);
Said Tell(const UsmOutcome& outcome);
// A check's refusal: its title and message on one line.
std::string RefusalLine(const Refusal& refusal);

}  // namespace corvane::cli
