// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Environment.h"

namespace corvane::cli {

const std::vector<EnvironmentVariable>& EnvironmentVariables() {
  static const std::vector<EnvironmentVariable> variables = {
      {"CORVANE_PASSWORD",
       "the password of one card's account, unless --password-file\nis given; without either, a prompt on a terminal",
       true},
      {"CORVANE_BATCH_PASSWORD",
       "the batch password that upgrade and upload-config serve two\nor more cards with, unless "
       "--batch-password-file is given",
       true},
      {"CORVANE_AUTH_PASSWORD", "snmpv3 set-user: the user's auth password, unless\n--auth-password-file is given",
       true},
      {"CORVANE_PRIV_PASSWORD", "snmpv3 set-user: the user's priv password, unless\n--priv-password-file is given",
       true},
      {"XDG_STATE_HOME",
       "backups before a change go to $XDG_STATE_HOME/corvane/backups\n(an absolute path; else from HOME)"},
      {"HOME", "without XDG_STATE_HOME, backups go to\n~/.local/state/corvane/backups"},
      {"LISTEN_FDS, LISTEN_PID",
       "port 69 handed over as descriptor 3 (socket activation, as\ncorvane-launcher and systemd do); "
       "else the transfer\ncommands bind it themselves"},
  };
  return variables;
}

std::vector<std::string> SecretVariableNames() {
  std::vector<std::string> names;
  for (const EnvironmentVariable& v : EnvironmentVariables())
    if (v.secret) names.push_back(v.name);
  return names;
}

const std::vector<Option>& ProgramOptions() {
  static const std::vector<Option> options = {{"--version", "", "print the version and exit"}};
  return options;
}

}  // namespace corvane::cli
