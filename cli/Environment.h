// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What corvane-cli takes besides its commands: the options it takes before
// any command and the environment variables it reads. Listed by its help,
// and in its completion data for the manual page.
#include <string>
#include <vector>

#include "cli/Command.h"

namespace corvane::cli {

struct EnvironmentVariable {
  std::string name;  // "CORVANE_PASSWORD", or two read together: "LISTEN_FDS, LISTEN_PID"
  std::string help;
  bool secret = false;  // a password: taken out of the environment at start
};

const std::vector<EnvironmentVariable>& EnvironmentVariables();
// The names of the secret ones.
std::vector<std::string> SecretVariableNames();
// --version; --help is every command's.
const std::vector<Option>& ProgramOptions();

}  // namespace corvane::cli
