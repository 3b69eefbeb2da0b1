// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/IdentifyJob.h"

namespace corvane {

namespace {
// Seconds a card has to answer each of the two Discovers.
constexpr int kIdentityTicks = 1;
}  // namespace

// The second Discover is sent from inside the first one's callback, so the two waits never
// overlap. `questions` and `unanswered` are held by reference and pointer across both waits and
// must stay valid for as long as `alive` is true.
void AskIdentity(IdentityQuestions& questions, const FleetCard& card, std::shared_ptr<bool> alive,
                 std::function<void(const std::optional<CardIdentity>&, SendError)> done, int* unanswered) {
  const std::uint32_t ip = ToHostOrder(card.address);
  const std::string mac = card.mac;
  // Serves both Discovers: one that could not be sent is told as such, with no second try and no
  // count in `unanswered`.
  const auto unsent = [alive, done](SendError why) {
    if (*alive) done(std::nullopt, why);
  };
  const auto again = [&questions, ip, mac, alive, done, unsent, unanswered] {
    questions.Ask(
        ip, kIdentityTicks,
        [alive, done, unanswered](const std::optional<CardIdentity>& id) {
          if (!*alive) return;
          // Counted before `done` runs, so that `done` finds the full number: a counter that began
          // at 0 reads 2 after two silences.
          if (!id && unanswered) ++*unanswered;
          done(id, SendError::None);
        },
        unsent, mac);
  };
  questions.Ask(
      ip, kIdentityTicks,
      [alive, done, again, unanswered](const std::optional<CardIdentity>& id) {
        if (!*alive) return;
        if (id) return done(id, SendError::None);
        if (unanswered) ++*unanswered;
        again();
      },
      unsent, mac);
}

namespace {

class IdentifyTurn : public ICardTurn {
 public:
  IdentifyTurn(IdentityQuestions& questions, const FleetCard& card, IFleetJob::Ended ended)
      : questions_(questions), card_(card), ended_(std::move(ended)) {}
  ~IdentifyTurn() override { *alive_ = false; }
  void Start() override {
    AskIdentity(questions_, card_, alive_, [this](const std::optional<CardIdentity>& id, SendError unsent) {
      if (id && id->others > 0) return End(SharedAddressResult(card_.address));
      CardResult r;
      r.identity = id;
      // Silence leaves `unsent` at None, which UnsentOutcome turns into NoResponse.
      r.outcome = id ? CardOutcome::Answered : UnsentOutcome(unsent);
      End(std::move(r));
    });
  }
  // A question is no change: it is let be answered.
  void Stop() override {}
  void Cut() override { End(CardResult{}); }

 private:
  void End(CardResult r) {
    // The first end wins: an answer that comes after Cut finds the flag false, and `ended_` is not
    // called again.
    if (!*alive_) return;
    *alive_ = false;
    ended_(std::move(r));
  }
  IdentityQuestions& questions_;
  FleetCard card_;
  IFleetJob::Ended ended_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

IdentifyJob::IdentifyJob(FleetNetwork& network)
    : network_(network), questions_(network.exchanges, network.endpoint) {
  questions_.ListenForSharers(network.sharerListenMs);
}

IdentifyJob::~IdentifyJob() = default;

std::unique_ptr<ICardTurn> IdentifyJob::Turn(std::size_t, const FleetCard& card, Ended ended) {
  // The turn keeps a reference to `questions_`, so the job must outlive it.
  return std::make_unique<IdentifyTurn>(questions_, card, std::move(ended));
}

}  // namespace corvane
