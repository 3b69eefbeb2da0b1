// upgrade: the main window's Upgrade (one card) or Batch Upgrade (several).
#include "cli/Outcomes.h"
#include "cli/TransferRun.h"
#include "cli/commands/Commands.h"

namespace corvane::cli {
namespace {

class Upgrade : public Command {
 public:
  Upgrade()
      : Command("upgrade", "upgrade the firmware of one card, or of several in turn",
                "Tells each card to fetch the firmware file from this PC's TFTP server, as the\n"
                "main window's Upgrade (one DEVICE) and Batch Upgrade (several) do, with the\n"
                "same checks of the file. One DEVICE is served with its own account and\n"
                "password ($CORVANE_PASSWORD, --password-file, else a prompt; an empty one is\n"
                "sent empty); several, in the order given, with --batch-account and the batch\n"
                "password ($CORVANE_BATCH_PASSWORD, --batch-password-file, else a prompt).\n"
                "The cards fetch from UDP port 69: a socket handed over by socket activation,\n"
                "else the port bound here (root or CAP_NET_BIND_SERVICE). Corvane.ini is\n"
                "neither read nor written.\n"
                "\n"
                "With --parallel, --first or --max-failures the cards are commanded by the\n"
                "command line itself, up to N at once, each with its own wait. Before anything\n"
                "is sent each card is asked its model and version (Discover) and compared\n"
                "with the image's product and version: a card of another product, with a\n"
                "newer version than the image's, or not answering gets a warning line\n"
                "(--require-match leaves it out).\n"
                "\n"
                "One line per card on stdout: ADDRESS done | no response | refused (Error N)\n"
                "| interrupted | not reached, or with --verify verified | back but version\n"
                "unchanged | not back; progress on stderr on a terminal. Exit status 0 when\n"
                "every card fetched the whole file (and, with --verify, came back with the\n"
                "image's version), 1 otherwise, 2 for wrong arguments or a file refused\n"
                "before anything was sent.\n\n" + std::string(kFailureWordsHelp)) {
    options_ = {{"--firmware", "FILE", "the firmware image (required)"}};
    for (Option& o : TransferOptions(true)) options_.push_back(std::move(o));
    positionals_ = {{"DEVICE", "a card: ADDRESS, or ACCOUNT@ADDRESS when it is the only one", 0, -1}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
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
