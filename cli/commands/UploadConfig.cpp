// SPDX-License-Identifier: GPL-3.0-or-later
// upload-config: a configuration file fetched by one card or many.
#include "cli/Backup.h"
#include "cli/ConfigRead.h"
#include "cli/Output.h"
#include "cli/TransferRun.h"
#include "cli/commands/Commands.h"

namespace corvane::cli {
namespace {

// Backup before change: every card's configuration read with the credentials
// it is to be served with, and saved; a card without its backup is left out.
std::vector<bool> BackUpEach(const TransferRequest& r, Streams io) {
  std::vector<DeviceArg> cards = r.devices;
  for (DeviceArg& d : cards) d.account = r.batch.account;
  std::vector<bool> keep(cards.size(), false);
  ReadConfigurations(cards, r.batch.password, io, [&](std::size_t i, const std::optional<DeviceConfig>& read) {
    const std::string address = FormatIPv4(cards[i].address);
    if (!read) {
      io.err << address << ": its configuration could not be read, so it is not told to fetch the file\n";
      return;
    }
    std::string error;
    const auto path = BackupConfiguration(address, *read, error);
    if (!path) {
      io.err << address << ": its configuration could not be backed up, so it is not told to fetch the file: "
             << error << "\n";
      return;
    }
    io.err << address << ": configuration saved in " << EscapedLocal(*path) << "\n";
    keep[i] = true;
  });
  return keep;
}

class UploadConfig : public Command {
 public:
  UploadConfig()
      : Command("upload-config", "upload configure.ini or snmp.ini to cards in turn",
                "Tells each card to fetch the configuration file from this PC's TFTP server.\n"
                "The file must be named configure.ini or snmp.ini; its contents go as they are.\n"
                "One DEVICE is served with its own account and password ($CORVANE_PASSWORD,\n"
                "--password-file, else a prompt; an empty one is sent empty); several, in the\n"
                "order given, with --batch-account and the batch password\n"
                "($CORVANE_BATCH_PASSWORD, --batch-password-file, else a prompt). The cards\n"
                "fetch from UDP port 69: a socket handed over by socket activation, else the\n"
                "port bound here (root or CAP_NET_BIND_SERVICE). Corvane.ini is neither read\n"
                "nor written. With --parallel, --first or --max-failures the cards are\n"
                "commanded by the command line itself, up to N at once, each with its own\n"
                "wait.\n"
                "\n"
                "Once the file has passed these checks and before any card is told to fetch\n"
                "it, each card's configuration is read as \"config get\" reads it, with the\n"
                "account and password it is served with, and saved under\n"
                "$XDG_STATE_HOME/corvane/backups (see \"config restore\"); the path goes to\n"
                "stderr, one line per card. A card whose configuration cannot be read or saved\n"
                "is not told to fetch the file and ends \"not reached\" (stderr says why); the\n"
                "others go on. --dry-run reads and saves nothing.\n"
                "\n"
                "One line per card on stdout as each card ends: ADDRESS done | no response |\n"
                "refused (Error N) | interrupted | unconfirmed | refused the file name | not\n"
                "reached; progress on stderr on a terminal. Exit status 0 when every card\n"
                "fetched the whole file, 1 otherwise, 2 for wrong arguments or a file refused\n"
                "before anything was sent, 130 or 143 when stopped by Ctrl-C or SIGTERM.\n\n" + std::string(kFailureWordsHelp)) {
    options_ = {{"--file", "PATH", "the configuration file, named configure.ini or\nsnmp.ini (required)"}};
    for (Option& o : TransferOptions(false)) options_.push_back(std::move(o));
    positionals_ = {{"DEVICE", "a card: ADDRESS, or ACCOUNT@ADDRESS when it is the only one", 0, -1}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    const auto file = args.Value("--file");
    if (!file) return Fail(io, ExitStatus::BadArguments, "--file PATH is required");
    TransferRequest r;
    r.firmware = false;
    r.file = *file;
    r.beforeCommanding = BackUpEach;
    return PrepareTransfer(r, args, io, invocation_);
  }
};

}  // namespace

std::unique_ptr<Command> UploadConfigCommand() { return std::make_unique<UploadConfig>(); }

}  // namespace corvane::cli
