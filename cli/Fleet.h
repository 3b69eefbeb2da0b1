// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Many cards at once for the configuration commands (config get, check and
// set; snmpv3 get, set-user and set-context): the cards from several DEVICEs,
// --devices FILE or --retry-from REPORT, each with its account (ACCOUNT@,
// the file's, else --batch-account), one password for all of them from the
// batch password's sources, and the fleet options that mean the same as for
// the transfers (--parallel, --first, --max-failures, --report, --dry-run).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/DeviceArgs.h"
#include "cli/Runtime.h"

namespace corvane::cli {

// The command's many-card form: --devices, --retry-from, or two or more DEVICEs.
bool IsFleet(const Arguments& args, std::size_t deviceCount);

// Splits the positionals: those that read as DEVICE, and the rest (FIELD=VALUE).
void SplitDevices(const std::vector<std::string>& positionals, std::vector<std::string>& devices,
                  std::vector<std::string>& rest);

struct FleetLimits {
  int parallelDefault = 1;
  int parallelMost = 10;
  bool report = false;  // the command takes --report and --retry-from
};

struct FleetRequest {
  std::vector<DeviceArg> devices;  // each with the account it is served with
  std::string password;            // one for every card
  int parallel = 1;
  int first = 0;
  int maxFailures = 0;
  std::optional<std::string> report;
  bool dryRun = false;
};

// The options the form takes.
std::vector<Option> FleetOptions(const FleetLimits& limits);
// Reads the cards and options; with `password` the batch password too
// (never for a dry run). Nothing, with error (the command exits
// BadArguments, nothing sent), for what is refused; an empty device list
// for a retry with nothing left.
std::optional<FleetRequest> ReadFleet(const Arguments& args, const std::vector<std::string>& deviceArgs,
                                      const FleetLimits& limits, bool password, std::string& error);

// Runs per-card work on one runtime: up to `parallel` cards at once, the
// first `first` cards before any other (none after one of them failed), no
// new card after `maxFailures` failed. A card's work calls `ended(ok)` once
// when its turn is over.
class FleetRun {
 public:
  using Work = std::function<void(std::size_t index, std::function<void(bool ok)> ended)>;
  enum class Stop { None, CanaryFailed, TooManyFailures, Asked };

  FleetRun(Runtime& runtime, std::size_t cards, const FleetRequest& request, Work work);
  // Until every card began and ended, or new cards stopped and the running ones ended.
  void Run();
  Stop Stopped() const { return stop_; }
  bool Began(std::size_t index) const { return began_[index]; }
  // Why no new card was commanded, for stderr; empty when all were.
  std::string StopText() const;

 private:
  void Fill();

  Runtime& runtime_;
  std::size_t count_;
  int parallel_, first_, maxFailures_;
  Work work_;
  std::vector<bool> began_;
  std::size_t next_ = 0;
  int running_ = 0, failures_ = 0;
  bool canaryFailed_ = false;
  Stop stop_ = Stop::None;
};

}  // namespace corvane::cli
