// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of corvane-cli, one file each.
#include <memory>

#include "cli/Command.h"

namespace corvane::cli {

std::unique_ptr<Command> DiscoverCommand();
std::unique_ptr<Command> ConfigCommand();
std::unique_ptr<Command> ConfigZonesCommand();  // of the config group
std::unique_ptr<Command> FirmwareInfoCommand();
std::unique_ptr<Command> IdentifyCommand();
std::unique_ptr<Command> ProvisionCommand();
std::unique_ptr<Command> Snmpv3Command();
std::unique_ptr<Command> UpgradeCommand();
std::unique_ptr<Command> UploadConfigCommand();

// Every command, in the order --help lists them.
CommandTable AllCommands();

}  // namespace corvane::cli
