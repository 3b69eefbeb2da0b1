/*
 * Runs one batch of card transfers from start to end and writes each card's outcome into the
 * caller's results. A headless batch dialog first checks the file and account, and what it accepts
 * becomes one command, the same for every card. Wiring then joins the scheduler to the network:
 * replies and TFTP effects go in, commands and authorisations go out. A timer on the event loop
 * moves the server and the scheduler on until the scheduler is over.
 */
#include "cli/ScheduledRun.h"

#include <unistd.h>

#include <cstdio>
#include <set>

#include "devices/DeviceList.h"
#include "app/Templates.h"
#include "cli/Output.h"
#include "platform/PosixEventLoop.h"
#include "operations/TransferScheduler.h"
#include "operations/ProtocolEndpoint.h"
#include "dialogs/ConfigureAllDlg.h"
#include "tftp/TftpSocket.h"
#include "dialogs/UpgradeAllDlg.h"
#include "window/Headless.h"

namespace corvane::cli {

namespace {

// What the batch dialog makes of the file and the account: the name the
// cards ask for, and the credentials as the dialog keeps them. The dialog's
// own checks refuse what they refuse, with its message.
struct Chosen {
  std::string name;
  CardCredentials credentials;
  // Empty when the dialog took the file; RunScheduled tells the two cases apart by this alone.
  std::string refusal;
};

// Answers the dialog without a user: the file picker returns path, AnswerBatchDialog gets the
// batch credentials, and a dialog still open after that is escaped so that it ends. Anything but
// IDOK becomes a refusal.
Chosen ChooseThroughDialog(const TransferRequest& r, const std::string& path) {
  PosixEventLoop loop;
  HeadlessWindowSystem windows(loop, CorvaneTemplates());
  windows.onOpenFile = [&](const std::string&) -> std::optional<std::string> { return path; };
  Chosen chosen;
  windows.onModal = [&](HeadlessView& v) {
    AnswerBatchDialog(v, r.batch, [&] { return !windows.messages.empty(); });
    if (!v.ended) v.Escape();
  };
  // Called only after DoModal, when the messages are in. The first one is used, and a dialog that
  // ended without any gets a fixed text.
  const auto refusal = [&] {
    return OneLine(windows.messages.empty() ? "the file was not taken" : windows.messages.front().text);
  };
  if (r.firmware) {
    CUpgradeAll dlg(windows, nullptr);
    if (dlg.DoModal() != IDOK) return Chosen{{}, {}, refusal()};
    chosen = {dlg.firmwareName, {dlg.batchAccount, dlg.batchPassword}, {}};
  } else {
    ConfigureAll dlg(windows, nullptr);
    if (dlg.DoModal() != IDOK) return Chosen{{}, {}, refusal()};
    chosen = {dlg.configName, {dlg.batchAccount, dlg.batchPassword}, {}};
  }
  return chosen;
}

// The endpoint's replies and the server's effects, handed to the scheduler.
class Wiring : public IReplyHandlers, public ITftpHost, public ISchedulerPort {
 public:
  Wiring(IEventLoop& loop, std::string name, std::string path)
      : loop_(loop), endpoint_(loop, *this), tftp_(loop, *this), name_(std::move(name)), path_(std::move(path)) {}

  ProtocolEndpoint& Endpoint() { return endpoint_; }
  TftpSocket& Tftp() { return tftp_; }
  // Must be set before the loop runs: the handlers below use it without a check.
  TransferScheduler* scheduler = nullptr;

  // IReplyHandlers
  void OnUpgradeReply(FieldReader& fields, std::uint32_t sender) override {
    std::string_view word;
    // Only OK is passed on; the scheduler hears nothing of any other word.
    if (fields.Next(word) && word == "OK") scheduler->OnOk(sender, loop_.NowMs());
  }
  void OnErrorReply(FieldReader& fields, std::uint32_t sender) override {
    std::string_view code;
    if (fields.Next(code) && !code.empty()) scheduler->OnError(sender, code[0], loop_.NowMs());
  }
  // ITftpHost
  void OnTftpEffect(const TftpEffect& e) override {
    switch (e.kind) {
      case TftpEffect::Accepted: scheduler->OnAccepted(e.ip, e.name, loop_.NowMs()); break;
      case TftpEffect::Completed: scheduler->OnCompleted(e.ip, loop_.NowMs()); break;
      case TftpEffect::Abandoned: scheduler->OnAbandoned(e.ip, loop_.NowMs()); break;
      default: break;
    }
  }
  std::optional<std::string> ServedPath(std::string_view name) override {
    if (name == name_) return path_;
    return std::nullopt;
  }
  // ISchedulerPort
  void Send(std::uint32_t ip, const std::string& encoded) override {
    const std::string host = FormatIPv4(FromHostOrder(ip));
    endpoint_.SendToHost(encoded, &host);
  }
  void Authorize(std::uint32_t ip, const std::string& name) override { tftp_.Server().Authorize(ip, name); }
  void Revoke(std::uint32_t ip) override { tftp_.Server().Revoke(ip); }

 private:
  IEventLoop& loop_;
  ProtocolEndpoint endpoint_;
  TftpSocket tftp_;
  std::string name_, path_;
};

std::string StopText(SchedulerStop stop) {
  switch (stop) {
    case SchedulerStop::AccountRefused: return "a card refused the batch account (Error 2)";
    case SchedulerStop::CanaryFailed: return "a card of the first ones (--first) failed";
    case SchedulerStop::TooManyFailures: return "--max-failures was reached";
    case SchedulerStop::None: break;
  }
  return {};
}

}  // namespace

ExitStatus RunScheduled(const TransferRequest& r, const std::string& path, std::vector<CardResult>& results,
                        const std::vector<std::size_t>& run, Streams io, const std::string& invocation) {
  auto fail = [&](ExitStatus status, const std::string& message) {
    io.err << invocation << ": " << message << "\n";
    return status;
  };
  const Chosen chosen = ChooseThroughDialog(r, path);
  if (!chosen.refusal.empty()) return fail(ExitStatus::BadArguments, chosen.refusal);
  // Has to come before run.front(), which needs at least one card.
  if (run.empty()) return ExitStatus::Done;
  // Every card's line holds the file's checksum already.
  const auto crc = results[run.front()].card.checksum;
  // The firmware command carries the checksum and cannot be built without it; the configuration
  // command does not use it.
  if (r.firmware && !crc) return fail(ExitStatus::BadArguments, Printable(r.file) + ": cannot be read");
  const std::string command = r.firmware ? FirmwareUpgradeCommand(chosen.credentials, chosen.name, std::uint32_t(*crc))
                                         : ConfigUploadCommand(chosen.credentials, chosen.name);
  if (command.empty()) return fail(ExitStatus::BadArguments, "the command would not fit one datagram");

  // Cards kept back before anything is commanded stay "not reached".
  std::vector<bool> keep(r.devices.size(), true);
  if (r.beforeCommanding) keep = r.beforeCommanding(r, io);
  std::vector<std::size_t> kept;
  // An index past the end of keep counts as kept. With run {0, 2, 3} and keep {true, true, false,
  // true}, kept is {0, 3}.
  for (const std::size_t i : run)
    if (i >= keep.size() || keep[i]) kept.push_back(i);

  std::vector<std::uint32_t> cards;
  std::set<std::uint32_t> seen;
  for (const std::size_t i : kept) {
    const std::uint32_t ip = ToHostOrder(results[i].card.address);
    // Replies and TFTP effects name a card by its address alone, so two entries with one address
    // could not be told apart. The check comes before this run opens its sockets or commands a
    // card.
    if (!seen.insert(ip).second)
      return fail(ExitStatus::BadArguments, FormatIPv4(results[i].card.address) + ": " + kSameAddress);
    cards.push_back(ip);
  }

  PosixEventLoop loop;
  Wiring wiring(loop, chosen.name, path);
  if (wiring.Endpoint().Open() != ProtocolEndpoint::OpenResult::Ok)
    return fail(ExitStatus::Failed, "cannot open the protocol endpoint");
  const auto inherited = InheritedTftpSocket();
  // A --tftp-port on the command line wins over an inherited socket.
  const bool tftpOpen = inherited && !r.tftpPortGiven ? wiring.Tftp().Adopt(*inherited) : wiring.Tftp().Open(r.tftpPort);
  if (!tftpOpen) return fail(ExitStatus::Failed, TftpPortProblem(r));

  SchedulerOptions options;
  options.parallel = r.parallel;
  options.first = r.first;
  options.maxFailures = r.maxFailures;
  options.waitMs = CardWaitMs(r.firmware);
  TransferScheduler scheduler(wiring, options, cards, chosen.name, command);
  wiring.scheduler = &scheduler;
  wiring.Endpoint().Dispatcher().ExpectFromAny([&](std::uint32_t ip) { return scheduler.Running(ip); });

  scheduler.onEvent = [&](std::size_t index, const TransferEvent& e) {
    // Event indexes count the kept cards, in the order of cards: with kept {0, 3}, index 1 is
    // results[3].
    CardResult& o = results[kept[index]];
    switch (e.kind) {
      case TransferEvent::Commanded: o.card.start = ReportClock::now(); break;
      case TransferEvent::Completed: o.End(CardOutcome::Done); break;
      case TransferEvent::Unanswered: o.End(CardOutcome::NoResponse); break;
      case TransferEvent::Refused: o.End(CardOutcome::Refused, e.code); break;
      case TransferEvent::Abandoned: o.End(CardOutcome::Interrupted); break;
      // Neither of these settles a card's outcome, so its result stays as it is.
      case TransferEvent::Accepted:
      case TransferEvent::Finished: break;
    }
  };

  // The progress line rewrites itself with terminal control codes, so it is shown only when stderr
  // is a terminal.
  const bool showProgress = ::isatty(STDERR_FILENO) == 1;
  std::size_t ended = 0;
  char line[160];
  scheduler.Start(loop.NowMs());
  const auto tick = loop.StartTimer(100, [&] {
    wiring.Tftp().OnRetransmitTick();
    scheduler.OnTick(loop.NowMs());
    if (showProgress) {
      ended = 0;
      // The comparison adds 1 for each card that has a result: 5 cards with 2 still NotReached
      // give 3 ended.
      for (const auto& c : scheduler.Cards()) ended += c.result != TransferScheduler::Result::NotReached;
      std::snprintf(line, sizeof line, "\r\033[K%zu of %zu cards ended, %d fetching, %d waited for", ended,
                    cards.size(), scheduler.Fetching(), scheduler.Waiting());
      io.err << line << std::flush;
    }
    if (scheduler.Over()) loop.Quit(0);
  });
  // If the run is already over once Start returns, entering the loop would only wait for a tick to
  // quit it.
  if (!scheduler.Over()) loop.Run();
  loop.StopTimer(tick);
  if (showProgress) io.err << "\r\033[K" << std::flush;
  bool left = false;
  for (const auto& c : scheduler.Cards()) left = left || c.result == TransferScheduler::Result::NotReached;
  // A stop is told only if it left cards without their turn; a limit reached with the last card
  // prints nothing.
  if (left && scheduler.Stop() != SchedulerStop::None)
    io.err << invocation << ": no new card was commanded after " << StopText(scheduler.Stop()) << "\n";
  // Done means that the batch ran, not that the cards succeeded; their failures are in results.
  return ExitStatus::Done;
}

}  // namespace corvane::cli
