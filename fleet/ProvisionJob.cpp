// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/ProvisionJob.h"

#include "devices/Csv.h"
#include "fleet/ConfigJob.h"
#include "operations/ConfigurationForm.h"
#include "operations/ConfigurationOperation.h"

namespace corvane {

namespace {

// Each question at the new address waits this long for its answer.
constexpr int kAskTicks = 1;

}  // namespace

std::string ProvisionBackupName(const FleetCard& card) {
  std::string name = FormatIPv4(card.address);
  // Only a MAC as a MAC is written (the text comes from the network).
  if (const auto key = MacKey(card.mac)) {
    name += "_";
    // A dash goes before each even index but 0, which splits the key into pairs: "0019c6" becomes
    // "00-19-c6".
    for (std::size_t i = 0; i < key->size(); ++i) name += (i && i % 2 == 0 ? "-" : "") + key->substr(i, 1);
  }
  return name;
}

// One card's way through the stages: Reading until the editor answers, Writing, then Waiting if
// the address changed, ReadingBack, and Over. The configuration operation drives the first two
// through the Host and editor callbacks; the job's questions drive the wait, and a ConfigReader
// the last look. Results leave through End(CardResult), which passes on one at most.
class ProvisionJob::CardTurn : public ICardTurn, private ConfigurationOperation::Host, private IConfigurationEditor {
 public:
  CardTurn(ProvisionJob& job, const ProvisionRow& row, const FleetCard& card, IFleetJob::Ended ended)
      : job_(job),
        row_(row),
        card_(card),
        ended_(std::move(ended)),
        operation_(job.network_.exchanges, job.network_.endpoint, *this, *this, ErrorReplies::EndTheExchange) {}
  // A turn destroyed before its end still gives back its timer and its place at the address;
  // callbacks that hold `alive_` then do nothing.
  ~CardTurn() override {
    *alive_ = false;
    StopWait();
    GiveAddress();
  }

  void Start() override {
    std::string error;
    const auto access = AccessOf(card_, job_.work_.password, error);
    if (!access) {
      result_.notes.push_back(error);
      return End(CardOutcome::NotReached);
    }
    access_ = *access;
    AtTheAddress([this] { operation_.Start(FixedCard(access_)); });
  }
  void Stop() override {
    // Once the write is asked for, a stop ends nothing here: the wait and the read back go on to
    // the card's outcome.
    stopping_ = true;
    // A read or a comparison ends within its wait; a change not yet sent is not sent.
    if (!job_.work_.check && stage_ == Stage::Reading) End(CardOutcome::NotReached);
  }
  void Cut() override {
    Stop();
    if (stage_ == Stage::Waiting) {
      result_.notes.push_back("its wait at " + FormatIPv4(moveTo_) + " was cut");
      NotBack();
    }
  }

  bool Waiting() const { return stage_ == Stage::Waiting; }

 private:
  enum class Stage { Reading, Writing, Waiting, ReadingBack, Over };

  void End(CardOutcome outcome) {
    result_.outcome = outcome;
    End(std::move(result_));
  }
  void End(CardResult r) {
    if (stage_ == Stage::Over) return;
    // The count must drop before the stage changes, as the stage tells whether this card is still
    // counted. Over is then set before anything is abandoned, so a callback set off by that finds
    // the turn ended.
    if (stage_ == Stage::Waiting) --job_.waiting_;
    stage_ = Stage::Over;
    StopWait();
    GiveAddress();
    operation_.Abandon();
    if (reader_) reader_->Abandon();
    ended_(std::move(r));
  }
  void NotFor(const std::string& why) {
    result_.notes.push_back("not changed: " + why);
    End(CardOutcome::NotReached);
  }
  void NotBack() {
    result_.version = FormatIPv4(moveTo_);
    End(CardOutcome::NotBackAt);
  }
  // A failure after the read, with what was found and saved on the way.
  void Failed(CardResult failure) {
    CardResult r = FailureAfter(std::move(failure), result_);
    r.differences = result_.differences;
    End(std::move(r));
  }

  // ConfigurationOperation::Host
  void ConfigurationWaiting(bool) override {}
  void ConfigurationRead() override {
    // Edit is put off to the loop, not called within the operation's own callback. By then the
    // turn may be gone or ended by Stop, so both are checked.
    job_.network_.loop.Post([this, alive = alive_] {
      if (*alive && stage_ == Stage::Reading) operation_.Edit();
    });
  }
  void ConfigurationAnswered(const std::string& word) override {
    result_.answer = word;
    End(CardOutcome::Refused);
  }
  void Ended(const ConfigurationOutcome& o) override {
    using R = ConfigurationOutcome;
    if (o.result == R::Cancelled) return;  // the editor ended the turn already
    GiveAddress();  // its answer is in
    if (o.result == R::Written) return Written();
    if (o.result == R::WriteUnanswered && moving_) {
      // It may have taken its new address before it answered.
      result_.notes.push_back("SetConfigure went unanswered; looked for at " + FormatIPv4(moveTo_));
      return Wait();
    }
    Failed(ConfigurationFailure(o));
  }

  // The order matters: the wanted record is worked out, then the configuration read is backed up,
  // and only then is Write returned. Each early way out has called End first and returns an empty
  // edit, which reaches Ended as Cancelled.
  ConfigurationEdit EditConfiguration(const DeviceConfig& read) override {
    const bool check = job_.work_.check;
    result_.config = read;
    if (stopping_ && !check) {
      End(CardOutcome::NotReached);
      return {};
    }
    const auto values = ValuesToWrite(row_.want(read), row_.fields, read, access_, check, result_);
    if (const auto* outcome = std::get_if<CardOutcome>(&values)) {
      End(*outcome);
      return {};
    }
    wanted_ = std::get<DeviceConfig>(values);
    if (const auto error = KeepBackup(job_.work_.backups, ProvisionBackupName(card_), read, result_)) {
      NotFor("its configuration could not be backed up, so nothing was changed: " + *error);
      return {};
    }
    moveTo_ = wanted_.ipAddress;
    // A wanted address of all zeros, or the one the card has, is no move: the card is then read
    // back where it was.
    moving_ = ToHostOrder(moveTo_) != 0 && moveTo_ != card_.address;
    stage_ = Stage::Writing;
    return {ConfigurationEdit::Write, wanted_};
  }

  void Written() {
    if (moving_) return Wait();
    ReadBack();
  }

  // Asked at the new address until it answers there with its MAC.
  void Wait() {
    stage_ = Stage::Waiting;
    // Taken off again once: by the answer in Ask, or by End if the stage is still Waiting.
    ++job_.waiting_;
    // 60 seconds become 60000. The timer holds a bare `this`, so it must be stopped before the
    // turn goes; End and the destructor do so.
    deadline_ = job_.network_.loop.StartTimer(job_.work_.waitSeconds * 1000, [this] {
      StopWait();
      NotBack();
    });
    Ask();
  }
  void Ask() {
    job_.questions_.Ask(
        ToHostOrder(moveTo_), kAskTicks,
        [this, alive = alive_](const std::optional<CardIdentity>& id) {
          if (!*alive || stage_ != Stage::Waiting) return;
          if (!id) return Ask();  // its wait is over: ask again
          --job_.waiting_;
          stage_ = Stage::ReadingBack;
          StopWait();
          ReadBack();
        },
        {}, card_.mac);
  }
  void StopWait() {
    if (deadline_) job_.network_.loop.StopTimer(deadline_);
    deadline_ = 0;
  }

  // Where other cards answer from the card's address too, one question
  // there at a time (AddressTurns); `then` runs from the loop.
  void AtTheAddress(std::function<void()> then) {
    // A card alone at its address runs `then` within this call and holds no ticket.
    if (card_.sharers == 0) return then();
    ticket_ = job_.turnsAt_.Take(ToHostOrder(card_.address), [this, then, alive = alive_] {
      // Posting lets `ticket_` be set first, even if the turn is granted within Take.
      job_.network_.loop.Post([this, then, alive] {
        if (*alive && stage_ != Stage::Over) then();
      });
    });
  }
  void GiveAddress() {
    // Zero means no ticket, so Ended, End and the destructor can each call this.
    if (ticket_) job_.turnsAt_.Give(ToHostOrder(card_.address), ticket_);
    ticket_ = 0;
  }

  void ReadBack() {
    stage_ = Stage::ReadingBack;
    // A moved card is asked at its new address and queues for nothing; one that stayed takes a
    // fresh turn at a shared address, having given up the first in Ended.
    if (moving_) return ReadBackAt(FormatIPv4Padded(moveTo_));
    AtTheAddress([this] { ReadBackAt(access_.address); });
  }
  void ReadBackAt(const std::string& address) {
    CardAccess at = access_;
    at.address = address;
    reader_ = std::make_unique<ConfigReader>(job_.network_);
    reader_->Start(at, [this](std::optional<DeviceConfig> read, CardResult failure) {
      if (stage_ != Stage::ReadingBack) return;
      if (!read) {
        if (moving_) failure.notes.push_back("answers at " + FormatIPv4(moveTo_) + ", but was not read back there");
        return Failed(std::move(failure));
      }
      result_.differences = DifferingFields(row_.fields, *read, wanted_);
      End(result_.differences.empty() ? CardOutcome::Provisioned : CardOutcome::ReadBackDiffers);
    });
  }

  ProvisionJob& job_;
  // Refers into the job's own rows, which must not move while a turn lives.
  const ProvisionRow& row_;
  FleetCard card_;
  IFleetJob::Ended ended_;
  ConfigurationOperation operation_;
  std::unique_ptr<ConfigReader> reader_;
  CardAccess access_;
  CardResult result_;
  DeviceConfig wanted_;
  IPv4Bytes moveTo_{};
  bool moving_ = false, stopping_ = false;
  Stage stage_ = Stage::Reading;
  IEventLoop::Handle deadline_ = 0;
  AddressTurns::Ticket ticket_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

ProvisionJob::ProvisionJob(FleetNetwork& network, ProvisionWork work)
    : network_(network), work_(std::move(work)), questions_(network.exchanges, network.endpoint) {}

ProvisionJob::~ProvisionJob() = default;

std::unique_ptr<ICardTurn> ProvisionJob::Turn(std::size_t index, const FleetCard& card, Ended ended) {
  // `at` throws for an index beyond the plan's rows, where Judged returns nothing.
  return std::make_unique<CardTurn>(*this, work_.rows.at(index), card, std::move(ended));
}

std::optional<CardResult> ProvisionJob::Judged(std::size_t index) const {
  return index < work_.rows.size() ? work_.rows[index].judged : std::nullopt;
}

IFleetJob::Activity ProvisionJob::Now() const {
  Activity a;
  a.watching = waiting_;
  return a;
}

}  // namespace corvane
