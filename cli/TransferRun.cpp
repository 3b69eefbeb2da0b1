// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TransferRun.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include <set>

#include "cli/Credentials.h"
#include "cli/DeviceFile.h"
#include "cli/Outcomes.h"
#include "cli/Output.h"
#include "cli/Preflight.h"
#include "cli/Runtime.h"
#include "cli/StopSignals.h"
#include "cli/Verify.h"
#include "devices/DeviceList.h"
#include "operations/TransferFileChecks.h"
#include "platform/Files.h"
#include "tftp/TftpServer.h"
#include "wire/Crc32.h"

namespace corvane::cli {

namespace {

std::optional<int> g_inheritedTftp;

const SecretSource kCardPassword{"password", "CORVANE_PASSWORD", "--password-file", "Password: "};
const SecretSource kBatchPassword{"batch password", "CORVANE_BATCH_PASSWORD", "--batch-password-file",
                                  "Batch password: "};

}  // namespace

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return Printable(text);
}

void CardResult::End(CardOutcome outcome, char errorByte) {
  card.outcome = outcome;
  code = errorByte;
  card.error = errorByte >= '0' && errorByte <= '9' ? errorByte - '0' : static_cast<unsigned char>(errorByte);
  card.end = ReportClock::now();
}

std::int64_t CardWaitMs(bool firmware) { return firmware ? 15000 : 5000; }

std::string TftpPortProblem(const TransferRequest& r) {
  if (r.tftpPortGiven) return "cannot bind UDP port " + std::to_string(r.tftpPort) + " for the cards to fetch the file from";
  return "cannot bind UDP port 69, where the cards fetch the file from: it takes root or CAP_NET_BIND_SERVICE, "
         "or a socket handed over by socket activation (systemd-socket-activate --datagram --listen=69 "
         "corvane-cli ...); another TFTP server may hold the port";
}

void KeepInheritedTftpSocket(std::optional<int> fd) { g_inheritedTftp = fd; }
std::optional<int> InheritedTftpSocket() { return g_inheritedTftp; }

std::vector<Option> TransferOptions(bool firmware) {
  std::vector<Option> options = {
      {"--batch-account", "NAME", "the account of every card when two or more DEVICEs\nare given (default: empty)"},
      SecretFileOption(kBatchPassword),
      SecretFileOption(kCardPassword),
      DeviceFileOption(),
      {"--dry-run", "", "print what would be sent to whom (passwords as ********)\nand send nothing"},
      {"--json", "", "print the results as JSON"},
      ReportOption(),
      RetryFromOption(),
      {"--tftp-port", "N", "serve on UDP port N instead of 69 (for the simulator's\n--tftp-port; cards fetch from 69)"},
      {"--parallel", "N", "command up to N cards at once, 1 to 10 (default 1: one\nafter the other); an \"Error\" 2 answer stops new cards"},
      {"--first", "N", "a canary: the first N cards before any other; when one of\nthem fails, no other card is commanded"},
      {"--max-failures", "K", "command no new card after K cards failed"},
  };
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
    options.push_back({"--force", "",
                       "send an image whose product and version cannot be read\n(the cards are then not checked "
                       "against it)"});
  }
  std::sort(options.begin(), options.end(), [](const Option& a, const Option& b) { return a.name < b.name; });
  return options;
}

namespace {

// A whole number from lo to hi given to an option; nothing, with error, else.
std::optional<int> Count(const std::string& option, const std::string& text, int lo, int hi, std::string& error) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || errno || n < lo || n > hi) {
    error = option + " " + text + " is not a number from " + std::to_string(lo) + " to " + std::to_string(hi);
    return std::nullopt;
  }
  return int(n);
}

// Reads --parallel, --first, --max-failures, --verify, --force and what is
// allowed of the cards.
bool ReadFleetOptions(TransferRequest& r, const Arguments& args, std::string& error) {
  struct Counted {
    const char* option;
    int* into;
    int lo, hi;
  } counted[] = {
      {"--parallel", &r.parallel, 1, kTftpMaxSessions},
      {"--first", &r.first, 1, 65536},
      {"--max-failures", &r.maxFailures, 1, 65536},
  };
  for (const Counted& c : counted)
    if (const auto text = args.Value(c.option)) {
      const auto n = Count(c.option, *text, c.lo, c.hi, error);
      if (!n) return false;
      *c.into = *n;
    }
  if (args.Has("--verify")) {
    r.verifySeconds = kDefaultVerifySeconds;
    if (const auto text = args.Value("--verify")) {
      const auto n = Count("--verify", *text, 1, 86400, error);
      if (!n) return false;
      r.verifySeconds = *n;
    }
  }
  r.match.allowOtherProduct = args.Has("--allow-other-product");
  r.match.allowOlder = args.Has("--allow-older");
  r.force = args.Has("--force");
  return true;
}

}  // namespace

ExitStatus PrepareTransfer(TransferRequest& r, const Arguments& args, Streams io, const std::string& invocation) {
  auto fail = [&](const std::string& message) {
    io.err << invocation << ": " << message << "\n";
    return ExitStatus::BadArguments;
  };
  r.json = args.Has("--json");
  r.dryRun = args.Has("--dry-run");
  std::string error;
  if (!ReadFleetOptions(r, args, error)) return fail(error);
  if (const auto report = args.Value("--report")) {
    if (!ReportFormatOf(*report, error)) return fail(error);
    r.report = *report;
  }
  if (const auto same = ReportOverwritesRetry(args)) return fail(*same);
  // A junk image is refused before any password is asked for.
  if (r.firmware)
    if (const auto refusal = ImageRefusal(r.file, r.force)) return fail(*refusal);
  // ACCOUNT@ADDRESS arguments come first; a device file's or a report's
  // accounts are the batch account when they agree.
  std::size_t named = 0;
  if (const auto retry = args.Value("--retry-from")) {
    if (!args.Positionals().empty() || args.Has("--devices"))
      return fail("--retry-from takes its cards from the report; no DEVICE or --devices with it");
    auto devices = RetryDevices(*retry, error);
    if (!devices) return fail(error);
    if (devices->empty()) {
      io.err << invocation << ": every card of " << *retry << " ended done; nothing to retry\n";
      return ExitStatus::Done;
    }
    r.devices = std::move(*devices);
  } else {
    auto devices = GatherDevices(args, args.Positionals(), error);
    if (!devices) return fail(error);
    r.devices = std::move(*devices);
    named = args.Positionals().size();
  }
  // A retry is a batch, however many of its cards are left: it keeps the
  // batch account and password.
  r.single = r.devices.size() == 1 && !args.Has("--retry-from");
  if (const auto port = args.Value("--tftp-port")) {
    char* end = nullptr;
    const long n = std::strtol(port->c_str(), &end, 10);
    if (port->empty() || *end || n < 1 || n > 65535) return fail("--tftp-port " + *port + " is not a port number");
    r.tftpPort = std::uint16_t(n);
    r.tftpPortGiven = true;
  }
  if (r.single) {
    if (args.Has("--batch-account") || args.Has(kBatchPassword.fileOption))
      return fail("the batch account and password are for two or more DEVICEs; one card uses its own");
    const DeviceArg& d = r.devices[0];
    if (r.dryRun) {
      r.batch.account = d.account;
      return RunTransfer(r, io, invocation);
    }
    SecretSource source = kCardPassword;
    source.prompt = "Password for " + (d.account.empty() ? "" : d.account + "@") + FormatIPv4(d.address) + ": ";
    const auto password = ObtainSecret(source, args, error);
    if (!password) return fail(error);
    r.password = *password;
    r.batch = {d.account, *password};  // a batch of one serves the card with its own, an empty password too
    return RunTransfer(r, io, invocation);
  }
  if (args.Has(kCardPassword.fileOption)) return fail("--password-file is for one DEVICE; several use --batch-password-file");
  for (std::size_t i = 0; i < named; ++i)
    if (!r.devices[i].account.empty())
      return fail(FormatIPv4(r.devices[i].address) + ": two or more cards are served with --batch-account, not ACCOUNT@");
  // The account the file or report gives its cards: one for all, or
  // --batch-account over all of them.
  const std::vector<DeviceArg> listedCards(r.devices.begin() + std::ptrdiff_t(named), r.devices.end());
  std::optional<std::string> listed;
  for (const DeviceArg& d : listedCards)
    if (!d.account.empty()) listed = d.account;
  if (const auto batchAccount = args.Value("--batch-account")) {
    if (const auto note = BatchAccountOverridesMessage(listedCards, *batchAccount))
      io.err << invocation << ": " << *note << "\n";
  } else if (const auto mixed = DifferentAccountsMessage(listedCards)) {
    return fail(*mixed);
  }
  for (DeviceArg& d : r.devices) d.account.clear();
  r.batch.account = args.Value("--batch-account").value_or(listed.value_or(""));
  if (r.batch.account.size() > kMaxAccount) return fail("--batch-account is longer than 16 characters");
  for (unsigned char c : r.batch.account)
    if (c < 0x20 || c == 0x7F) return fail("--batch-account holds a control character");
  if (r.dryRun) return RunTransfer(r, io, invocation);
  const auto password = ObtainSecret(kBatchPassword, args, error);
  if (!password) return fail(error);
  r.batch.password = *password;
  return RunTransfer(r, io, invocation);
}

std::string ResultText(const CardResult& o) {
  if (o.card.outcome == CardOutcome::Refused) return RefusedText(o.code);  // the card's byte
  return OutcomeWord(o.card.outcome);
}

std::string ResultsJson(const std::vector<CardResult>& results) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const auto& o : results) {
    nlohmann::ordered_json entry{{"address", FormatIPv4(o.card.address)}, {"result", OutcomeWord(o.card.outcome)}};
    if (o.card.outcome == CardOutcome::Refused) {
      if (o.code >= '0' && o.code <= '9') entry["error"] = o.code - '0';
      else entry["error"] = Latin1ToUtf8(std::string(1, o.code));
    }
    entry["resends"] = o.card.resends;
    all.push_back(entry);
  }
  return DumpJson(all, 2) + "\n";
}

std::string DryRunText(const TransferRequest& r, const std::vector<CardResult>& results) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(r.file, ec);
  const std::string path = ec ? r.file : absolute.string();
  std::size_t told = 0;
  for (const CardResult& c : results) told += c.card.outcome == CardOutcome::NotReached;
  std::string out = "dry run, no card commanded: would tell " + std::to_string(told) +
                    (told == 1 ? " card" : " cards") + " to fetch " + Printable(path);
  // Every card's line holds the file's checksum.
  if (!results.empty() && results.front().card.checksum)
    out += " (CRC-32 " + ChecksumHex(*results.front().card.checksum) + ")";
  out += "\n";
  if (r.Scheduled()) {
    out += "up to " + std::to_string(r.parallel) + (r.parallel == 1 ? " card" : " cards") + " at once";
    if (r.first > 0) out += "; the first " + std::to_string(r.first) + " before any other";
    if (r.maxFailures > 0) out += "; no new card after " + std::to_string(r.maxFailures) + " failed";
    out += "\n";
  }
  for (const CardResult& c : results)
    out += FormatIPv4(c.card.address) +
           (c.card.outcome == CardOutcome::NotReached
                ? " account \"" + Printable(r.batch.account) + "\" password ********\n"
                : std::string(" left out: ") + OutcomeWord(c.card.outcome) + "\n");
  return out;
}

std::string DryRunJson(const std::vector<CardResult>& results) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const CardResult& c : results)
    all.push_back({{"address", FormatIPv4(c.card.address)},
                   {"result", c.card.outcome == CardOutcome::NotReached ? "would fetch" : OutcomeWord(c.card.outcome)}});
  return DumpJson(all, 2) + "\n";
}

namespace {

std::string StopText(TransferStop stop) {
  switch (stop) {
    case TransferStop::AccountRefused: return "a card refused the batch account (Error 2)";
    case TransferStop::CanaryFailed: return "a card of the first ones (--first) failed";
    case TransferStop::TooManyFailures: return "--max-failures was reached";
    case TransferStop::Interrupted: return "a card's transfer was interrupted";
    case TransferStop::Asked: return "it was asked to stop";
    case TransferStop::None: break;
  }
  return {};
}

// The file as the transfer dialog would take it: one card with its own
// account by the Upgrade dialog's rules, several (and every configuration
// file) by the batch dialogs'. The name the cards are told, or the dialog's
// refusal.
Checked<std::string> CheckFile(const TransferRequest& r, const std::string& path) {
  if (!r.firmware) return CheckTransferFile(TransferFileRule::ConfigurationFile, path);
  if (r.single) {
    if (auto refusal = CheckFileChosen(path)) return *refusal;
    return CheckTransferFile(TransferFileRule::Firmware, path);
  }
  return CheckTransferFile(TransferFileRule::BatchFirmware, path);
}

// The transfer engine runs the cards of `run` (indices into results) and
// fills their results: up to --parallel at once from one TFTP server, each
// with its own wait and authorisation, with the canary (--first) and the
// failure limit (--max-failures). Done unless the endpoint or the TFTP port
// could not be had.
// The file read once: its checksum is taken from these bytes and the cards
// are served these bytes, whatever happens to the file meanwhile. Nothing
// when it cannot be read whole (or is too large to serve: the server refuses it).
std::shared_ptr<const std::string> Snapshot(const std::string& path) {
  RawFile file;
  if (!file.Open(path) || file.Size() > kTftpMaxFileSize) return nullptr;
  auto bytes = std::make_shared<std::string>(std::size_t(file.Size()), '\0');
  for (std::int64_t done = 0; done < file.Size();) {
    const std::int64_t n = file.ReadAt(done, bytes->data() + done, std::size_t(file.Size() - done));
    if (n <= 0) return nullptr;
    done += n;
  }
  return bytes;
}

// `ended` is told of each card (its index in results) whose result is
// final: every one but a fetched card that --verify is still to watch.
ExitStatus RunEngine(const TransferRequest& r, const std::string& path, const std::string& name,
                     const std::shared_ptr<const std::string>& snapshot, std::vector<CardResult>& results,
                     const std::vector<std::size_t>& run, const std::function<void(std::size_t)>& ended, Streams io,
                     const std::string& invocation) {
  auto fail = [&](ExitStatus status, const std::string& message) {
    io.err << invocation << ": " << message << "\n";
    return status;
  };
  if (run.empty()) return ExitStatus::Done;
  // Every card's line holds the file's checksum already.
  const auto crc = results[run.front()].card.checksum;
  if (r.firmware && !crc) return fail(ExitStatus::BadArguments, Printable(r.file) + ": cannot be read");
  // What the batch dialogs keep of what is typed.
  const CardCredentials credentials{r.batch.account.substr(0, kMaxAccount), r.batch.password.substr(0, kMaxPassword)};
  const std::string command = r.firmware ? FirmwareUpgradeCommand(credentials, name, std::uint32_t(*crc))
                                         : ConfigUploadCommand(credentials, name);
  if (command.empty()) return fail(ExitStatus::BadArguments, "the command would not fit one datagram");

  // Cards kept back before anything is commanded stay "not reached".
  std::vector<bool> keep(r.devices.size(), true);
  if (r.beforeCommanding) keep = r.beforeCommanding(r, io);
  std::vector<std::size_t> kept;
  for (const std::size_t i : run)
    if (i >= keep.size() || keep[i]) kept.push_back(i);
    else ended(i);

  std::vector<TransferCard> cards;
  std::set<std::uint32_t> seen;
  for (const std::size_t i : kept) {
    const std::uint32_t ip = ToHostOrder(results[i].card.address);
    if (!seen.insert(ip).second)
      return fail(ExitStatus::BadArguments, FormatIPv4(results[i].card.address) + ": " + kSameAddress);
    cards.push_back(TransferCard{ip, FormatIPv4(results[i].card.address), credentials});
  }

  Runtime runtime;
  if (!runtime.OpenEndpoint()) return fail(ExitStatus::Failed, "cannot open the protocol endpoint");
  const auto inherited = InheritedTftpSocket();
  if (!runtime.OpenTftp(inherited && !r.tftpPortGiven ? inherited : std::nullopt, r.tftpPort))
    return fail(ExitStatus::Failed, TftpPortProblem(r));
  if (snapshot) runtime.Tftp().Pin(path, snapshot);

  TransferPolicy policy;
  policy.parallel = r.parallel;
  policy.first = r.first;
  policy.maxFailures = r.maxFailures;
  policy.waitMs = CardWaitMs(r.firmware);
  policy.okGraceMs = kFetchStartGraceMs;
  // One card after the other, a batch goes no further than a broken fetch.
  policy.interruptionStops = !r.Scheduled();
  // A lossy link may take the final acknowledgement of a whole fetch.
  policy.tellsUnconfirmed = true;
  // A card behind no route is told so at once, not waited for.
  policy.unsentEnds = true;
  // A command lost on the way is told again until the card answers or fetches.
  policy.resend = kCommandLineResend;
  TransferCardList list(cards);
  TransferEngine engine(runtime, list, path, name, [&command](const CardCredentials&) { return command; }, policy);
  runtime.transfer = &engine;
  engine.onEvent = [&](std::size_t index, const TransferEvent& e) {
    CardResult& o = results[kept[index]];
    o.card.resends = engine.Cards()[index].resends;
    switch (e.kind) {
      case TransferEvent::Commanded: o.card.start = ReportClock::now(); break;
      case TransferEvent::Completed: o.End(CardOutcome::Done); break;
      case TransferEvent::Unanswered: o.End(e.code ? CardOutcome::Refused : CardOutcome::NoResponse, e.code); break;
      case TransferEvent::Refused: o.End(CardOutcome::Refused, e.code); break;
      case TransferEvent::Abandoned: o.End(CardOutcome::Interrupted); break;
      case TransferEvent::OtherName: o.End(CardOutcome::OtherName); break;
      case TransferEvent::Unconfirmed: o.End(CardOutcome::Unconfirmed); break;
      case TransferEvent::Unsent: o.End(UnsentOutcome(e.unsent)); break;
      case TransferEvent::Accepted:
      case TransferEvent::Released: break;
    }
    // A fetched card that --verify watches ends later.
    const CardOutcome now = o.card.outcome;
    const bool watched = r.verifySeconds && (now == CardOutcome::Done || now == CardOutcome::Unconfirmed);
    if (now != CardOutcome::NotReached && !watched) ended(kept[index]);
  };

  const bool showProgress = ::isatty(STDERR_FILENO) == 1;
  char line[160];
  bool stopping = false;
  engine.Start(runtime.Loop().NowMs());
  runtime.RunUntil(
      [&] {
        if (StopRequested() && !stopping) {
          stopping = true;
          engine.StopCommanding();
          if (showProgress) io.err << "\r\033[K";
          io.err << invocation << ": stopping: no new card is commanded";
          if (!CutRequested() && engine.Fetching() + engine.Waiting() > 0)
            io.err << "; the cards under way go on (Ctrl-C again cuts them)";
          io.err << "\n" << std::flush;
        }
        if (CutRequested()) engine.Cut();
        if (showProgress) {
          std::size_t ended = 0;
          for (const auto& c : engine.Cards()) ended += c.result != TransferEngine::Result::NotReached;
          std::snprintf(line, sizeof line, "\r\033[K%zu of %zu cards ended, %d fetching, %d waited for", ended,
                        cards.size(), engine.Fetching(), engine.Waiting());
          io.err << line << std::flush;
        }
        return engine.Over();
      },
      100);
  runtime.transfer = nullptr;
  if (showProgress) io.err << "\r\033[K" << std::flush;
  bool left = false;
  for (const std::size_t i : kept) left = left || results[i].card.outcome == CardOutcome::NotReached;
  if (left && engine.Stop() != TransferStop::None)
    io.err << invocation << ": no new card was commanded after " << StopText(engine.Stop()) << "\n";
  return ExitStatus::Done;
}

}  // namespace

ExitStatus RunTransfer(const TransferRequest& r, Streams io, const std::string& invocation) {
  auto fail = [&](ExitStatus status, const std::string& message) {
    io.err << invocation << ": " << message << "\n";
    return status;
  };
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(r.file, ec);
  const std::string path = ec ? r.file : absolute.string();
  std::string name;  // what the cards are told to fetch
  if (!r.dryRun) {
    // The dialog's checks of the file, with its messages.
    Checked<std::string> checked = CheckFile(r, path);
    if (const auto* refusal = std::get_if<Refusal>(&checked)) return fail(ExitStatus::BadArguments, OneLine(refusal->text));
    name = std::move(std::get<std::string>(checked));
  }
  const auto snapshot = r.dryRun ? nullptr : Snapshot(path);
  const std::optional<std::int32_t> checksum =
      snapshot ? std::optional(std::int32_t(Crc32(snapshot->data(), snapshot->size()))) : FirmwareChecksum(path);
  if (r.dryRun && !checksum) return fail(ExitStatus::BadArguments, Printable(r.file) + ": cannot be read");

  // Every card has its line, in the order given, whether it is reached or not.
  std::vector<CardResult> outcomes;
  std::vector<std::size_t> run;
  for (const DeviceArg& d : r.devices) {
    CardResult o;
    o.card.address = d.address;
    o.card.account = r.batch.account;
    o.card.file = r.file;
    o.card.checksum = checksum;
    run.push_back(outcomes.size());
    outcomes.push_back(o);
  }
  // Asking the cards their model and version commands none: a dry run tells
  // which would be left out.
  std::optional<StopSignals> signals;
  if (!r.dryRun) signals.emplace();
  if (r.firmware) Preflight(r, path, outcomes, run, io, invocation);
  if (r.dryRun) {
    io.out << (r.json ? DryRunJson(outcomes) : DryRunText(r, outcomes));
    return ExitStatus::Done;
  }
  // Each card's line as soon as its result is final; JSON once, at the end.
  std::vector<bool> shown(outcomes.size(), false);
  const auto ended = [&](std::size_t i) {
    if (r.json || shown[i]) return;
    shown[i] = true;
    io.out << FormatIPv4(outcomes[i].card.address) << " " << ResultText(outcomes[i]) << "\n" << std::flush;
  };
  for (std::size_t i = 0; i < outcomes.size(); ++i)
    if (outcomes[i].card.outcome != CardOutcome::NotReached) ended(i);  // left out
  const ExitStatus ran = RunEngine(r, path, name, snapshot, outcomes, run, ended, io, invocation);
  if (ran != ExitStatus::Done) return ran;
  if (r.verifySeconds) VerifyCards(r, path, outcomes, ended, io, invocation);

  if (r.json) io.out << ResultsJson(outcomes);
  for (std::size_t i = 0; i < outcomes.size(); ++i) ended(i);
  ExitStatus status = ExitStatus::Done;
  if (r.report) {
    std::vector<CardReport> cards;
    for (const auto& o : outcomes) cards.push_back(o.card);
    std::string error;
    if (!WriteReport(*r.report, cards, error)) status = fail(ExitStatus::Failed, error);
  }
  for (const auto& o : outcomes)
    if (!EndedDone(o.card.outcome)) status = ExitStatus::Failed;
  return status;
}

}  // namespace corvane::cli
