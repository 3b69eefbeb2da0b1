// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A command that takes DEVICE... and --devices FILE the way every such
// command does, and prints the cards it would work on (JSON) instead of
// commanding them. The unit tests run it in memory; the test LAN runs it as
// corvane_devices_probe on a file that discover --save wrote.
#include <nlohmann/json.hpp>

#include "cli/DeviceSources.h"
#include "cli/Output.h"

namespace corvane::test {

class DevicesProbe : public cli::Command {
 public:
  DevicesProbe() : Command("probe", "print the cards it was given", "Prints the cards it was given.") {
    options_ = {cli::DeviceFileOption()};
    positionals_ = {{"DEVICE", "ADDRESS or ACCOUNT@ADDRESS", 0, -1}};
  }

 protected:
  cli::ExitStatus Execute(const cli::Arguments& args, cli::Streams io) override {
    std::string error;
    const auto devices = cli::GatherDevices(args, args.Positionals(), error);
    if (!devices) return Fail(io, cli::ExitStatus::BadArguments, error);
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const auto& d : *devices)
      all.push_back({{"ip", FormatIPv4(d.address)},
                     {"account", cli::Latin1ToUtf8(d.account)},
                     {"hostName", cli::Latin1ToUtf8(d.hostName)},
                     {"mac", cli::Latin1ToUtf8(d.mac)}});
    io.out << all.dump(2) << "\n";
    return cli::ExitStatus::Done;
  }
};

}  // namespace corvane::test
