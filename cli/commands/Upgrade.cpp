// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade: a firmware image fetched by one card or many.
#include "cli/Outcomes.h"
#include "cli/Runtime.h"
#include "cli/TransferRun.h"
#include "cli/commands/Commands.h"

namespace corvane::cli {
namespace {

class Upgrade : public Command {
 public:
  Upgrade()
      : Command("upgrade", "upgrade the firmware of one card, or of several in turn",
                "Tells each card to fetch the firmware file from this PC's TFTP server. One\n"
                "DEVICE is served with its own account and password ($CORVANE_PASSWORD,\n"
                "--password-file, else a prompt; an empty one is sent empty); several, in the\n"
                "order given, with --batch-account and the batch password\n"
                "($CORVANE_BATCH_PASSWORD, --batch-password-file, else a prompt). The cards\n"
                "fetch from UDP port 69: a socket handed over by socket activation, else the\n"
                "port bound here (root or CAP_NET_BIND_SERVICE). Corvane.ini is neither read\n"
                "nor written.\n"
                "\n"
                "The file must be named *.bin and name its product and version (see\n"
                "firmware-info), else nothing is sent unless --force. Before anything is sent\n"
                "each card is asked its model and version (Discover) and compared with the\n"
                "image's: a card of another product or with a later version is left out unless\n"
                "--allow-other-product / --allow-older, with a line on stderr saying why.\n"
                "With --parallel, --first or --max-failures up to N cards are commanded at\n"
                "once, each with its own wait.\n"
                "\n"
                "One line per card on stdout as each card ends: ADDRESS done | no response |\n"
                "refused (Error N) | interrupted | unconfirmed | refused the file name | not\n"
                "reached | skipped: other product | skipped: newer version | skipped: version\n"
                "not comparable, or with --verify verified | back but version unchanged | not\n"
                "back; progress on stderr on a terminal. Exit status 0 when every card\n"
                "fetched the whole file (and, with --verify, came back with the image's\n"
                "version), 1 otherwise, 2 for wrong arguments or a file refused before\n"
                "anything was sent, 130 or 143 when stopped by Ctrl-C or SIGTERM.\n\n" + std::string(kFailureWordsHelp)) {
    options_ = {{"--firmware", "FILE", "the firmware image (required)"}};
    for (Option& o : TransferOptions(true)) options_.push_back(std::move(o));
    options_.push_back(LocalOption());
    positionals_ = {{"DEVICE", "a card: ADDRESS, or ACCOUNT@ADDRESS when it is the only one", 0, -1}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    if (std::string why; !TakeLocalOption(args, why)) return Fail(io, ExitStatus::BadArguments, why);
    const auto file = args.Value("--firmware");
    if (!file) return Fail(io, ExitStatus::BadArguments, "--firmware FILE is required");
    TransferRequest r;
    r.firmware = true;
    r.file = *file;
    return PrepareTransfer(r, args, io, invocation_);
  }
};

}  // namespace

std::unique_ptr<Command> UpgradeCommand() { return std::make_unique<Upgrade>(); }

}  // namespace corvane::cli
