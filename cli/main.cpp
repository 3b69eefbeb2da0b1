// corvane-cli: the main window's commands for scripts, on the same core. Its
// dialogs are answered from the arguments; results go to stdout, messages to
// stderr.
#include <iostream>
#include <string>
#include <vector>

#include "cli/Completion.h"
#include "cli/Credentials.h"
#include "cli/TransferRun.h"
#include "cli/commands/Commands.h"
#include "platform/InheritedSocket.h"

namespace {
constexpr const char* kIntro =
    "The main window of Corvane for scripts: each command runs the window's own\n"
    "operation and answers its dialogs from the arguments.\n"
    "\n"
    "Exit status: 0 done; 1 a card did not answer or refused, a transfer failed,\n"
    "or the command could not run; 2 wrong arguments or values, refused before\n"
    "anything was sent.\n";
}  // namespace

int main(int argc, char** argv) {
  using namespace corvane::cli;
  // Before any password is read: no core file, and not dumpable.
  KeepSecretsOutOfDumps();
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
  return ToInt(status);
}
