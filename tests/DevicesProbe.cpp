// SPDX-License-Identifier: GPL-3.0-or-later
// corvane_devices_probe [DEVICE...] [--devices FILE]: the cards a command
// would take, as JSON; exit 2 with the message for a malformed one.
#include <iostream>

#include "DevicesProbe.h"

int main(int argc, char** argv) {
  corvane::test::DevicesProbe probe;
  const std::vector<std::string> args(argv + 1, argv + argc);
  return corvane::cli::ToInt(probe.Run(args, "corvane_devices_probe", corvane::cli::Streams{std::cout, std::cerr}));
}
