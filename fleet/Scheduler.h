// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one scheduler of every fleet job: which card's turn begins when.
//
// Cards begin in their order, up to `parallel` at once. A canary of the
// first `canary` cards: until that many cards have succeeded, no more cards
// run than are still needed for it, so a canary card's whole turn (its
// verification too) ends before any other card begins; a canary card that
// is skipped, or not reached (its values were not for it), does not count,
// and the next card takes its place. When a canary card fails, no other
// card begins. A failure limit counts every failure (a card silent to the
// first question too; neither a skip nor a card not reached); when it is
// reached, no other card begins. A stop (the user's, or a rule of the job)
// begins no other card either; the turns under way end on their own.
//
// A card's end is handed in as it happens; the next card begins from the
// loop, never inside the ending card's handler.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fleet/Outcome.h"
#include "platform/EventLoop.h"

namespace corvane {

struct FleetRules {
  int parallel = 1;     // turns at once
  int canary = 0;       // the first cards that must all succeed before the others (--first)
  int maxFailures = 0;  // no new card after this many failed; 0: no limit
};

// Why no new card began although some were left.
enum class FleetStop { None, CanaryFailed, TooManyFailures, AccountRefused, Stalled, Asked };
// "a card of the first ones (--first) failed", ...; empty for None.
std::string FleetStopText(FleetStop stop);
// The same without the command line's options, as the window says it: "a
// card of the first ones failed", ..., "Stop was pressed".
std::string FleetStopPlainText(FleetStop stop);

class FleetScheduler {
 public:
  using Begin = std::function<void(std::size_t index)>;

  FleetScheduler(IEventLoop& loop, std::size_t cards, FleetRules rules, Begin begin);
  ~FleetScheduler();

  // Begins the first cards.
  void Start();
  // Card `index`, begun, ended so.
  void Ended(std::size_t index, OutcomeClass kind);
  // No card begins from now on; the first reason given is kept.
  void StopNew(FleetStop why);

  bool Began(std::size_t index) const { return began_[index]; }
  int Running() const { return running_; }
  // Nothing runs and nothing more will begin.
  bool Over() const;
  FleetStop Stopped() const { return stop_; }
  // Told once, from the loop, when the run is over.
  std::function<void()> onOver;

 private:
  void Fill();
  void PostFill();

  IEventLoop& loop_;
  std::size_t count_;
  FleetRules rules_;
  Begin begin_;
  std::vector<bool> began_, canaryCard_, ended_;
  std::size_t next_ = 0;
  int running_ = 0, failures_ = 0, canaryOk_ = 0;
  bool overTold_ = false, fillPosted_ = false;
  FleetStop stop_ = FleetStop::None;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane
