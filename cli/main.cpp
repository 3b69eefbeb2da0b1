// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli: the main window's commands for scripts, on the same core. Its
// dialogs are answered from the arguments; results go to stdout, messages to
// stderr.
#include <iostream>
#include <string>
#include <vector>

#include "cli/Completion.h"
#include "cli/Credentials.h"
#include "cli/Environment.h"
#include "cli/StopSignals.h"
#include "cli/Transfer.h"
#include "cli/commands/Commands.h"
#include "platform/InheritedSocket.h"

namespace {
constexpr const char* kIntro =
    "Corvane for scripts: finds the network cards of power equipment on the LAN,\n"
    "reads and writes their configuration and SNMPv3 users, and upgrades their\n"
    "firmware, one card or many at once.\n"
    "\n"
    "Exit status: 0 done; 1 a card did not answer or refused, a transfer failed,\n"
    "or the command could not run; 2 wrong arguments or values, refused before\n"
    "anything was sent; 130 or 143 stopped by Ctrl-C or SIGTERM (what had ended\n"
    "is printed and reported).\n";
}  // namespace

int main(int argc, char** argv) {
  using namespace corvane::cli;
  // Before any password is read: no core file, and not dumpable; then every
  // password variable out of the environment, used or not.
  KeepSecretsOutOfDumps();
  TakeSecretVariables(SecretVariableNames());
  // Port 69 handed over by socket activation: taken first, since taking it
  // changes the environment.
  KeepInheritedTftpSocket(corvane::TakeInheritedDatagramSocket());
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "corvane-cli " << CORVANE_VERSION << "\n";
    return ToInt(ExitStatus::Done);
  }
  // Not in --help: read by the bash completion and the manual page's build.
  if (args.size() == 1 && args[0] == "--completion-data") {
    std::cout << CompletionData(AllCommands(), "corvane-cli", kIntro, {{"--version", "", "print the version and exit"}});
    return ToInt(ExitStatus::Done);
  }
  const ExitStatus status = Dispatch(AllCommands(), args, "corvane-cli", kIntro, Streams{std::cout, std::cerr});
  std::cout.flush();
  // Stopped by a signal that the run caught: it printed and reported what it
  // knew, and says so as a shell would.
  if (const int signal = StopSignal()) return 128 + signal;
  return ToInt(status);
}
