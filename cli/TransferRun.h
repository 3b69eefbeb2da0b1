// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file transfer from the command line: the transfer engine commands the
// cards, one at a time or up to --parallel at once, after the file passed
// the transfer dialogs' own checks; an upgrade's cards are checked against
// the image first and, with --verify, watched until they are back.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/DeviceArgs.h"
#include "cli/Report.h"
#include "operations/UpgradeCommand.h"

namespace corvane::cli {

// The port-69 socket handed over to the process (socket activation), taken
// first thing in main; the transfer commands serve on it when there is one.
void KeepInheritedTftpSocket(std::optional<int> fd);
std::optional<int> InheritedTftpSocket();

inline constexpr int kDefaultVerifySeconds = 300;

// What the command line lets through besides a card that is older than the
// image: --allow-other-product, --allow-older.
struct MatchRule {
  bool allowOtherProduct = false;
  bool allowOlder = false;  // a later version, or one that cannot be ordered against the image's
};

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
  // Fleet work: cards commanded and fetching at once, a canary of the first
  // cards, a limit of failures after which no new card is commanded.
  int parallel = 1;
  int first = 0;
  int maxFailures = 0;
  // upgrade: each fetched card watched until it is back with the image's
  // version (--verify [SECONDS]); a card that does not fit the image's
  // product and version is left out unless allowed; an image whose product
  // and version cannot be read is refused unless --force.
  std::optional<int> verifySeconds;
  MatchRule match;
  bool force = false;

  // Fleet options given (the dry run tells them).
  bool Scheduled() const { return parallel > 1 || first > 0 || maxFailures > 0; }
  // Called once, after the file has passed the dialog's checks and before
  // any card is commanded (never on a dry run): per card of `devices`, in
  // order, whether it may be commanded. One that may not is never commanded
  // and ends "not reached". Unset: every card may.
  std::function<std::vector<bool>(const TransferRequest&, Streams)> beforeCommanding;
};

// One card's result: the report's line, and the card's own error code
// (printed escaped; the report keeps its number).
struct CardResult {
  CardReport card;
  std::string code;  // Refused: the error code as the card sent it
  // The card's turn ended now, with its error code when it was refused.
  void End(CardOutcome outcome, std::string errorCode = {});
};
std::string ResultText(const CardResult& o);
std::string ResultsJson(const std::vector<CardResult>& results);
// What --dry-run prints: the file, then per card whom and with which
// account, passwords as ********, or why it would be left out.
std::string DryRunText(const TransferRequest& request, const std::vector<CardResult>& results);
// The same with --json: per card its address and "would fetch" or why it would be left out.
std::string DryRunJson(const std::vector<CardResult>& results);

// The options both transfer commands take besides their file; the upgrade's
// also --verify, --force, --allow-other-product, --allow-older and --require-match.
std::vector<Option> TransferOptions(bool firmware);
// Reads the DEVICEs (arguments, --devices, --retry-from), --report, --dry-run, the credentials, --tftp-port and --json into `request`
// (refusing wrong ones with BadArguments, nothing sent), then runs it.
ExitStatus PrepareTransfer(TransferRequest& request, const Arguments& args, Streams io,
                           const std::string& invocation);
// How long a card has to answer its command or start fetching, in ms.
std::int64_t CardWaitMs(bool firmware);
// A window's message on one line, control bytes escaped.
std::string OneLine(std::string text);
// Why the TFTP port could not be had, for the message.
std::string TftpPortProblem(const TransferRequest& r);
// Runs the transfer; messages name `invocation`.
ExitStatus RunTransfer(const TransferRequest& request, Streams io, const std::string& invocation);

}  // namespace corvane::cli
