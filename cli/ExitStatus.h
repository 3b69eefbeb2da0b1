// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The exit status of every corvane-cli command. tests/cli/cli_test.sh reads
// the names and numbers from this file: keep one "Name = number," per line.
namespace corvane::cli {

enum class ExitStatus : int {
  Done = 0,          // the command did what it was asked
  Failed = 1,        // a card did not answer or refused, a transfer failed, or the command could not run
  BadArguments = 2,  // wrong arguments or values, refused before anything was sent
};

inline int ToInt(ExitStatus s) { return static_cast<int>(s); }

}  // namespace corvane::cli
