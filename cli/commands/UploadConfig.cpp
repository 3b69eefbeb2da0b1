// SPDX-License-Identifier: GPL-3.0-or-later
// upload-config: a configuration file fetched by one card or many.
#include "cli/Outcomes.h"
#include "cli/Transfer.h"
#include "cli/commands/Commands.h"

namespace corvane::cli {
namespace {

// Declares the upload-config command, the counterpart of upgrade for configuration files. It sets
// up its help, options and positionals in the constructor, and Execute passes the --file value to
// the same RunTransfer with false as the first argument. No file is opened and no card is
// contacted in this class itself.
class UploadConfig : public Command {
 public:
  // The help states what a script may rely on, such as the outcome words and exit statuses, so a
  // change in the behaviour of the transfer has to be carried into this text too.
  UploadConfig()
      : Command("upload-config", "upload configure.ini or snmp.ini to one card, or to many",
                "Tells each card to fetch the configuration file from this PC's TFTP server.\n"
                "The file must be named configure.ini or snmp.ini; its contents go as they are.\n"
                "One DEVICE is served with its own account and password ($CORVANE_PASSWORD,\n"
                "--password-file, else a prompt; an empty one is sent empty); several, each\n"
                "with its own account (ACCOUNT@, the device file's; --batch-account fills the\n"
                "cards that name none) and the batch password ($CORVANE_BATCH_PASSWORD,\n"
                "--batch-password-file, else a prompt). The cards fetch from UDP port 69: a\n"
                "socket handed over by socket activation, else the port bound here (root or\n"
                "CAP_NET_BIND_SERVICE). Corvane.ini is neither read nor written. Up to\n"
                "--parallel cards at once.\n"
                "\n"
                "Before a card is told to fetch the file, its configuration is read as \"config\n"
                "get\" reads it, with the account and password it is served with, and saved\n"
                "under $XDG_STATE_HOME/corvane/backups (see \"config restore\"); the path goes\n"
                "to stderr. A card whose configuration cannot be read or saved is not told to\n"
                "fetch the file (stderr says why); the others go on. --dry-run reads and saves\n"
                "nothing.\n"
                "\n"
                "One line per card on stdout as each card ends: ADDRESS done | no response |\n"
                "refused (Error N) | never fetched | stalled | interrupted | unconfirmed |\n"
                "refused the file name | not reached; progress on stderr on a terminal; a count\n"
                "of the outcomes at the end. Exit status 0 when every card fetched the whole\n"
                "file, 1 otherwise, 2 for wrong arguments, a file refused or a port not had\n"
                "before anything was sent, 130 or 143 when stopped by Ctrl-C or SIGTERM.\n\n" + CardWordsHelp()) {
    // The command's own option goes in first, and the shared ones are appended after it. The line
    // break inside the description is part of the help text.
    options_ = {{"--file", "PATH", "the configuration file, named configure.ini or\nsnmp.ini (required)"}};
    // False asks for the option set of a configuration upload; it has to agree with the flag that
    // Execute gives RunTransfer.
    for (Option& o : TransferOptions(false)) options_.push_back(std::move(o));
    positionals_ = {{"DEVICE", "a card: ADDRESS, MAC, ACCOUNT@ADDRESS or ACCOUNT@MAC", 0, -1}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    const auto file = args.Value("--file");
    // Only the presence of the option is tested here; its text goes on to RunTransfer unexamined.
    if (!file) return Fail(io, ExitStatus::BadArguments, "--file PATH is required");
    return RunTransfer(false, *file, args, io, invocation_);
  }
};

}  // namespace

// Each call builds a separate command, which the caller owns through the base class pointer.
std::unique_ptr<Command> UploadConfigCommand() { return std::make_unique<UploadConfig>(); }

}  // namespace corvane::cli
