#pragma once
// A file transfer from the command line, run by the main window itself: the
// cards become rows, the transfer dialog is answered from the arguments
// (Browse picks the file, the window's own checks refuse what they refuse),
// the progress window runs the loop until it closes itself, and each card's
// fate is followed through the job's events.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/DeviceArgs.h"
#include "cli/Report.h"
#include "protocol/UpgradeCommand.h"

namespace corvane::cli {

// The port-69 socket handed over to the process (socket activation), taken
// first thing in main; the transfer commands serve on it when there is one.
void KeepInheritedTftpSocket(std::optional<int> fd);

struct TransferRequest {
  bool firmware = true;         // upgrade; else upload-config
  std::string file;             // as given
  std::vector<DeviceArg> devices;
  // One card with its own account and password (the single path), or every
  // card with the batch account and password.
  bool single = false;
  std::string password;         // single
  CardCredentials batch;
  std::uint16_t tftpPort = 69;  // bound when no socket was handed over
  bool tftpPortGiven = false;
  bool json = false;
  std::optional<std::string> report;  // --report FILE, its format checked before anything is sent
  bool dryRun = false;                // print what would be sent, send nothing
  // Called once, after the file has passed the dialog's checks and before
  // any card is commanded (never on a dry run): per card of `devices`, in
  // order, whether it may be commanded. One that may not is never commanded
  // and ends "not reached". Unset: every card may.
  std::function<std::vector<bool>(const TransferRequest&, Streams)> beforeCommanding;
};

// One card's result: the report's line, and the card's own error byte
// (printed escaped; the report keeps its number).
struct CardResult {
  CardReport card;
  char code = 0;  // Refused: the error code's byte
};
std::string ResultText(const CardResult& o);
std::string ResultsTable(const std::vector<CardResult>& results);
std::string ResultsJson(const std::vector<CardResult>& results);
// What --dry-run prints: the file, then per card whom and with which
// account, passwords as ********.
std::string DryRunText(const TransferRequest& request);

// The options both transfer commands take besides their file.
std::vector<Option> TransferOptions();
// Reads the DEVICEs (arguments, --devices, --retry-from), --report, --dry-run, the credentials, --tftp-port and --json into `request`
// (refusing wrong ones with BadArguments, nothing sent), then runs it.
ExitStatus PrepareTransfer(TransferRequest& request, const Arguments& args, Streams io,
                           const std::string& invocation);
// Runs the transfer; messages name `invocation`.
ExitStatus RunTransfer(const TransferRequest& request, Streams io, const std::string& invocation);

}  // namespace corvane::cli
