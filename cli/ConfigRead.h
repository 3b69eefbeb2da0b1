// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Configuration exchanges from the command line: one card's configuration
// operation with its editor answered by the command (config get, set, reset,
// restore), and the reading of many cards' configurations at once on one
// endpoint (upload-config's backups before change).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/DeviceArgs.h"
#include "cli/Outcomes.h"
#include "cli/Runtime.h"
#include "operations/ConfigurationOperation.h"

namespace corvane::cli {

// Runs the configuration operation for one card: Configure, then `edit`
// with the record as read, then what it decided. Says on io.err what the
// outcome table says (a refusal of the edit, with its reason), and returns
// its status.
class ConfigSession : private ConfigurationOperation::Host, private IConfigurationEditor {
 public:
  using Edit = std::function<ConfigurationEdit(const DeviceConfig&)>;
  ConfigSession(Runtime& runtime, Streams io, std::string invocation);
  ExitStatus Run(const CardAccess& card, Edit edit);
  // Set by the editor when it sends nothing for a reason of its own: what
  // is said then, and the status.
  std::optional<Said> refused;

 private:
  void ConfigurationWaiting(bool) override {}
  void ConfigurationRead() override;
  void ConfigurationAnswered(const std::string& word) override;
  void Ended(const ConfigurationOutcome& outcome) override;
  ConfigurationEdit EditConfiguration(const DeviceConfig& read) override;

  Runtime& runtime_;
  Streams io_;
  std::string invocation_;
  ConfigurationOperation operation_;
  Edit edit_;
  std::optional<ConfigurationOutcome> outcome_;
  std::optional<std::string> answer_;
};

// Reads each card's configuration as "config get" does, with its DeviceArg's
// account and `password`, several at once on one endpoint. Card by card, in
// order: why it was not read goes to io.err, each line led by its address,
// then `onRead` gets its index and its configuration, or nothing.
using OnRead = std::function<void(std::size_t, const std::optional<DeviceConfig>&)>;
void ReadConfigurations(const std::vector<DeviceArg>& cards, const std::string& password, Streams io,
                        const OnRead& onRead);

}  // namespace corvane::cli
