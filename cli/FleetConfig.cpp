// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FleetConfig.h"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/Backup.h"
#include "cli/Outcomes.h"
#include "cli/Output.h"
#include "cli/Report.h"

namespace corvane::cli {

namespace {

using json = nlohmann::ordered_json;

// A named field's value on a card and the value wanted.
struct Difference {
  std::string field, card, wanted;
};

std::string DateText(const DeviceConfig& c) {
  char s[64];
  std::snprintf(s, sizeof s, "%02d/%02d/%04d", c.month, c.day, c.year);
  return s;
}

std::string TimeText(const DeviceConfig& c) {
  char s[64];
  std::snprintf(s, sizeof s, "%02d:%02d:%02d", c.hour, c.minute, c.second);
  return s;
}

// A named field as text (a field the card does not report: none).
std::optional<std::string> Named(const Assignment& a, const DeviceConfig& c) {
  // An assignment without a field is the date or the time; whatever is not named "date" is taken
  // as the time.
  if (!a.field) return a.name == "date" ? DateText(c) : TimeText(c);
  if (!HasField(c, *a.field)) return std::nullopt;
  return FieldValueText(c, *a.field);
}

// Looks at the named fields alone: a card that differs from the wanted record elsewhere still
// gives an empty list. Both sides go through Named, so they are compared as the same kind of text.
std::vector<Difference> Compare(const Assignments& values, const DeviceConfig& card, const DeviceConfig& wanted) {
  std::vector<Difference> out;
  for (const Assignment& a : values.list) {
    const auto now = Named(a, card), want = Named(a, wanted);
    // Two unreported values are equal. When one side alone lacks the field, that is a difference
    // and the placeholder stands for it.
    if (now != want)
      out.push_back({a.name, now.value_or("(not reported by the card)"), want.value_or("(not reported by the card)")});
  }
  return out;
}

std::string DifferencesText(const std::vector<Difference>& d) {
  std::string out;
  for (const Difference& x : d)
    out += (out.empty() ? "" : ", ") + x.field + "=" + Printable(x.card) + " (wanted " + Printable(x.wanted) + ")";
  return out;
}

// JSON text has to be UTF-8, so the values are converted from Latin-1 here instead of going
// through Printable as in DifferencesText.
json DifferencesJson(const std::vector<Difference>& d) {
  json out = json::array();
  for (const Difference& x : d)
    out.push_back({{"field", x.field}, {"card", Latin1ToUtf8(x.card)}, {"wanted", Latin1ToUtf8(x.wanted)}});
  return out;
}

// The record the dialog's OK would take with the values put in: the values
// judged against this card.
Checked<DeviceConfig> Wanted(const Assignments& values, const DeviceConfig& read) {
  // The form starts from what the card holds, so fields that are not named keep their present
  // values in the record that is written.
  ConfigurationForm form = FormOf(read);
  std::string error;
  if (!ApplyToForm(values, read, OffersFor(read, {}, {}), form, error)) return Refusal{error, {}, NoticeIcon::None, {}};
  return TakeForm(read, form);
}

// One card's turn: read; for set, write where a named field differs and
// read back. Ends with what it found.
class CardWork : private ConfigurationOperation::Host, private IConfigurationEditor {
 public:
  // Read without values is a get, and Read with values is a check. Set needs values, as they are
  // dereferenced without a test.
  enum class Mode { Read, Set };
  struct Found {
    // NotReached is the starting state and stays on a card whose turn never began; TellStop relies
    // on that. NotTaken is a card that was read but not written, because the values or the backup
    // were refused. Unchanged is a set that found nothing to write.
    enum Status { NotReached, Read, NoResponse, Refused, Unchanged, Verified, ReadBackDiffers, NotTaken, Unsent };
    Status status = NotReached;
    char code = 0;             // Refused: the card's error byte
    SendError unsent = SendError::None;  // Unsent: why the system would not send to it
    std::string why;           // NotTaken: why the values do not go to this card; Refused: a word
    std::optional<DeviceConfig> read;
    std::vector<Difference> differences;  // Read (check) and ReadBackDiffers
    std::string backup;                   // set: where the configuration as read was saved
  };

  CardWork(Runtime& runtime, Mode mode, const Assignments* values)
      : runtime_(runtime),
        mode_(mode),
        values_(values),
        operation_(runtime.Waits(), runtime.Endpoint(), *this, *this, ErrorReplies::EndTheExchange) {}

  void Start(const DeviceArg& device, const CardAccess& card, std::function<void(bool)> ended) {
    device_ = device;
    card_ = card;
    ended_ = std::move(ended);
    operation_.Start(FixedCard(card));
  }
  const Found& Result() const { return found_; }
  int Resends() const { return operation_.Resends(); }
  std::string Said() const { return said_.str(); }

 private:
  // The status is stored before the callback runs, since the callback prints from Result().
  void End(Found::Status status, bool ok) {
    found_.status = status;
    operation_.Abandon();
    if (ended_) {
      // Moved out and cleared first, so the callback runs once even if End is reached again. A
      // moved-from std::function is not certain to be empty, hence the explicit nullptr.
      auto ended = std::move(ended_);
      ended_ = nullptr;
      ended(ok);
    }
  }
  void ConfigurationWaiting(bool) override {}
  void ConfigurationRead() override {
    // Posted so that Edit runs from the loop and not inside the operation's own call to its host.
    runtime_.Loop().Post([this] { operation_.Edit(); });
  }
  void ConfigurationAnswered(const std::string& word) override {
    // The answer was a word and not an error byte, so code stays 0 and StatusWord shows this text
    // in its place.
    found_.why = "answered \"" + Printable(word) + "\"";
    End(Found::Refused, false);
  }
  void Ended(const ConfigurationOutcome& o) override {
    using R = ConfigurationOutcome;
    switch (o.result) {
      case R::NotSent:
        if (Unreachable(o.unsent)) {
          found_.unsent = o.unsent;
          return End(Found::Unsent, false);
        }
        return End(Found::NoResponse, false);
      // An unanswered write ends like an unanswered read, so "no response" from a set does not
      // tell whether the card took the values.
      case R::NoReply:
      case R::WriteUnanswered:
        return End(Found::NoResponse, false);
      case R::Refused:
        found_.code = o.code;
        return End(Found::Refused, false);
      case R::Written:
        // Read back what the card holds now.
        readingBack_ = true;
        // This second read comes back to EditConfiguration, which tells it from the first by
        // readingBack_.
        runtime_.Loop().Post([this] { operation_.Start(FixedCard(card_)); });
        return;
      case R::Cancelled:
        return;  // the editor has ended the card's turn already
      default:
        return End(Found::NoResponse, false);
    }
  }
  // Decides what follows a read. Each return of an empty edit comes after End, so the card's turn
  // is already over and nothing is written; the one Write edit at the bottom leads on to the read
  // back.
  ConfigurationEdit EditConfiguration(const DeviceConfig& read) override {
    if (readingBack_) {
      // Compared with the record worked out from the first read, not with one made anew from this
      // read. found_.read keeps the configuration from before the write.
      found_.differences = Compare(*values_, read, wanted_);
      if (found_.differences.empty()) End(Found::Verified, true);
      else End(Found::ReadBackDiffers, false);
      return {};
    }
    found_.read = read;
    if (mode_ == Mode::Read && !values_) {
      End(Found::Read, true);
      return {};
    }
    const Checked<DeviceConfig> wanted = Wanted(*values_, read);
    if (const auto* refusal = std::get_if<Refusal>(&wanted)) {
      found_.why = RefusalText(*refusal);
      End(Found::NotTaken, false);
      return {};
    }
    wanted_ = std::get<DeviceConfig>(wanted);
    // For a check this is the result. For a set it decides whether a write is needed, and the read
    // back replaces it later.
    found_.differences = Compare(*values_, read, wanted_);
    if (mode_ == Mode::Read) {
      // A card that differs ends as failed, so it counts towards --max-failures and can stop a
      // canary.
      End(Found::Read, found_.differences.empty());
      return {};
    }
    // The backup is made before the write, and also when nothing differs. Without one the card is
    // left as it was.
    std::string error;
    const auto path = BackupConfiguration(FormatIPv4(device_.address), read, error);
    if (!path) {
      found_.why = "its configuration could not be backed up, so nothing was changed: " + error;
      End(Found::NotTaken, false);
      return {};
    }
    said_ << FormatIPv4(device_.address) << ": configuration saved in " << Printable(*path) << "\n";
    found_.backup = *path;
    if (found_.differences.empty()) {
      End(Found::Unchanged, true);
      return {};
    }
    // The backup exists by now, so a card refused here still has its backup path in the JSON.
    if (const auto refusal = CheckSendable(card_, wanted_)) {
      found_.why = RefusalText(*refusal);
      End(Found::NotTaken, false);
      return {};
    }
    return {ConfigurationEdit::Write, wanted_};
  }
  // A refusal without a title is shown by its text alone.
  static std::string RefusalText(const Refusal& r) { return r.title.empty() ? r.text : RefusalLine(r); }

  Runtime& runtime_;
  Mode mode_;
  const Assignments* values_;
  ConfigurationOperation operation_;
  DeviceArg device_;
  CardAccess card_;
  std::function<void(bool)> ended_;
  Found found_;
  DeviceConfig wanted_;
  // Never set back to false, so a CardWork serves one turn of one card.
  bool readingBack_ = false;
  std::ostringstream said_;
};

struct Fleet {
  std::unique_ptr<Runtime> runtime;  // first: the cards' work goes before it
  std::vector<std::unique_ptr<CardWork>> cards;
  // By card index; both stay empty for a card that never began.
  std::vector<std::optional<ReportClock::time_point>> start, end;
  std::string stopText;
};

// Runs every card's work; false (said) when the runtime could not start.
// What a card's work says goes to stderr as the card ends, and `ended` is
// then told of it (its index), for its line.
bool RunFleet(const FleetRequest& fleet, CardWork::Mode mode, const Assignments* values, Streams io,
              const std::string& invocation, Fleet& out, const std::function<void(std::size_t)>& ended = {}) {
  out.runtime = std::make_unique<Runtime>();
  Runtime& runtime = *out.runtime;
  if (!runtime.OpenEndpoint()) {
    io.err << invocation << ": cannot open the protocol endpoint\n";
    return false;
  }
  out.start.resize(fleet.devices.size());
  out.end.resize(fleet.devices.size());
  // All are made before the first one starts, so a card that never begins still has a Result and
  // callers can index cards without a null test.
  for (std::size_t i = 0; i < fleet.devices.size(); ++i)
    out.cards.push_back(std::make_unique<CardWork>(runtime, mode, values));
  // The callbacks hold references to locals and parameters of this function. That works because
  // Run does not return while a card is running.
  FleetRun run(runtime, fleet.devices.size(), fleet, [&](std::size_t i, std::function<void(bool)> done) {
    out.start[i] = ReportClock::now();
    std::string error;
    const DeviceArg& d = fleet.devices[i];
    const auto card = AccessOf(d, fleet.password, error);
    out.cards[i]->Start(d, card.value_or(CardAccess{d.RowText(), d.mac, d.account, {}}), [&, i, done](bool ok) {
      // The order matters: the card's own messages come first, then its line, and done last, since
      // done frees its place for the next card.
      out.end[i] = ReportClock::now();
      io.err << out.cards[i]->Said() << std::flush;
      if (ended) ended(i);
      done(ok);
    });
  });
  run.Run();
  out.stopText = run.StopText();
  return true;
}

// json: a refusal without the meaning of its code, as the JSON (and CSV)
// has always carried it.
std::string StatusWord(const CardWork::Found& f, bool check, bool json) {
  using S = CardWork::Found;
  switch (f.status) {
    case S::NotReached: return "not reached";
    case S::Read: return check ? (f.differences.empty() ? "matches" : "differs") : "read";
    case S::NoResponse: return "no response";
    case S::Unsent: return OutcomeWord(UnsentOutcome(f.unsent));
    // Code 0 means the card answered with a word, which is in why.
    case S::Refused: return f.code ? RefusedText(f.code, !json) : "refused (" + f.why + ")";
    case S::Unchanged: return "unchanged";
    case S::Verified: return "verified";
    case S::ReadBackDiffers: return "written, read back differs";
    // Same word as a card never asked. The reason is told elsewhere: by TellLeftOut for a set, and
    // by FleetCheck in its own wording.
    case S::NotTaken: return "not reached";
  }
  return {};
}

void TellStop(const Fleet& fleet, Streams io, const std::string& invocation) {
  bool left = false;
  // A stop that came after the last card had begun left no card out, and then nothing is said.
  for (const auto& c : fleet.cards) left = left || c->Result().status == CardWork::Found::NotReached;
  if (left && !fleet.stopText.empty())
    io.err << invocation << ": no new card was asked after " << fleet.stopText << "\n";
}

// Why a card was left out, on stderr.
// Why a card was not given the values (nothing when it was).
void TellLeftOut(const FleetRequest& r, const Fleet& fleet, std::size_t i, Streams io) {
  if (fleet.cards[i]->Result().status == CardWork::Found::NotTaken)
    io.err << FormatIPv4(r.devices[i].address) << ": not changed: " << fleet.cards[i]->Result().why << "\n";
}

}  // namespace

// True as well when no value is named, as there is nothing to differ.
bool HoldsAlready(const Assignments& values, const DeviceConfig& read, const DeviceConfig& wanted) {
  return Compare(values, read, wanted).empty();
}

std::optional<std::string> PerCardField(const Assignments& values) {
  for (const char* name : {"ipAddress", "hostName", "ipv6Address"})
    if (values.Names(name))
      return std::string(name) + " is a card's own: one value for several cards would give them all the same; "
                                 "set it for one card at a time";
  return std::nullopt;
}

std::optional<Refusal> CheckValuesAlone(const Assignments& values) {
  // A card of every block, with DHCPv6 off so that the IPv6 texts are judged.
  DeviceConfig any;
  // The made-up card reports the optional blocks, so a value is not refused merely because a card
  // might lack them.
  any.hasUserLimits = any.hasIPv6 = true;
  any.dhcpv6Client = 0;
  any.webPort = any.telnetPort = 80;
  ConfigurationForm form = FormOf(any);
  std::string error;
  // Whether the values fit the form can depend on the card, so a failure here is no refusal;
  // Wanted tries again with each card's own record.
  if (!ApplyToForm(values, any, OffersFor(any, {}, {}), form, error)) return std::nullopt;  // judged per card
  const Checked<DeviceConfig> taken = TakeForm(any, form);
  if (const auto* refusal = std::get_if<Refusal>(&taken)) return *refusal;
  return std::nullopt;
}

ExitStatus FleetGet(const FleetRequest& r, bool json, bool csv, Streams io, const std::string& invocation) {
  Fleet fleet;
  if (!RunFleet(r, CardWork::Mode::Read, nullptr, io, invocation, fleet)) return ExitStatus::Failed;
  ExitStatus status = ExitStatus::Done;
  std::vector<std::string> headers = {"Address", "Status"};
  for (const ConfigField& f : kConfigFields) headers.push_back(f.name);
  if (json) {
    auto all = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < r.devices.size(); ++i) {
      const auto& f = fleet.cards[i]->Result();
      nlohmann::ordered_json card = {{"address", FormatIPv4(r.devices[i].address)},
                                     {"status", StatusWord(f, false, true)}};
      card["config"] = f.read ? nlohmann::ordered_json::parse(ConfigurationJsonText(*f.read)) : nullptr;
      card["resends"] = fleet.cards[i]->Resends();
      all.push_back(card);
    }
    io.out << DumpJson(all, 2) << "\n";
  } else {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < r.devices.size(); ++i) {
      const auto& f = fleet.cards[i]->Result();
      std::vector<std::string> row = {FormatIPv4(r.devices[i].address), StatusWord(f, false, csv)};
      for (const ConfigField& field : kConfigFields)
        row.push_back(f.read && HasField(*f.read, field) ? FieldValueText(*f.read, field) : std::string());
      rows.push_back(row);
    }
    if (csv) {
      std::string line;
      for (const auto& h : headers) line += (line.empty() ? "" : ",") + CsvField(h);
      io.out << line << "\n";
      for (const auto& row : rows) {
        line.clear();
        for (std::size_t c = 0; c < row.size(); ++c) line += (c ? "," : "") + CsvField(row[c]);
        io.out << line << "\n";
      }
    } else {
      io.out << Table(headers, rows);
    }
  }
  for (const auto& c : fleet.cards)
    if (c->Result().status != CardWork::Found::Read) status = ExitStatus::Failed;
  TellStop(fleet, io, invocation);
  return status;
}

ExitStatus FleetCheck(const FleetRequest& r, const Assignments& values, bool json, Streams io,
                      const std::string& invocation) {
  Fleet fleet;
  const auto word = [&](std::size_t i) {
    const auto& f = fleet.cards[i]->Result();
    return f.status == CardWork::Found::NotTaken ? "refused (" + f.why + ")" : StatusWord(f, true, json);
  };
  // Each card's line as it ends; those never asked at the end, in order.
  std::vector<bool> shown(r.devices.size(), false);
  const auto show = [&](std::size_t i) {
    if (json || shown[i]) return;
    shown[i] = true;
    const auto& f = fleet.cards[i]->Result();
    io.out << FormatIPv4(r.devices[i].address) << " " << word(i);
    if (!f.differences.empty() && f.status == CardWork::Found::Read) io.out << ": " << DifferencesText(f.differences);
    io.out << "\n" << std::flush;
  };
  if (!RunFleet(r, CardWork::Mode::Read, &values, io, invocation, fleet, show)) return ExitStatus::Failed;
  ExitStatus status = ExitStatus::Done;
  auto all = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < r.devices.size(); ++i) {
    const auto& f = fleet.cards[i]->Result();
    if (word(i) != "matches") status = ExitStatus::Failed;
    if (json) {
      nlohmann::ordered_json card = {{"address", FormatIPv4(r.devices[i].address)}, {"status", word(i)}};
      if (f.status == CardWork::Found::Read) card["differences"] = DifferencesJson(f.differences);
      card["resends"] = fleet.cards[i]->Resends();
      all.push_back(card);
    }
    show(i);
  }
  if (json) io.out << DumpJson(all, 2) << "\n";
  TellStop(fleet, io, invocation);
  return status;
}

ExitStatus FleetSet(const FleetRequest& r, const Assignments& values, bool json, Streams io,
                    const std::string& invocation) {
  Fleet fleet;
  // Each card's line as it ends; those never asked at the end, in order.
  std::vector<bool> shown(r.devices.size(), false);
  const auto show = [&](std::size_t i) {
    if (json || shown[i]) return;
    shown[i] = true;
    const auto& f = fleet.cards[i]->Result();
    TellLeftOut(r, fleet, i, io);
    std::string word = StatusWord(f, false, json);
    if (f.status == CardWork::Found::ReadBackDiffers) word += ": " + DifferencesText(f.differences);
    io.out << FormatIPv4(r.devices[i].address) << " " << word << "\n" << std::flush;
  };
  if (!RunFleet(r, CardWork::Mode::Set, &values, io, invocation, fleet, show)) return ExitStatus::Failed;
  if (json)
    for (std::size_t i = 0; i < fleet.cards.size(); ++i) TellLeftOut(r, fleet, i, io);
  ExitStatus status = ExitStatus::Done;
  std::vector<CardReport> report;
  auto all = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < r.devices.size(); ++i) {
    const auto& f = fleet.cards[i]->Result();
    CardReport c;
    c.address = r.devices[i].address;
    c.account = r.devices[i].account;
    c.start = fleet.start[i];
    c.end = fleet.end[i];
    c.resends = fleet.cards[i]->Resends();
    using S = CardWork::Found;
    switch (f.status) {
      case S::Unchanged: c.outcome = CardOutcome::Unchanged; break;
      case S::Verified: c.outcome = CardOutcome::Verified; break;
      case S::ReadBackDiffers: c.outcome = CardOutcome::ReadBackDiffers; break;
      case S::NoResponse: c.outcome = CardOutcome::NoResponse; break;
      case S::Unsent: c.outcome = UnsentOutcome(f.unsent); break;
      case S::Refused:
        c.outcome = CardOutcome::Refused;
        c.error = f.code >= '0' && f.code <= '9' ? f.code - '0' : static_cast<unsigned char>(f.code);
        break;
      default:
        c.outcome = CardOutcome::NotReached;
        c.start.reset();
        c.end.reset();
        break;
    }
    if (!EndedDone(c.outcome)) status = ExitStatus::Failed;
    if (json) {
      nlohmann::ordered_json card = {{"address", FormatIPv4(c.address)}, {"result", StatusWord(f, false, json)}};
      if (c.outcome == CardOutcome::Refused && f.code) card["error"] = c.error;
      if (f.status == S::ReadBackDiffers) card["differences"] = DifferencesJson(f.differences);
      card["backup"] = f.backup.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(f.backup);
      card["resends"] = c.resends;
      all.push_back(card);
    }
    show(i);
    report.push_back(c);
  }
  if (json) io.out << DumpJson(all, 2) << "\n";
  TellStop(fleet, io, invocation);
  if (r.report) {
    std::string error;
    if (!WriteReport(*r.report, report, error)) {
      io.err << invocation << ": " << error << "\n";
      status = ExitStatus::Failed;
    }
  }
  return status;
}

}  // namespace corvane::cli
