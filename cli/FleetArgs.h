// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cards and options of every command that works on cards: DEVICE...,
// --devices FILE or --retry-from REPORT, each card with its own account
// (ACCOUNT@, the device file's column; --batch-account fills the cards that
// name none), the password (one card named alone: its own; several: the
// batch password), and the fleet options that mean the same on every
// command (--parallel, --first, --max-failures, --report, --dry-run).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/Credentials.h"
#include "cli/DeviceArgs.h"
#include "fleet/Report.h"
#include "fleet/Scheduler.h"

namespace corvane::cli {

// The one reader of numbers given to options: digits only, from lo to hi.
// Nothing, with error naming the option and the range, for anything else.
std::optional<int> OptionNumber(const std::string& option, const std::string& text, int lo, int hi, std::string& error);
// The option's number when it is given, `fallback` otherwise; false (error
// set) for a wrong one.
bool ReadOptionNumber(const Arguments& args, const std::string& option, int lo, int hi, int& into, std::string& error);

struct FleetLimits {
  int parallelDefault = 1;
  int parallelMost = 10;
  bool report = false;  // the command takes --report and --retry-from
};

struct FleetArgs {
  std::vector<FleetCard> cards;
  std::string password;  // every card's
  FleetRules rules;
  std::optional<std::string> report;
  bool dryRun = false;
  bool json = false;
  // One card named alone (no device file, no report): it is served with
  // its own password.
  bool single = false;
};

// The options every such command takes.
std::vector<Option> FleetOptions(const FleetLimits& limits);
// The card's own password (one card named alone); the batch password.
SecretSource CardPassword(const FleetCard& card);
extern const SecretSource kBatchPassword;

// The options alone (--parallel, --first, --max-failures, --report and
// --retry-from's check, --dry-run, --json, --local), for a command that
// takes its cards from elsewhere (a plan); no card yet.
std::optional<FleetArgs> ReadFleetOptions(const Arguments& args, const FleetLimits& limits, std::string& error);
// --batch-account given to the cards that name no account; false, with
// error, for an account a card cannot have.
bool TakeBatchAccount(const Arguments& args, FleetArgs& fleet, std::string& error);

// Reads the cards and options; with `password` also the password (never
// for a dry run). Nothing, with error (the command exits BadArguments,
// nothing sent), for what is refused; no card at all for a retry of a
// report whose cards all ended well.
std::optional<FleetArgs> ReadFleetArgs(const Arguments& args, const std::vector<std::string>& deviceArgs,
                                       const FleetLimits& limits, bool password, std::string& error);

// The password of the cards read (never for a dry run); false, with error,
// when it cannot be had.
bool ReadFleetPassword(const Arguments& args, FleetArgs& fleet, std::string& error);

// Splits the positionals: those that read as DEVICE, and the rest (FIELD=VALUE).
void SplitDevices(const std::vector<std::string>& positionals, std::vector<std::string>& devices,
                  std::vector<std::string>& rest);

// --report naming the very report --retry-from reads: refused (the message),
// since the new report would hold only the retried cards and lose the rest.
std::optional<std::string> ReportOverwritesRetry(const Arguments& args);

Option ReportOption();     // --report FILE
Option RetryFromOption();  // --retry-from REPORT

}  // namespace corvane::cli
