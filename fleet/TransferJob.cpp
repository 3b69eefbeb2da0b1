// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/TransferJob.h"

#include <algorithm>
#include <deque>

#include "devices/Csv.h"
#include "devices/DeviceList.h"
#include "fleet/ConfigJob.h"
#include "fleet/IdentifyJob.h"
#include "fleet/VersionOrder.h"
#include "platform/Files.h"
#include "tftp/TftpSocket.h"
#include "wire/Crc32.h"
#include "wire/FirmwareImage.h"

namespace corvane {

namespace {

// The engine's own waits are looked at this often.
constexpr int kEngineTickMs = 50;
// A watched card is asked this often; each question waits as long.
constexpr int kWatchAskTicks = 3;

// Used for the wording of notes. The comparisons in CheckCard take the unconverted text, so what
// Printable changes cannot alter a match.
std::string TrimmedText(std::string_view wire) { return Printable(TrimSpaces(wire)); }

}  // namespace

// An empty leftOut lets the card through, with or without a warning. Every warning tells the user
// why the card is doubtful, and for a card left out it also names the option that would send it,
// except where the card gave no answer.
CardCheck CheckCard(const ImageFacts& image, const std::optional<CardIdentity>& card, MatchRule rule) {
  // With product or version missing there is nothing to match against, so the card passes without
  // a warning.
  if (!image.Readable()) return {};
  if (!card) {
    if (rule.allowOtherProduct && rule.allowOlder) return {"did not answer Discover; its model and version are unknown", {}};
    return {"did not answer Discover; its model and version are unknown; left out", CardOutcome::NoResponse};
  }
  // The product is settled before the version is looked at. A card of another product let through
  // by allowOtherProduct returns here, so its version is never compared and allowOlder plays no
  // part.
  if (TrimSpaces(card->model) != TrimSpaces(image.product)) {
    std::string why = "model " + TrimmedText(card->model) + " differs from the image's product " + TrimmedText(image.product);
    if (rule.allowOtherProduct) return {why, {}};
    return {why + "; left out (--allow-other-product sends it)", CardOutcome::SkippedOtherProduct};
  }
  std::string why;
  CardOutcome skip = CardOutcome::SkippedNewerVersion;
  // The order is the card's relative to the image's. A card at 2.9 against an image at 2.10 is
  // Older, because the parts compare as numbers (9 < 10), and passes silently; "v2.05" against
  // "2.5" is Same.
  switch (CompareVersions(card->version, image.version)) {
    case VersionOrder::Older:
      return {};
    case VersionOrder::Same:
      if (rule.reinstall) return {"already runs version " + TrimmedText(card->version), {}};
      return {"already runs version " + TrimmedText(card->version) + "; left out (--reinstall sends it)",
              CardOutcome::SkippedAlreadyAtVersion};
    case VersionOrder::Newer:
      why = "runs version " + TrimmedText(card->version) + ", later than the image's " + TrimmedText(image.version);
      break;
    case VersionOrder::Unordered:
      why = "runs version " + TrimmedText(card->version) + ", which cannot be ordered against the image's " +
            TrimmedText(image.version);
      skip = CardOutcome::SkippedUnorderedVersion;
      break;
  }
  if (rule.allowOlder) return {why, {}};
  return {why + "; left out (--allow-older sends it)", skip};
}

// The cards handed to the engine, one at a time as their turns come to it.
class TransferJob::Queue : public ITransferCards, public ITransferPort {
 public:
  explicit Queue(FleetNetwork& network) : network_(network) {}
  std::optional<TransferCard> Next() override {
    // An empty queue tells the engine that no card is due yet. TransferJob::Command pushes one
    // card just before it asks the engine to take one.
    if (cards_.empty()) return std::nullopt;
    TransferCard c = std::move(cards_.front());
    cards_.pop_front();
    return c;
  }
  void Push(TransferCard card) { cards_.push_back(std::move(card)); }
  void Clear() { cards_.clear(); }
  // Straight to the card, as the window sends its Upgrade commands.
  SendError Send(const TransferCard& card, const std::string& encoded) override {
    // TransferCard holds the address in host order, while FormatIPv4 takes the form FleetCard has,
    // hence the conversion back from what the turn's constructor did.
    const std::string host = FormatIPv4(FromHostOrder(card.ip));
    return network_.endpoint.SendToHost(encoded, &host).Failure();
  }
  void Authorize(std::uint32_t ip, const std::string& name) override {
    if (network_.tftp) network_.tftp->Server().Authorize(ip, name);
  }
  void Revoke(std::uint32_t ip) override {
    if (network_.tftp) network_.tftp->Server().Revoke(ip);
  }

 private:
  FleetNetwork& network_;
  std::deque<TransferCard> cards_;
};

// One card's path through the job. The stage moves from Before to Commanded, Fetching and, with a
// verification, Watching; End can be reached from each of them and sets Over. Answers to questions
// drive the stage Before, the engine's events drive Commanded and Fetching, and timers with fresh
// questions drive Watching. The turn lists itself in the job's turns_, which Now counts.
class TransferJob::CardTurn : public ICardTurn {
 public:
  CardTurn(TransferJob& job, const FleetCard& card, IFleetJob::Ended ended)
      : job_(job), card_(card), ip_(ToHostOrder(card.address)), ended_(std::move(ended)) {
    job_.turns_.push_back(this);
  }
  // Callbacks that hold a copy of alive_ can see that the turn is gone. In commanded_ the entry is
  // nulled, not erased: positions there are the engine's indexes, and erasing one would hand later
  // events to the wrong turns. The job must outlive its turns, since this touches its lists.
  ~CardTurn() override {
    *alive_ = false;
    StopTimers();
    std::erase(job_.turns_, this);
    std::replace(job_.commanded_.begin(), job_.commanded_.end(), this, static_cast<CardTurn*>(nullptr));
  }

  void Start() override {
    // sharers counts the other cards at the address, so 1 is reported as "2 cards".
    if (card_.sharers > 0) {
      // The command names no card: sent to the address, it would reach
      // whichever card the PC's address resolution settled on.
      result_.notes.push_back(std::to_string(card_.sharers + 1) + " cards answer at " + FormatIPv4(card_.address) +
                              " and an Upgrade command names no card, so it is not commanded: give it an address of "
                              "its own first (provision)");
      return End(CardOutcome::NotReached);
    }
    // The first match decides. A firmware job with a readable image asks for the identity and then
    // commands without a backup; BackUp is for the other jobs that have a store, and the rest are
    // commanded at once.
    if (job_.work_.firmware && job_.work_.image.Readable()) return Identify();
    if (job_.work_.backups) return BackUp();
    Command();
  }
  // Before the command the card can be dropped without harm. Once commanded it may be fetching, so
  // a stop lets it run to its own end; Cut is what breaks it off.
  void Stop() override {
    stopping_ = true;
    if (stage_ == Stage::Before) End(CardOutcome::NotReached);
  }
  void Cut() override {
    Stop();
    cutting_ = true;
    // A card still waited for after its command may fetch yet: cut as well.
    if (stage_ == Stage::Commanded || stage_ == Stage::Fetching) {
      // cutting_ is already set here, so an Abandoned event that follows is reported as
      // Interrupted and not as a stall.
      if (job_.engine_) job_.engine_->CutCard(ip_);
    } else if (stage_ == Stage::Watching) {
      End(CardOutcome::FetchedNotVerified);
    }
  }

  // The engine's word on this card (its index there).
  void OnEvent(std::size_t engineIndex, const TransferEvent& e) {
    // Copied at every event, ahead of the switch, because many of the cases end the turn and hand
    // result_ away.
    if (job_.engine_ && engineIndex < job_.engine_->Cards().size())
      result_.resends = job_.engine_->Cards()[engineIndex].resends;
    switch (e.kind) {
      case TransferEvent::Completed: return Fetched(CardOutcome::Done);
      case TransferEvent::Unconfirmed: return Fetched(CardOutcome::Unconfirmed);
      case TransferEvent::Unanswered:
        // A refusal code outranks the missing fetch. Without one, a card that answered its command
        // is NeverFetched and a silent one is NoResponse.
        if (e.code) return Refused(e.code, e.codeText);
        return End(e.answered ? CardOutcome::NeverFetched : CardOutcome::NoResponse);
      case TransferEvent::Refused: return Refused(e.code, e.codeText);
      case TransferEvent::Abandoned:
        if (cutting_) return End(CardOutcome::Interrupted);
        result_.block = e.block;
        // stopsNew asks the run to start no further cards; it is set for a true stall, as a cut
        // has returned above.
        if (job_.work_.stallStops) result_.stopsNew = FleetStop::Stalled;
        return End(CardOutcome::Stalled);
      case TransferEvent::OtherName: return End(CardOutcome::OtherName);
      case TransferEvent::Unsent: return End(UnsentOutcome(e.unsent));
      case TransferEvent::Accepted: stage_ = Stage::Fetching; return;
      case TransferEvent::Commanded:
      case TransferEvent::Released: return;
    }
  }
  // The engine took no more cards (it stopped after an "Error" 2).
  void NotCommanded() { End(CardOutcome::NotReached); }
  bool Watching() const { return stage_ == Stage::Watching; }
  bool Waiting() const { return stage_ == Stage::Commanded; }
  bool FetchingNow() const { return stage_ == Stage::Fetching; }

 private:
  enum class Stage { Before, Commanded, Fetching, Watching, Over };

  void Identify() {
    AskIdentity(job_.questions_, card_, alive_, [this](const std::optional<CardIdentity>& id, SendError unsent) {
      // Stop may have ended the turn while the question was out; a late answer must not command
      // the card.
      if (stage_ != Stage::Before) return;
      if (!id && Unreachable(unsent)) return End(UnsentOutcome(unsent));
      if (id && id->others > 0) {
        result_ = SharedAddressResult(card_.address);
        return End(CardOutcome::NotReached);
      }
      result_.identity = id;
      // Kept apart from result_.identity, which the watch overwrites: Ask needs the version told
      // before the command to recognise a late answer.
      told_ = id;
      const CardCheck check = CheckCard(job_.work_.image, id, job_.work_.match);
      if (check.warning) result_.notes.push_back(*check.warning);
      if (check.leftOut) {
        if (*check.leftOut == CardOutcome::SkippedAlreadyAtVersion && id) result_.version = std::string(TrimSpaces(id->version));
        return End(*check.leftOut);
      }
      Command();
    }, &owed_);
  }

  void BackUp() {
    std::string error;
    const auto access = AccessOf(card_, PasswordOf(card_, job_.work_.password, job_.work_.ownPassword), error);
    if (!access) {
      result_.notes.push_back(error);
      return End(CardOutcome::NotReached);
    }
    reader_ = std::make_unique<ConfigReader>(job_.network_);
    reader_->Start(*access, [this](std::optional<DeviceConfig> read, CardResult failure) {
      if (stage_ != Stage::Before) return;
      if (!read && failure.sharedAddress) {
        result_ = SharedAddressResult(card_.address);
        return End(CardOutcome::NotReached);
      }
      if (!read) {
        // A refusal is the card's answer to the account (an "Error" 2 stops
        // the run); any other failure leaves the card not reached.
        const std::string word = OutcomeWord(failure.outcome);
        if (failure.outcome != CardOutcome::Refused) {
          // word was taken before this line, so the note put in front still names the original
          // failure after the outcome has become NotReached.
          failure.outcome = CardOutcome::NotReached;
          failure.notes.insert(failure.notes.begin(),
                               word + ": its configuration could not be read, so it is not told to fetch the file");
        }
        result_ = std::move(failure);
        return End(result_.outcome);
      }
      if (const auto error = KeepBackup(job_.work_.backups, FormatIPv4(card_.address), *read, result_)) {
        result_.notes.push_back("its configuration could not be backed up, so it is not told to fetch the file: " +
                                *error);
        return End(CardOutcome::NotReached);
      }
      Command();
    });
  }

  void Command() {
    // A Stop before the command has already ended the turn, so this End does nothing more; the
    // return is what keeps the command from being sent.
    if (stopping_) return End(CardOutcome::NotReached);
    // What the batch dialogs keep of what is typed.
    const std::string password = PasswordOf(card_, job_.work_.password, job_.work_.ownPassword);
    const CardCredentials credentials{card_.account.substr(0, kMaxAccount), password.substr(0, kMaxPassword)};
    // Set before the engine is called, so that an event raised during the call finds the right
    // stage and its own change of stage is not overwritten afterwards.
    stage_ = Stage::Commanded;
    job_.Command(*this, TransferCard{ip_, FormatIPv4(card_.address), credentials});
  }

  void Refused(char code, const std::string& text) {
    result_.code = code;
    result_.codeText = text;
    End(CardOutcome::Refused);
  }

  // The whole file went out; with a verification, the card is watched.
  void Fetched(CardOutcome outcome) {
    if (!job_.work_.verifySeconds) return End(outcome);
    if (job_.work_.image.version.empty()) {
      result_.notes.push_back("the image's version cannot be read, so the card's cannot be compared: not watched");
      return End(outcome);
    }
    // A cut does not wait for a restart: the file went out whole, but the version stays unproven.
    if (cutting_) return End(CardOutcome::FetchedNotVerified);
    stage_ = Stage::Watching;
    IEventLoop& loop = job_.network_.loop;
    // Only answers to questions sent from now on count: the card's
    // answer to an earlier question tells nothing of its restart.
    deadline_ = loop.StartTimer(*job_.work_.verifySeconds * 1000, [this] {
      // answeredOld_ follows the last question that counted. A card that answered with another
      // version and then fell silent is therefore NotBack, not BackUnchanged.
      End(answeredOld_ ? CardOutcome::BackUnchanged : CardOutcome::NotBack);
    });
    Ask();
  }

  void Ask() {
    if (stage_ != Stage::Watching) return;
    const std::int64_t asked = job_.network_.loop.NowMs();
    job_.questions_.Ask(ip_, kWatchAskTicks, [this, asked, alive = alive_](const std::optional<CardIdentity>& id) {
      // alive is tested first because the turn may be destroyed while the question is out, and
      // stage_ could then no longer be read.
      if (!*alive || stage_ != Stage::Watching) return;
      // An answer may be owed to a question asked before the command (one
      // whose wait ran out): with the version the card told then, it tells
      // nothing of the restart.
      if (id && owed_ > 0 && (!told_ || id->version == told_->version)) {
        // Each such answer uses up one owed question. With owed_ at 1 and 2.05 told before, the
        // first 2.05 is passed over and the second is judged; an answer with a different version
        // is judged at once.
        --owed_;
      } else {
        if (id && CompareVersions(id->version, job_.work_.image.version) == VersionOrder::Same) {
          result_.identity = id;
          return End(CardOutcome::Verified);
        }
        // The card's state as last seen decides when the wait runs out.
        answeredOld_ = id.has_value();
        if (id) result_.identity = id;
      }
      // Questions are spaced from when they were asked, not from when they were answered. Asked at
      // 10000 ms and answered at 10400, the next goes out 2600 ms later, at 13000; one that used
      // up its 3000 ms is followed at once.
      const std::int64_t wait = std::max<std::int64_t>(0, asked + kWatchAskTicks * 1000 - job_.network_.loop.NowMs());
      if (wait == 0) return Ask();
      StopTimer(pause_);
      pause_ = job_.network_.loop.StartTimer(int(wait), [this] {
        // A timer keeps firing until it is stopped, as the engine's tick in Begin does, so a pause
        // meant to run once stops itself first.
        StopTimer(pause_);
        Ask();
      });
    });
  }

  // Handle 0 means no timer, so stopping twice or before any start does nothing.
  void StopTimer(IEventLoop::Handle& h) {
    if (h) job_.network_.loop.StopTimer(h);
    h = 0;
  }
  void StopTimers() {
    StopTimer(deadline_);
    StopTimer(pause_);
  }

  // The first outcome wins and ended_ is called once. The stage changes first, so calls that come
  // back in while the reader is abandoned find the turn over; ended_ comes last, since result_ is
  // moved away there.
  void End(CardOutcome outcome) {
    if (stage_ == Stage::Over) return;
    stage_ = Stage::Over;
    StopTimers();
    if (reader_) reader_->Abandon();
    result_.outcome = outcome;
    ended_(std::move(result_));
  }

  TransferJob& job_;
  FleetCard card_;
  std::uint32_t ip_;
  IFleetJob::Ended ended_;
  CardResult result_;
  Stage stage_ = Stage::Before;
  bool stopping_ = false, cutting_ = false, answeredOld_ = false;
  std::optional<CardIdentity> told_;  // the answer before the command
  int owed_ = 0;                      // questions before the command whose answers may yet come
  std::unique_ptr<ConfigReader> reader_;
  IEventLoop::Handle deadline_ = 0, pause_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

TransferJob::TransferJob(FleetNetwork& network, TransferWork work)
    : network_(network),
      work_(std::move(work)),
      questions_(network.exchanges, network.endpoint),
      queue_(std::make_unique<Queue>(network)) {
  questions_.ListenForSharers(network.sharerListenMs);
}

// The timer and the traffic hook go first, so neither can reach the engine while it is torn down.
// Resetting it here, and not with the members, keeps commanded_ alive until the engine is gone.
TransferJob::~TransferJob() {
  Finish();
  engine_.reset();  // revokes what it authorised
}

// Called for the run or by the first Command, whichever comes first; an existing engine makes it
// return at once.
void TransferJob::Begin() {
  if (engine_) return;
  if (network_.tftp && work_.bytes) network_.tftp->Pin(work_.path, work_.bytes);
  TransferPolicy policy;
  policy.parallel = kTftpMaxSessions;  // the scheduler decides how many run
  policy.waitMs = work_.waitMs;
  policy.okGraceMs = work_.okGraceMs;
  policy.fillAtOnce = false;           // a card is commanded when its turn comes to it
  policy.tellsUnconfirmed = true;      // a lossy link may take the final acknowledgement
  policy.unsentEnds = true;            // a card behind no route is told so at once
  policy.resend = network_.resend;     // a command lost on the way is told again
  const bool firmware = work_.firmware;
  const std::string name = work_.name;
  // The cast keeps the bit pattern: a checksum of -1 goes into the command as 4294967295.
  const std::uint32_t crc = std::uint32_t(work_.checksum);
  engine_ = std::make_unique<TransferEngine>(
      *queue_, *queue_, work_.path, work_.name,
      [firmware, name, crc](const CardCredentials& c) {
        return firmware ? FirmwareUpgradeCommand(c, name, crc) : ConfigUploadCommand(c, name);
      },
      policy);
  engine_->onEvent = [this](std::size_t i, const TransferEvent& e) { OnEvent(i, e); };
  network_.traffic.Add(*engine_, [this] { return network_.loop.NowMs(); });
  timer_ = network_.loop.StartTimer(kEngineTickMs, [this] {
    if (engine_) engine_->OnTick(network_.loop.NowMs());
  });
}

// The engine itself stays until the destructor, so turns can still read its cards.
void TransferJob::Finish() {
  if (timer_) network_.loop.StopTimer(timer_);
  timer_ = 0;
  if (engine_) network_.traffic.Remove(*engine_);
}

void TransferJob::Command(CardTurn& turn, const TransferCard& card) {
  if (!engine_) Begin();
  queue_->Push(card);
  // The card about to be commanded gets the next index: with 3 cards in the engine it is 3, and
  // commanded_ grows to 4. The turn is entered before CommandNext so that an event raised inside
  // that call finds it.
  const std::size_t index = engine_->Cards().size();
  if (commanded_.size() <= index) commanded_.resize(index + 1, nullptr);
  commanded_[index] = &turn;
  if (engine_->CommandNext(network_.loop.NowMs())) return;
  // The engine did not take the card. Left in the queue, it would be handed out in place of the
  // next turn's card, under that turn's index.
  queue_->Clear();
  commanded_[index] = nullptr;
  turn.NotCommanded();
}

void TransferJob::OnEvent(std::size_t i, const TransferEvent& e) {
  // Events for a turn already destroyed find a null entry and are dropped.
  if (i < commanded_.size() && commanded_[i]) commanded_[i]->OnEvent(i, e);
}

// The engine commands no more cards than the server serves at once.
int TransferJob::MostAtOnce() const { return kTftpMaxSessions; }

IFleetJob::Activity TransferJob::Now() const {
  Activity a;
  for (const CardTurn* t : turns_) {
    // Each test yields 0 or 1, and a turn has one stage, so it is counted at most once.
    a.fetching += t->FetchingNow();
    a.waiting += t->Waiting();
    a.watching += t->Watching();
  }
  return a;
}

std::unique_ptr<ICardTurn> TransferJob::Turn(std::size_t, const FleetCard& card, Ended ended) {
  return std::make_unique<CardTurn>(*this, card, std::move(ended));
}

bool TakeFile(TransferWork& work) {
  RawFile file;
  if (!file.Open(work.path) || !TftpCanServe(file.Size())) return false;
  auto bytes = std::make_shared<std::string>(std::size_t(file.Size()), '\0');
  // A read may return less than asked: 10 bytes may come as 4 and then 6. No progress before the
  // end means failure, and work is still unchanged then.
  for (std::int64_t done = 0; done < file.Size();) {
    const std::int64_t n = file.ReadAt(done, bytes->data() + done, std::size_t(file.Size() - done));
    if (n <= 0) return false;
    done += n;
  }
  work.checksum = std::int32_t(Crc32(bytes->data(), bytes->size()));
  if (work.firmware) {
    const FirmwareImageInfo info =
        ReadFirmwareImageInfo(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    // Either field may come back empty; Readable is then false and the turns command their cards
    // without matching them.
    work.image = {info.product, info.version};
  }
  work.bytes = std::move(bytes);
  return true;
}

}  // namespace corvane
