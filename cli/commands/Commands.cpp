// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands/Commands.h"

namespace corvane::cli {

// Builds a new table on each call, owned by the caller; the config group's zones command is absent
// because that group adds it to its own table.
CommandTable AllCommands() {
  CommandTable table;
  table.push_back(DiscoverCommand());
  table.push_back(ConfigCommand());
  table.push_back(FirmwareInfoCommand());
  table.push_back(IdentifyCommand());
  table.push_back(ProvisionCommand());
  table.push_back(Snmpv3Command());
  table.push_back(UpgradeCommand());
  table.push_back(UploadConfigCommand());
  return table;
}

}  // namespace corvane::cli
