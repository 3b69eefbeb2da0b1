// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the command line runs a fleet job and tells of it: each card's notes
// on stderr and its line on stdout as the card ends, a progress line on a
// terminal (redrawn only when it changes, at most ten times a second),
// Ctrl-C as the run's Stop and a second Ctrl-C or SIGTERM as its Cut, and
// the closing count on stderr. The rules are the fleet layer's; this is the
// printing.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/FleetArgs.h"
#include "cli/Runtime.h"
#include "fleet/FleetRun.h"

namespace corvane::cli {

// The card's word on its line: "refused (Error 2: account or password)",
// "refused (answered "Busy")", "skipped: already at version 2.05", else the
// vocabulary's word.
std::string CardWord(const CardResult& result);
// The same with a refusal's code only ("refused (Error 2)"), as the JSON of
// the configuration and SNMPv3 commands has always carried it.
std::string CardWordPlain(const CardResult& result);

struct FleetOutput {
  // The card's line after its address, printed as it ends; none: no line
  // (JSON, or a table printed at the end). By default its word.
  std::function<std::optional<std::string>(const FleetCard&, const CardResult&)> line;
  // What was not done to the cards left when new cards stopped: "asked", "commanded".
  std::string verb = "asked";
  // The lines go to stderr (one card's get, whose stdout is its configuration).
  bool linesOnStderr = false;
};

// The report of a run, created with every card not reached before anything
// is sent; none without --report. False (error set: the command exits 2)
// when it cannot be created.
bool CreateReport(const FleetArgs& args, const IFleetJob& job, std::optional<ReportFile>& report, std::string& error);
// The same for a job that sends no file.
bool CreateReport(const FleetArgs& args, std::optional<ReportFile>& report, std::string& error);

// Runs `job` over args.cards on the runtime and says what happened as it
// goes. `results` gets every card's result, in the cards' order.
// Exit status: 0 when every card succeeded or was skipped, 1 when one did
// not (or the report could not be kept), 130 or 143 when a signal stopped
// the run.
ExitStatus RunFleetJob(Runtime& runtime, IFleetJob& job, const FleetArgs& args, ReportFile* report,
                       const FleetOutput& output, Streams io, const std::string& invocation,
                       std::vector<CardResult>& results);

// A retry whose report holds no card left to retry: says so on stderr
// ("every card of REPORT ended well; nothing to retry"); the command ends
// well.
ExitStatus NothingToRetry(const Arguments& args, Streams io, const std::string& invocation);

// A dry run of commands that name what each card would be sent: "Dry run:
// nothing is sent.", then per card its name, account and ******** for the
// password, `first` and each of `then` under it.
void PrintDryRun(const FleetArgs& fleet, const std::string& first, const std::vector<std::string>& then, Streams io);

// The JSON object every command's card starts with: {"address", "outcome"}
// (and "error" for a refusal).
nlohmann::ordered_json CardJson(const FleetCard& card, const CardResult& result);
// The fields that differ: [{"field", "card", "wanted"}], numbers as numbers.
nlohmann::ordered_json DifferencesJson(const std::vector<FieldDifference>& differences);

}  // namespace corvane::cli
