// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FleetUsm.h"

#include <memory>

#include "cli/Outcomes.h"
#include "cli/Output.h"
#include "cli/Report.h"

namespace corvane::cli {

namespace {

const char* LevelWord(int level) {
  static constexpr const char* kWords[] = {"noauth", "auth", "priv"};
  return level >= 0 && level < kUsmLevels ? kWords[level] : "unknown";
}

// One card's turn: read its table; for a write, send it, and where it can
// be read back, read the table again.
class CardUsm : private SnmpOperation::Host, private IUsmEditor {
 public:
  // NotReached is the starting value, so a card whose turn never began keeps it. Read, Unchanged,
  // Written and Verified are reported to the fleet as successes, the others that End sets as
  // failures.
  enum class Status { NotReached, Read, Unchanged, Written, Verified, ReadBackDiffers, NoResponse, Refused, Unsent };

  CardUsm(Runtime& runtime, const UsmFleetWork* work)
      : runtime_(runtime), work_(work),
        operation_(runtime.Waits(), runtime.Endpoint(), *this, *this, ErrorReplies::EndTheExchange) {}

  void Start(const CardAccess& card, std::function<void(bool)> ended) {
    card_ = card;
    ended_ = std::move(ended);
    operation_.Start(FixedCard(card));
  }
  Status status = Status::NotReached;
  char code = 0;
  SendError unsent = SendError::None;  // Unsent: why the system would not send to it
  std::string word;  // a write answered with another word than "OK"
  std::optional<UsmTable> table;  // as read (or as read back)
  int Resends() const { return operation_.Resends(); }

 private:
  // Closes the turn. The status is set and the operation abandoned before the callback, so the
  // fleet hears of a card only once it is settled. The callback is moved out and cleared first, so
  // it runs at most once per Start, even if End is entered again.
  void End(Status s, bool ok) {
    status = s;
    operation_.Abandon();
    if (auto ended = std::move(ended_)) {
      ended_ = nullptr;
      ended(ok);
    }
  }
  void UsmWaiting(bool) override {}
  // Reached for the first read and the read-back alike. Edit is posted, not called here, so it
  // runs from the loop after the operation's own callback has returned.
  void TableRead() override {
    runtime_.Loop().Post([this] { operation_.Edit(); });
  }
  // code stays 0 here, which is how Word tells this refusal from one with an Error code.
  void UsmAnswered(const std::string& w) override {
    word = w;
    End(Status::Refused, false);
  }
  void Ended(const UsmOutcome& o) override {
    switch (o.result) {
      case UsmOutcome::Refused:
        code = o.code;
        return End(Status::Refused, false);
      case UsmOutcome::Written:
        if (!work_->shows) return End(Status::Written, true);
        // Must be set before the second Start: EditUsm then compares the table it gets instead of
        // editing it and writing again.
        readingBack_ = true;
        runtime_.Loop().Post([this] { operation_.Start(FixedCard(card_)); });
        return;
      case UsmOutcome::Cancelled:
        return;  // the editor ended the turn already
      case UsmOutcome::NotSent:
        // Only a send failure that Unreachable accepts is kept as Unsent; another one counts as no
        // response.
        if (!Unreachable(o.unsent)) return End(Status::NoResponse, false);
        unsent = o.unsent;
        return End(Status::Unsent, false);
      default:
        return End(Status::NoResponse, false);
    }
  }
  // Decides how the turn goes on: compare after a write, stop after a plain read, or hand back the
  // edit to send. The table is stored first in each case, so a read-back replaces the earlier one.
  // Where End was called here, a Cancelled outcome that follows changes nothing.
  UsmEdit EditUsm(const UsmTable& read) override {
    table = read;
    if (readingBack_) {
      if (work_->shows(read)) End(Status::Verified, true);
      else End(Status::ReadBackDiffers, false);
      return {};
    }
    if (!work_) {
      End(Status::Read, true);
      return {};
    }
    UsmEdit edit = work_->edit(read);
    if (edit.kind == UsmEdit::Cancel) End(Status::Unchanged, true);
    return edit;
  }

  Runtime& runtime_;
  const UsmFleetWork* work_;
  SnmpOperation operation_;
  CardAccess card_;
  std::function<void(bool)> ended_;
  bool readingBack_ = false;
};

// The vectors share the index of fleet.devices. A card that was never asked has empty times.
struct Run {
  std::unique_ptr<Runtime> runtime;  // first: the cards go before it
  std::vector<std::unique_ptr<CardUsm>> cards;
  std::vector<std::optional<ReportClock::time_point>> start, end;
  std::string stopText;
};

// False means that the endpoint did not open and no card was asked. Cards that fail still give
// true, and their own status tells how.
bool RunCards(const FleetRequest& fleet, const UsmFleetWork* work, Streams io, const std::string& invocation,
              Run& run) {
  run.runtime = std::make_unique<Runtime>();
  if (!run.runtime->OpenEndpoint()) {
    io.err << invocation << ": cannot open the protocol endpoint\n";
    return false;
  }
  run.start.resize(fleet.devices.size());
  run.end.resize(fleet.devices.size());
  for (std::size_t i = 0; i < fleet.devices.size(); ++i) run.cards.push_back(std::make_unique<CardUsm>(*run.runtime, work));
  FleetRun each(*run.runtime, fleet.devices.size(), fleet, [&](std::size_t i, std::function<void(bool)> ended) {
    run.start[i] = ReportClock::now();
    const DeviceArg& d = fleet.devices[i];
    std::string error;
    const auto card = AccessOf(d, fleet.password, error);
    // i and ended are copied, since the callback may run after this lambda has returned.
    run.cards[i]->Start(card.value_or(CardAccess{d.RowText(), d.mac, d.account, {}}), [&, i, ended](bool ok) {
      run.end[i] = ReportClock::now();
      ended(ok);
    });
  });
  each.Run();
  run.stopText = each.StopText();
  return true;
}

// json: a refusal without the meaning of its code, as the JSON (and CSV)
// has always carried it.
std::string Word(const CardUsm& c, bool json) {
  using S = CardUsm::Status;
  switch (c.status) {
    case S::NotReached: return "not reached";
    case S::Read: return "read";
    case S::Unchanged: return "unchanged";
    case S::Written: return "written";
    case S::Verified: return "verified";
    case S::ReadBackDiffers: return "written, read back differs";
    case S::NoResponse: return "no response";
    case S::Unsent: return OutcomeWord(UnsentOutcome(c.unsent));
    case S::Refused:
      return c.code ? RefusedText(c.code, !json) : "refused (answered \"" + Printable(c.word) + "\")";
  }
  return {};
}

void TellStop(const Run& run, Streams io, const std::string& invocation) {
  bool left = false;
  for (const auto& c : run.cards) left = left || c->status == CardUsm::Status::NotReached;
  if (left && !run.stopText.empty()) io.err << invocation << ": no new card was asked after " << run.stopText << "\n";
}

}  // namespace

// The index counts from 1, so users[0] is written as index 1. Latin-1 text is turned into UTF-8,
// which JSON needs.
nlohmann::ordered_json UsmTableJson(const UsmTable& t) {
  nlohmann::ordered_json users = nlohmann::ordered_json::array();
  for (int k = 0; k < kUsmUsers; ++k)
    users.push_back({{"index", k + 1},
                     {"name", Latin1ToUtf8(t.users[std::size_t(k)].userName)},
                     {"level", LevelWord(UserLevel(t.securityLevels, k))}});
  return {{"engineId", Latin1ToUtf8(t.engineId)}, {"contextName", Latin1ToUtf8(t.contextName)}, {"users", users}};
}

ExitStatus FleetUsmGet(const FleetRequest& fleet, bool json, Streams io, const std::string& invocation) {
  Run run;
  if (!RunCards(fleet, nullptr, io, invocation, run)) return ExitStatus::Failed;
  ExitStatus status = ExitStatus::Done;
  auto all = nlohmann::ordered_json::array();
  std::vector<std::string> headers = {"Address", "Status", "Engine ID", "Context Name"};
  for (int k = 1; k <= kUsmUsers; ++k) headers.push_back("User " + std::to_string(k));
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < fleet.devices.size(); ++i) {
    const CardUsm& c = *run.cards[i];
    if (c.status != CardUsm::Status::Read) status = ExitStatus::Failed;
    const std::string address = FormatIPv4(fleet.devices[i].address);
    if (json) {
      nlohmann::ordered_json card = {{"address", address}, {"status", Word(c, true)}};
      card["table"] = c.table ? UsmTableJson(*c.table) : nlohmann::ordered_json(nullptr);
      card["resends"] = c.Resends();
      all.push_back(card);
      continue;
    }
    std::vector<std::string> row = {address, Word(c, false)};
    if (c.table) {
      row.push_back(c.table->engineId);
      row.push_back(c.table->contextName);
      for (int k = 0; k < kUsmUsers; ++k)
        row.push_back(c.table->users[std::size_t(k)].userName + " (" + LevelWord(UserLevel(c.table->securityLevels, k)) +
                      ")");
    }
    rows.push_back(row);
  }
  io.out << (json ? DumpJson(all, 2) + "\n" : Table(headers, rows));
  TellStop(run, io, invocation);
  return status;
}

ExitStatus FleetUsmSet(const FleetRequest& fleet, const UsmFleetWork& work, bool json, Streams io,
                       const std::string& invocation) {
  Run run;
  if (!RunCards(fleet, &work, io, invocation, run)) return ExitStatus::Failed;
  ExitStatus status = ExitStatus::Done;
  std::vector<CardReport> report;
  auto all = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < fleet.devices.size(); ++i) {
    const CardUsm& c = *run.cards[i];
    CardReport r;
    r.address = fleet.devices[i].address;
    r.account = fleet.devices[i].account;
    r.start = run.start[i];
    r.end = run.end[i];
    r.resends = c.Resends();
    using S = CardUsm::Status;
    switch (c.status) {
      case S::Unchanged: r.outcome = CardOutcome::Unchanged; break;
      case S::Written: r.outcome = CardOutcome::Written; break;
      case S::Verified: r.outcome = CardOutcome::Verified; break;
      case S::ReadBackDiffers: r.outcome = CardOutcome::ReadBackDiffers; break;
      case S::NoResponse: r.outcome = CardOutcome::NoResponse; break;
      case S::Unsent: r.outcome = UnsentOutcome(c.unsent); break;
      case S::Refused:
        r.outcome = CardOutcome::Refused;
        r.error = c.code >= '0' && c.code <= '9' ? c.code - '0' : static_cast<unsigned char>(c.code);
        break;
      default:
        r.outcome = CardOutcome::NotReached;
        r.start.reset();
        r.end.reset();
    }
    if (!EndedDone(r.outcome)) status = ExitStatus::Failed;
    std::string word = Word(c, false);
    if (c.status == S::ReadBackDiffers && work.readBack && c.table) word += ": " + work.readBack(*c.table);
    if (json) {
      nlohmann::ordered_json card = {{"address", FormatIPv4(r.address)}, {"result", Word(c, true)}};
      if (r.outcome == CardOutcome::Refused && c.code) card["error"] = r.error;
      card["resends"] = r.resends;
      all.push_back(card);
    } else {
      io.out << FormatIPv4(r.address) << " " << word << "\n";
    }
    report.push_back(r);
  }
  if (json) io.out << DumpJson(all, 2) << "\n";
  TellStop(run, io, invocation);
  if (fleet.report) {
    std::string error;
    if (!WriteReport(*fleet.report, report, error)) {
      io.err << invocation << ": " << error << "\n";
      status = ExitStatus::Failed;
    }
  }
  return status;
}

}  // namespace corvane::cli
