// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cards a command is given: its DEVICE arguments, then the cards of each
// --devices FILE (a device file, devices/DeviceFile.h), in order. A command
// declares DeviceFileOption() and its DEVICE positional with min 0, then asks
// GatherDevices for its cards; on nothing it exits BadArguments with the
// error, before anything is sent.
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/DeviceArgs.h"

namespace corvane::cli {

Option DeviceFileOption();

// The DEVICE arguments, then the cards of each --devices FILE in the order
// given. Nothing, with error set, for a malformed argument, a file that
// cannot be read or has a malformed line (named with its line number), a
// card named twice, or no card at all.
std::optional<std::vector<DeviceArg>> GatherDevices(const Arguments& args, const std::vector<std::string>& deviceArgs,
                                                    std::string& error);

}  // namespace corvane::cli
