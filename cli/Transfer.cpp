// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Transfer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "cli/DeviceSources.h"
#include "cli/FleetArgs.h"
#include "cli/FleetRunner.h"
#include "cli/Outcomes.h"
#include "cli/Output.h"
#include "cli/Runtime.h"
#include "devices/DeviceList.h"
#include "fleet/BackupStore.h"
#include "fleet/IdentifyJob.h"
#include "fleet/TransferJob.h"
#include "operations/TransferFileChecks.h"
#include "platform/Files.h"
#include "tftp/TftpServer.h"
#include "wire/FirmwareImage.h"

namespace corvane::cli {

namespace {

// Takes one transfer command from its arguments to an exit status. RunTransfer reads the options
// into a TransferWork, checks the file, opens a Runtime, and then either lists what a dry run
// would do or hands a TransferJob to RunFleetJob. Refusals that need only the arguments and the
// file come first, so that no password is asked for in vain; the report and the TFTP port follow,
// before any card is commanded. The inherited socket is the one state kept between calls: it has
// to be stored before RunTransfer opens the server.
std::optional<int> g_inheritedTftp;

// A window's message on one line, control bytes escaped.
std::string OneLine(std::string text) {
  // Newlines become spaces before Printable sees them; left in, they would be escaped like the
  // other control bytes.
  for (char& c : text)
    if (c == '\n') c = ' ';
  return Printable(text);
}

// The file as the transfer dialog would take it: one card with its own
// account by the Upgrade dialog's rules, several (and every configuration
// file) by the batch dialogs'. The name the cards are told, or the dialog's
// refusal.
Checked<std::string> CheckFile(bool firmware, bool single, const std::string& path) {
  if (!firmware) return CheckTransferFile(TransferFileRule::ConfigurationFile, path);
  if (single) {
    // A single card has one check more than a batch: the refusal of CheckFileChosen, if any, is
    // returned before the firmware rule is tried.
    if (auto refusal = CheckFileChosen(path)) return *refusal;
    return CheckTransferFile(TransferFileRule::Firmware, path);
  }
  return CheckTransferFile(TransferFileRule::BatchFirmware, path);
}

// `given` matters for NotPermitted alone: the long advice on root and socket activation is for the
// default port, and a port named with --tftp-port gets the short text.
std::string TftpPortProblem(Runtime::TftpOpen why, bool given, std::uint16_t port) {
  const std::string which = "UDP port " + std::to_string(port);
  switch (why) {
    case Runtime::TftpOpen::InUse:
      return "cannot serve the file: " + which +
             " is in use (another TFTP server, or another corvane-cli that is serving cards)";
    case Runtime::TftpOpen::NotPermitted:
      if (given) return "cannot bind " + which + ": not permitted";
      return "cannot bind UDP port 69, where the cards fetch the file from: it takes root or "
             "CAP_NET_BIND_SERVICE, or a socket handed over by socket activation (systemd-socket-activate "
             "--datagram --listen=69 corvane-cli ...)";
    default: return "cannot bind " + which + " for the cards to fetch the file from";
  }
}

// What a dry run prints: the file, then per card whom and with which
// account, passwords as ********, or why it would be left out.
void DryRun(const FleetArgs& fleet, const std::string& path, std::optional<std::int32_t> checksum,
            const std::vector<CardResult>& checked, Streams io) {
  if (fleet.json) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < fleet.cards.size(); ++i) {
      const CardResult& r = checked[i];
      // NotReached doubles as "would be told to fetch": RunTransfer changes a card's outcome only
      // when that card is to be left out.
      const bool left = r.outcome != CardOutcome::NotReached;
      nlohmann::ordered_json card = CardJson(fleet.cards[i], r);
      // CardJson writes the real outcome, which is then replaced, so that a card nothing was sent
      // to reads "would fetch". "result" repeats the same word.
      card["outcome"] = left ? OutcomeWord(r.outcome, r.version) : "would fetch";
      card["result"] = card["outcome"];
      all.push_back(card);
    }
    io.out << DumpJson(all, 2) << "\n";
    return;
  }
  std::size_t told = 0;
  // Each comparison adds 0 or 1: of three cards with one left out, `told` ends at 2.
  for (const CardResult& r : checked) told += r.outcome == CardOutcome::NotReached;
  io.out << "dry run, no card commanded: would tell " << told << (told == 1 ? " card" : " cards") << " to fetch "
         << EscapedLocal(path);
  if (checksum) io.out << " (CRC-32 " << ChecksumHex(*checksum) << ")";
  io.out << "\n";
  const FleetRules& rules = fleet.rules;
  // The limits are printed only when one is set. With 4 in parallel, a canary of 1 and no failure
  // limit the line reads "up to 4 cards at once; the first 1 before any other".
  if (rules.parallel > 1 || rules.canary > 0 || rules.maxFailures > 0) {
    io.out << "up to " << rules.parallel << (rules.parallel == 1 ? " card" : " cards") << " at once";
    if (rules.canary > 0) io.out << "; the first " << rules.canary << " before any other";
    if (rules.maxFailures > 0) io.out << "; no new card after " << rules.maxFailures << " failed";
    io.out << "\n";
  }
  for (std::size_t i = 0; i < fleet.cards.size(); ++i) {
    const CardResult& r = checked[i];
    io.out << Printable(fleet.cards[i].Name());
    if (r.outcome == CardOutcome::NotReached)
      io.out << " account \"" << Printable(fleet.cards[i].account) << "\" password ********\n";
    else
      io.out << " left out: " << CardWord(r) << "\n";
  }
}

}  // namespace

// Stores the number and nothing more: the descriptor is neither checked nor closed here.
void KeepInheritedTftpSocket(std::optional<int> fd) { g_inheritedTftp = fd; }
std::optional<int> InheritedTftpSocket() { return g_inheritedTftp; }

// The name is judged before the file is read, so a file without ".bin" gets the message about its
// name even if its content would be refused too. --force skips both checks.
std::optional<std::string> ImageRefusal(const std::string& path, bool force) {
  if (force) return std::nullopt;
  if (!QualifiesAsFirmwareName(BaseName(path)))
    return EscapedLocal(path) + ": the name does not contain \".bin\", so it is not read as a firmware image; "
                                 "nothing sent (--force sends it anyway)";
  const FirmwareImageInfo info = ReadFirmwareImageInfo(path);
  // Not read at all: the file checks say why, with their own message.
  if (!info.layout || IsCorrectUpgradeImage(info)) return std::nullopt;
  return EscapedLocal(path) + ": not a correct upgrade file (its product and version cannot be read); nothing "
                               "sent (--force sends it anyway)";
}

std::vector<Option> TransferOptions(bool firmware) {
  // RunTransfer gives the same three values to ReadFleetArgs; change both together, so that the
  // options listed and the options read stay alike.
  std::vector<Option> options = FleetOptions({1, kTftpMaxSessions, true});
  options.push_back({"--dry-run", "", "print what would be sent to whom (passwords as ********)\nand send nothing"});
  options.push_back({"--json", "", "print the results as JSON"});
  options.push_back(
      {"--tftp-port", "N", "serve on UDP port N instead of 69 (for the simulator's\n--tftp-port; cards fetch from 69)"});
  if (firmware) {
    options.push_back({"--verify", "[SECONDS]",
                       "watch each card that fetched the image until it answers\nDiscover again with the "
                       "image's version (default 300 s):\nverified | back but version unchanged | not back"});
    options.push_back({"--require-match", "",
                       "leave out every card whose model or version (asked\nwith Discover) does not fit the image: "
                       "the default"});
    options.push_back({"--allow-other-product", "", "also send the image to a card of another model than the\nimage's product"});
    options.push_back({"--allow-older", "",
                       "also send the image to a card that runs a later version\nthan the image's, or one that cannot "
                       "be compared"});
    options.push_back({"--reinstall", "", "also send the image to a card that runs its version already"});
    options.push_back({"--force", "",
                       "send an image whose product and version cannot be read,\nor whose name has no \".bin\" (the "
                       "cards are then not\nchecked against it)"});
  }
  // The list is ordered by name here, so the order of the pushes above does not matter.
  std::sort(options.begin(), options.end(), [](const Option& a, const Option& b) { return a.name < b.name; });
  return options;
}

ExitStatus RunTransfer(bool firmware, const std::string& file, const Arguments& args, Streams io,
                       const std::string& invocation) {
  auto fail = [&](ExitStatus status, const std::string& message) {
    io.err << invocation << ": " << message << "\n";
    return status;
  };
  std::string error;
  auto fleet = ReadFleetArgs(args, args.Positionals(), {1, kTftpMaxSessions, true}, false, error);
  if (!fleet) return fail(ExitStatus::BadArguments, error);
  // Having no cards is an error unless --retry-from was given: then its report simply left none to
  // send to, and NothingToRetry decides the status.
  if (fleet->cards.empty()) {
    if (!args.Has("--retry-from")) return fail(ExitStatus::BadArguments, "needs DEVICE or --devices FILE");
    return NothingToRetry(args, io, invocation);
  }
  TransferWork work;
  work.firmware = firmware;
  work.reportedFile = file;
  work.waitMs = firmware ? 15000 : 5000;
  // The default stands when --tftp-port is absent. The range of 1 to 65535 is what lets the later
  // casts to 16 bits keep the value.
  int tftpPort = kTftpPort;
  if (!ReadOptionNumber(args, "--tftp-port", 1, 65535, tftpPort, error)) return fail(ExitStatus::BadArguments, error);
  // The value is optional: a bare --verify means 300 seconds, and a given one may be up to 86400,
  // a day. Without the option verifySeconds is left unset.
  if (args.Has("--verify")) {
    int seconds = kDefaultVerifySeconds;
    if (!ReadOptionNumber(args, "--verify", 1, 86400, seconds, error)) return fail(ExitStatus::BadArguments, error);
    work.verifySeconds = seconds;
  }
  work.match = {args.Has("--allow-other-product"), args.Has("--allow-older"), args.Has("--reinstall")};
  // A file the server cannot send, and a junk image, are refused before any
  // password is asked for.
  if (const auto big = TftpSizeProblem(file))
    return fail(ExitStatus::BadArguments, EscapedLocal(file) + ": " + *big + "; nothing sent");
  if (firmware)
    if (const auto refusal = ImageRefusal(file, args.Has("--force"))) return fail(ExitStatus::BadArguments, *refusal);
  // Only cards named by address are compared here. The second entry of an address makes insert
  // report false, and the whole command is refused rather than one card being served twice.
  std::set<std::uint32_t> seen;
  for (const FleetCard& c : fleet->cards)
    if (!c.NamedByMac() && !seen.insert(ToHostOrder(c.address)).second)
      return fail(ExitStatus::BadArguments, FormatIPv4(c.address) + ": " + kSameAddress);

  std::error_code ec;
  // The error_code form does not throw; if no absolute path can be made, the path as typed is
  // used. Messages about the file keep showing it as typed.
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  work.path = ec ? file : absolute.string();
  if (!fleet->dryRun) {
    // The dialog's checks of the file, with its messages.
    Checked<std::string> checked = CheckFile(firmware, fleet->single, work.path);
    if (const auto* refusal = std::get_if<Refusal>(&checked))
      return fail(ExitStatus::BadArguments, EscapedLocal(file) + ": " + OneLine(refusal->text));
    work.name = std::move(std::get<std::string>(checked));
  }
  // TakeFile gets only `work`, so work.path has to be set before it. The image and checksum are
  // used only after it has succeeded, in a dry run too.
  if (!TakeFile(work)) return fail(ExitStatus::BadArguments, EscapedLocal(file) + ": cannot be read");
  if (firmware && !work.image.Readable())
    io.err << invocation << ": " << EscapedLocal(file)
           << ": cannot read the image's product and version; the cards are not checked against it\n";
  work.stallStops = StallStops(fleet->rules);

  // Declared before the jobs that use its network, so that it is destroyed after them.
  Runtime runtime;
  if (!runtime.OpenEndpoint()) return fail(ExitStatus::Failed, "cannot open the protocol endpoint");
  if (fleet->dryRun) {
    // Asking the cards their model and version commands none: the dry run
    // tells which would be left out.
    std::vector<CardResult> checked(fleet->cards.size());
    // With a configuration file or an unreadable image no card is asked, and all of them are
    // listed as ones that would fetch.
    if (firmware && work.image.Readable()) {
      IdentifyJob identify(runtime.Network());
      FleetArgs all = *fleet;
      // The question goes out under rules of its own. They are set on a copy, because DryRun still
      // prints the transfer's rules from the original.
      all.rules = {256, 0, 0};
      const FleetOutput quiet{[](const FleetCard&, const CardResult&) { return std::optional<std::string>(); }};
      std::vector<CardResult> answers;
      std::ostringstream unused;
      RunFleetJob(runtime, identify, all, nullptr, quiet, {unused, unused}, invocation, answers);
      // Answers are matched to cards by index. A card without an entry keeps its initial outcome
      // and counts as one that would fetch.
      for (std::size_t i = 0; i < answers.size(); ++i) {
        // Such a failure is shown as it is. A card that merely did not respond goes on to
        // CheckCard with no identity, and the check decides whether it is left out.
        if (ClassOf(answers[i].outcome) == OutcomeClass::Failure && !answers[i].identity &&
            answers[i].outcome != CardOutcome::NoResponse) {
          checked[i].outcome = answers[i].outcome;  // behind no route
          continue;
        }
        const CardCheck check = CheckCard(work.image, answers[i].identity, work.match);
        if (check.leftOut) {
          checked[i].outcome = *check.leftOut;
          if (answers[i].identity) checked[i].version = answers[i].identity->version;
        }
      }
    }
    // The password, the report and the TFTP port all come after this return, so a dry run needs
    // none of them.
    DryRun(*fleet, work.path, work.checksum, checked, io);
    return ExitStatus::Done;
  }
  if (!ReadFleetPassword(args, *fleet, error)) return fail(ExitStatus::BadArguments, error);
  work.password = fleet->password;
  // The job is handed a pointer to this store, for configuration uploads only, so the store must
  // be declared before the job and outlive it.
  const BackupStore backups(BackupDirectory([](const char* name) { return std::getenv(name); }));
  if (!firmware) work.backups = &backups;
  // `work` is moved from here and must not be read below; what is still needed comes from `fleet`
  // and the local variables.
  TransferJob job(runtime.Network(), std::move(work));

  // The report first, then the port: neither may be missing once a card is asked.
  std::optional<ReportFile> report;
  if (!CreateReport(*fleet, job, report, error)) return fail(ExitStatus::BadArguments, error + "; nothing was sent");
  const auto inherited = InheritedTftpSocket();
  const bool portGiven = args.Has("--tftp-port");
  // A port given by hand wins over the inherited socket: with both a socket handed over and
  // --tftp-port 6969, the server opens on 6969.
  const auto opened =
      runtime.OpenTftp(inherited && !portGiven ? inherited : std::nullopt, std::uint16_t(tftpPort));
  if (opened != Runtime::TftpOpen::Ok)
    return fail(ExitStatus::BadArguments, TftpPortProblem(opened, portGiven, std::uint16_t(tftpPort)) + "; nothing was sent");

  const bool json = fleet->json;
  // With --json no line is given per card, since text between would spoil the single array printed
  // at the end.
  const FleetOutput output{[json](const FleetCard&, const CardResult& r) -> std::optional<std::string> {
                             if (json) return std::nullopt;
                             return CardWord(r);
                           },
                           "commanded"};
  std::vector<CardResult> results;
  const ExitStatus status =
      RunFleetJob(runtime, job, *fleet, report ? &*report : nullptr, output, io, invocation, results);
  // Results and cards are paired by index, so the array is printed only when every card has its
  // result; a run that ended without them prints no JSON.
  if (json && results.size() == fleet->cards.size()) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < results.size(); ++i) {
      nlohmann::ordered_json card = CardJson(fleet->cards[i], results[i]);
      card["result"] = card["outcome"];
      all.push_back(card);
    }
    io.out << DumpJson(all, 2) << "\n";
  }
  return status;
}

}  // namespace corvane::cli
