// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade: a firmware image fetched by one card or many.
#include "cli/Outcomes.h"
#include "cli/Transfer.h"
#include "cli/commands/Commands.h"

namespace corvane::cli {
namespace {

// Declares the upgrade command and hands its work to RunTransfer. The constructor fills the help
// text, the option list and the positionals. Execute then needs only the --firmware value, and
// passes it on with the arguments, the streams and invocation_. The class is local to this file,
// so UpgradeCommand is how the rest of the program gets one.
class Upgrade : public Command {
 public:
  // The adjacent literals join into one before + appends CardWordsHelp(), so the closing blank
  // line is what keeps that text a paragraph of its own.
  Upgrade()
      : Command("upgrade", "upgrade the firmware of one card, or of many",
                "Tells each card to fetch the firmware file from this PC's TFTP server. One\n"
                "DEVICE is served with its own account and password ($CORVANE_PASSWORD,\n"
                "--password-file, else a prompt; an empty one is sent empty); several, each\n"
                "with its own account (ACCOUNT@, the device file's; --batch-account fills the\n"
                "cards that name none) and the batch password ($CORVANE_BATCH_PASSWORD,\n"
                "--batch-password-file, else a prompt). The cards fetch from UDP port 69: a\n"
                "socket handed over by socket activation, else the port bound here (root or\n"
                "CAP_NET_BIND_SERVICE), before any card is asked. Corvane.ini is neither read\n"
                "nor written.\n"
                "\n"
                "The file must be named *.bin and name its product and version (see\n"
                "firmware-info), else nothing is sent unless --force. Each card is first asked\n"
                "its model and version (Discover) and compared with the image's: a card of\n"
                "another product, with a later version or already at the image's version is\n"
                "skipped unless --allow-other-product / --allow-older / --reinstall, with a line\n"
                "on stderr saying why. Up to --parallel cards at once; --first N: the first N\n"
                "cards' whole turn, --verify included, ends before any other is commanded.\n"
                "\n"
                "One line per card on stdout as each card ends: ADDRESS done | no response |\n"
                "refused (Error N) | never fetched | stalled | interrupted | unconfirmed |\n"
                "refused the file name | not reached | skipped: other product | skipped: newer\n"
                "version | skipped: version not comparable | skipped: already at version V, or\n"
                "with --verify verified | back but version unchanged | not back | fetched, not\n"
                "verified; progress on stderr on a terminal; a count of the outcomes at the\n"
                "end. Exit status 0 when every card that was not skipped fetched the whole\n"
                "file (and, with --verify, came back with the image's version), 1 otherwise, 2\n"
                "for wrong arguments, a file refused or a port not had before anything was\n"
                "sent, 130 or 143 when stopped by Ctrl-C or SIGTERM.\n\n" + CardWordsHelp()) {
    // This assignment replaces the whole list, so it has to come before the loop that appends the
    // shared options. The word "required" is only help text; Execute is what enforces it.
    options_ = {{"--firmware", "FILE", "the firmware image (required)"}};
    // The true here and the true given to RunTransfer in Execute belong together: upload-config
    // passes false in both places.
    for (Option& o : TransferOptions(true)) options_.push_back(std::move(o));
    positionals_ = {{"DEVICE", "a card: ADDRESS, MAC, ACCOUNT@ADDRESS or ACCOUNT@MAC", 0, -1}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    const auto file = args.Value("--firmware");
    // A missing option ends the run before RunTransfer is called, so no card has been contacted by
    // then.
    if (!file) return Fail(io, ExitStatus::BadArguments, "--firmware FILE is required");
    return RunTransfer(true, *file, args, io, invocation_);
  }
};

}  // namespace

// The caller owns the new command and sees it only as a Command, so Execute is reached through the
// virtual call.
std::unique_ptr<Command> UpgradeCommand() { return std::make_unique<Upgrade>(); }

}  // namespace corvane::cli
