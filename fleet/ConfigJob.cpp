// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/ConfigJob.h"

#include <cstdio>

#include "devices/Csv.h"
#include "fleet/IdentifyJob.h"
#include "operations/ConfigurationForm.h"

namespace corvane {

namespace {

// Reads, checks, changes or resets the configuration of fleet cards, one turn per card, and
// reports how each ended. A turn finds the card's access, reads its configuration, and decides in
// EditConfiguration whether to end, write or reset. A change is backed up before it is sent, and a
// write is followed by a second read that is compared with the wanted values. ConfigReader does
// the reading alone for other callers. Steps that follow a callback are posted to the network's
// loop and check a shared alive_ flag, as their owner may be gone by then.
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
std::optional<std::string> FieldText(const std::string& name, const DeviceConfig& c) {
  // Date and time are put together from three members each, so they are answered before the field
  // table is searched.
  if (name == "date") return DateText(c);
  if (name == "time") return TimeText(c);
  const ConfigField* field = FindConfigField(name);
  if (!field || !HasField(c, *field)) return std::nullopt;
  return FieldValueText(c, *field);
}

bool IsNumberField(const std::string& name) {
  const ConfigField* field = FindConfigField(name);
  return field && !IsTextField(*field);
}

}  // namespace

// Compares only the named fields, as text. A field present on one side only counts as different
// and shows a placeholder for the other; the number flag is set only when both sides have a value.
std::vector<FieldDifference> DifferingFields(const std::vector<std::string>& names, const DeviceConfig& card,
                                             const DeviceConfig& wanted) {
  std::vector<FieldDifference> out;
  for (const std::string& name : names) {
    const auto now = FieldText(name, card), want = FieldText(name, wanted);
    // Two absent values are equal too, so a name neither side can give is no difference.
    if (now == want) continue;
    const std::string none = "(not reported by the card)";
    out.push_back({name, now.value_or(none), want.value_or(none), now && want && IsNumberField(name)});
  }
  return out;
}

std::string DifferencesText(const std::vector<FieldDifference>& d) {
  std::string out;
  for (const FieldDifference& x : d)
    out += (out.empty() ? "" : ", ") + x.field + "=" + Printable(x.card) + " (wanted " + Printable(x.wanted) + ")";
  return out;
}

namespace {

// A refusal's title and text on one line.
std::string RefusalText(const Refusal& r) {
  std::string text = r.text;
  for (char& c : text)
    if (c == '\n') c = ' ';
  return r.title.empty() ? text : r.title + ": " + text;
}

}  // namespace

// Keeps the failure's own outcome and code, and brings over what happened before it: the earlier
// notes go first, and the backup's path stays known although the change failed.
CardResult FailureAfter(CardResult failure, const CardResult& sofar) {
  failure.notes.insert(failure.notes.begin(), sofar.notes.begin(), sofar.notes.end());
  failure.backup = sofar.backup;
  failure.config = sofar.config;
  return failure;
}

// Gives the values when a write must follow, else the outcome that ends the turn. The differences
// are left in result either way, unless wanted is a refusal. A check ends before CheckSendable, as
// it sends nothing.
std::variant<DeviceConfig, CardOutcome> ValuesToWrite(const Checked<DeviceConfig>& wanted,
                                                      const std::vector<std::string>& fields,
                                                      const DeviceConfig& read, const CardAccess& access,
                                                      bool check, CardResult& result) {
  if (const auto* refusal = std::get_if<Refusal>(&wanted)) {
    result.notes.push_back((check ? "not checked: " : "not changed: ") + RefusalText(*refusal));
    return CardOutcome::NotReached;
  }
  const DeviceConfig& values = std::get<DeviceConfig>(wanted);
  result.differences = DifferingFields(fields, read, values);
  if (check) return result.differences.empty() ? CardOutcome::Matches : CardOutcome::Differs;
  // Ends here before a backup is made, and before CheckSendable: a card that already holds the
  // values is Unchanged even if they could not be sent.
  if (result.differences.empty()) return CardOutcome::Unchanged;
  if (const auto refusal = CheckSendable(access, values)) {
    result.notes.push_back("not changed: " + RefusalText(*refusal));
    return CardOutcome::NotReached;
  }
  return values;
}

// Nothing returned means go on, whether the backup was saved or no store was given; a text
// returned is the reason it failed, and the caller must then change nothing.
std::optional<std::string> KeepBackup(const BackupStore* store, const std::string& name, const DeviceConfig& read,
                                      CardResult& result) {
  if (!store) return std::nullopt;
  std::string error;
  const auto path = store->Save(name, read, error);
  if (!path) return error;
  result.backup = *path;
  result.notes.push_back("configuration saved in " + Printable(*path));
  return std::nullopt;
}

CardResult ConfigurationFailure(const ConfigurationOutcome& o) {
  CardResult r;
  using R = ConfigurationOutcome;
  switch (o.result) {
    case R::NotSent: r.outcome = UnsentOutcome(o.unsent); break;
    case R::Refused:
      r.outcome = CardOutcome::Refused;
      r.code = o.code;
      r.codeText = o.codeText;
      break;
    case R::Unsendable:
      r.outcome = CardOutcome::NotReached;
      r.notes.push_back("not changed: the values would not go out as one request");
      break;
    // A reply that came but could not be read is told apart from silence.
    case R::NoReply: r.outcome = o.unreadable ? CardOutcome::UnreadableReply : CardOutcome::NoResponse; break;
    case R::SharedAddress: r.sharedAddress = true; r.outcome = CardOutcome::NotReached; break;
    // Results such as Written or Cancelled are no failures; the callers here handle those they
    // expect before calling.
    default: r.outcome = CardOutcome::NoResponse; break;
  }
  return r;
}

// ---- One card's configuration, read ----------------------------------------

ConfigReader::ConfigReader(FleetNetwork& network)
    : network_(network),
      operation_(network.exchanges, network.endpoint, *this, *this, ErrorReplies::EndTheExchange) {
  operation_.ListenForSharers(network.sharerListenMs);
}

// Posted calls hold their own share of the flag, so they can still read it once the reader is
// gone.
ConfigReader::~ConfigReader() { *alive_ = false; }

void ConfigReader::Start(const CardAccess& card, Done done) {
  done_ = std::move(done);
  operation_.Start(FixedCard(card));
}

// The callback is dropped first, so whatever the operation reports while being abandoned reaches
// nobody.
void ConfigReader::Abandon() {
  done_ = nullptr;
  operation_.Abandon();
}

// The callback is moved out and cleared before it is called, so one Start gives at most one
// answer.
void ConfigReader::Finish(std::optional<DeviceConfig> read, CardResult failure) {
  if (auto done = std::move(done_)) {
    done_ = nullptr;
    done(std::move(read), std::move(failure));
  }
}

void ConfigReader::ConfigurationRead() {
  // Posted, so that Edit runs after the operation has returned from this callback.
  network_.loop.Post([this, alive = alive_] {
    if (*alive) operation_.Edit();
  });
}

void ConfigReader::ConfigurationAnswered(const std::string&) {}

void ConfigReader::Ended(const ConfigurationOutcome& o) {
  if (o.result == ConfigurationOutcome::Cancelled) return;  // the record was handed out already
  Finish(std::nullopt, ConfigurationFailure(o));
}

// The operation's editing step is used just to get the record: it is handed out here, and the
// empty edit sends nothing. The operation then ends as Cancelled, which Ended passes over.
ConfigurationEdit ConfigReader::EditConfiguration(const DeviceConfig& read) {
  Finish(read, {});
  return {};
}

// ---- The job's turn ------------------------------------------------------------

class ConfigJob::CardTurn : public ICardTurn, private ConfigurationOperation::Host, private IConfigurationEditor {
 public:
  CardTurn(ConfigJob& job, const FleetCard& card, IFleetJob::Ended ended)
      : job_(job),
        card_(card),
        ended_(std::move(ended)),
        operation_(job.network_.exchanges, job.network_.endpoint, *this, *this, ErrorReplies::EndTheExchange) {
    operation_.ListenForSharers(job.network_.sharerListenMs);
  }
  ~CardTurn() override { *alive_ = false; }

  // A card whose access cannot be worked out ends here, before anything is sent. Only a reset asks
  // for the identity first; the other modes go straight to the read.
  void Start() override {
    std::string error;
    const auto access = AccessOf(card_, PasswordOf(card_, job_.work_.password, job_.work_.ownPassword), error);
    if (!access) {
      result_.notes.push_back(error);
      return End(CardOutcome::NotReached);
    }
    access_ = *access;
    if (job_.work_.mode != ConfigWork::Mode::Reset) return Read();
    // Whether the card offers Reset to Default depends on its version and model.
    AskIdentity(job_.questions_, card_, alive_,
                [this](const std::optional<CardIdentity>& id, SendError unsent) {
                  // Silence alone does not end the turn: it goes on without an identity, and
                  // EditConfiguration then refuses the reset for want of a version.
                  if (!id && Unreachable(unsent)) return End(UnsentOutcome(unsent));
                  if (id && id->others > 0) return End(SharedAddressResult(card_.address));
                  result_.identity = id;
                  Read();
                });
  }
  // A turn that only reads or checks runs on to its end. So does a change once writing_ is set,
  // its read back included, so that the result tells what became of it.
  void Stop() override {
    stopping_ = true;
    // Reads and checks end within their waits; a change not yet sent is not sent.
    if (Changes() && !writing_) End(CardOutcome::NotReached);
  }
  void Cut() override { Stop(); }

 private:
  bool Changes() const { return job_.work_.mode == ConfigWork::Mode::Write || job_.work_.mode == ConfigWork::Mode::Reset; }
  void Read() { operation_.Start(FixedCard(access_)); }

  void End(CardOutcome outcome) {
    result_.outcome = outcome;
    End(std::move(result_));
  }
  // The one way out of a turn. Since done_ is set first, a later End does nothing. The resends are
  // taken before the operation is abandoned, and ended_ is called last, when the turn has no more
  // to do here.
  void End(CardResult r) {
    if (done_) return;
    done_ = true;
    r.resends = operation_.Resends();  // the read, the write and the read back
    operation_.Abandon();
    ended_(std::move(r));
  }
  void NotFor(const std::string& why) {
    result_.notes.push_back("not changed: " + why);
    End(CardOutcome::NotReached);
  }

  // ConfigurationOperation::Host
  void ConfigurationWaiting(bool) override {}
  void ConfigurationRead() override {
    job_.network_.loop.Post([this, alive = alive_] {
      // The turn may have ended, through Stop for one, between the post and this call.
      if (*alive && !done_) operation_.Edit();
    });
  }
  void ConfigurationAnswered(const std::string& word) override {
    result_.answer = word;
    End(CardOutcome::Refused);
  }
  void Ended(const ConfigurationOutcome& o) override {
    using R = ConfigurationOutcome;
    switch (o.result) {
      case R::Cancelled: return;  // the editor has ended the turn already
      case R::Written:
        // Read back what the card holds now: at its new address when the
        // write gave it one, as the card then answers from there.
        readingBack_ = true;
        // A wanted address of zero is not taken as a move, so the read back then goes to the
        // present address.
        if (ToHostOrder(wanted_.ipAddress) != 0 && wanted_.ipAddress != card_.address) {
          // Only access_ follows the card; card_ keeps the address it was listed under.
          access_.address = FormatIPv4Padded(wanted_.ipAddress);
          moved_ = true;
        }
        job_.network_.loop.Post([this, alive = alive_] {
          if (*alive && !done_) Read();
        });
        return;
      // A reset is not read back: Done says that it was sent.
      case R::ResetSent: return End(CardOutcome::Done);
      case R::SharedAddress: return End(SharedAddressResult(card_.address));
      default: {
        // A card that takes its new address only when it restarts is not
        // heard there yet: its write was answered "OK".
        if (readingBack_ && moved_ && o.result == R::NoReply) {
          result_.notes.push_back("written; not read back: no answer at its new address " +
                                  FormatIPv4(wanted_.ipAddress) + " yet (it may take it when it restarts)");
          return End(CardOutcome::Written);
        }
        // A failure after the backup must still show where the backup is.
        return End(FailureAfter(ConfigurationFailure(o), result_));
      }
    }
  }

  // Called once for each read, so twice in a turn that writes: the first time to decide, the
  // second, with readingBack_ set, to compare.
  ConfigurationEdit EditConfiguration(const DeviceConfig& read) override {
    const ConfigWork& w = job_.work_;
    if (readingBack_) {
      // Replaces the differences found before the write with those that remain after it; none left
      // means Verified.
      result_.differences = DifferingFields(w.fields, read, wanted_);
      End(result_.differences.empty() ? CardOutcome::Verified : CardOutcome::ReadBackDiffers);
      return {};
    }
    // The configuration before the change. The read back returns above, so it does not replace
    // this.
    result_.config = read;
    if (w.mode == ConfigWork::Mode::Read) {
      End(CardOutcome::Read);
      return {};
    }
    if (stopping_ && Changes()) {
      End(CardOutcome::NotReached);
      return {};
    }
    if (w.mode == ConfigWork::Mode::Reset) {
      const std::string version = result_.identity ? result_.identity->version : std::string();
      const std::string model = result_.identity ? result_.identity->model : std::string();
      if (!OffersFor(read, version, model).resetToDefault) {
        NotFor(version.empty() ? "the card did not tell its firmware version (no answer to Discover), so it "
                                 "cannot be told whether the card can reset"
                               : "the card offers no Reset to Default (firmware " + Printable(version) +
                                     "; it needs 1.12 or later)");
        return {};
      }
      if (!BackUp(read)) return {};
      // Set only once the backup is made; from here on Stop no longer ends the turn.
      writing_ = true;
      return {ConfigurationEdit::Reset, read};
    }
    // The wanted values are worked out from the record just read.
    const auto values = ValuesToWrite(w.want(read), w.fields, read, access_, w.mode == ConfigWork::Mode::Check,
                                      result_);
    if (const auto* outcome = std::get_if<CardOutcome>(&values)) {
      End(*outcome);
      return {};
    }
    // Kept for the read back, which compares the card with it and finds a new address in it.
    wanted_ = std::get<DeviceConfig>(values);
    if (!BackUp(read)) return {};
    writing_ = true;
    return {ConfigurationEdit::Write, wanted_};
  }

  // Saves the card's configuration as read; false (the turn ended) when it
  // could not be saved: nothing is changed then.
  bool BackUp(const DeviceConfig& read) {
    if (const auto error = KeepBackup(job_.work_.backups, FormatIPv4(card_.address), read, result_)) {
      NotFor("its configuration could not be backed up, so nothing was changed: " + *error);
      return false;
    }
    return true;
  }

  ConfigJob& job_;
  FleetCard card_;
  IFleetJob::Ended ended_;
  ConfigurationOperation operation_;
  // Where and how Read asks; its address changes when a write moves the card.
  CardAccess access_;
  CardResult result_;
  DeviceConfig wanted_;
  bool readingBack_ = false, writing_ = false, stopping_ = false, done_ = false, moved_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The identity questions belong to the job and are shared by its turns.
ConfigJob::ConfigJob(FleetNetwork& network, ConfigWork work)
    : network_(network), work_(std::move(work)), questions_(network.exchanges, network.endpoint) {
  questions_.ListenForSharers(network.sharerListenMs);
}

ConfigJob::~ConfigJob() = default;

// The turn keeps a reference to the job and its own copy of the card, so the job must outlive it.
std::unique_ptr<ICardTurn> ConfigJob::Turn(std::size_t, const FleetCard& card, Ended ended) {
  return std::make_unique<CardTurn>(*this, card, std::move(ended));
}

}  // namespace corvane
