// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ctrl-C (SIGINT) and SIGTERM while cards are being worked on: rather than
// dying with every result lost, the command stops commanding new cards,
// ends what runs, prints and writes what it knows, and exits 128 + the
// signal's number. A second SIGINT, or a SIGTERM, also cuts the transfers
// under way. Outside such a run the signals keep their default action.
#include <csignal>

namespace corvane::cli {

// Catches SIGINT and SIGTERM while it lives; the previous actions come back after.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction oldInt_ {}, oldTerm_ {};
};

// The first stop signal caught, 0 when none was.
int StopSignal();
// Stop new cards (any signal caught).
bool StopRequested();
// Also cut the transfers under way (SIGTERM, or SIGINT twice).
bool CutRequested();

}  // namespace corvane::cli
