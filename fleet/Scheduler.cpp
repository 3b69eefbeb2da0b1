// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/Scheduler.h"

#include <algorithm>

namespace corvane {

std::string FleetStopText(FleetStop stop) {
  switch (stop) {
    case FleetStop::CanaryFailed: return "a card of the first ones (--first) failed";
    case FleetStop::TooManyFailures: return "--max-failures was reached";
    case FleetStop::AccountRefused:
      return "a card refused the batch password or its account (Error 2): the other cards would be asked with the "
             "same";
    case FleetStop::Stalled: return "a card's fetch stalled (one card after the other, a batch goes no further)";
    case FleetStop::Asked: return "it was asked to stop";
    case FleetStop::None: break;
  }
  return {};
}

std::string FleetStopPlainText(FleetStop stop) {
  switch (stop) {
    case FleetStop::CanaryFailed: return "a card of the first ones failed";
    case FleetStop::TooManyFailures: return "too many cards failed";
    case FleetStop::AccountRefused:
      return "a card refused the account or the password (Error 2): the other cards would have been asked with the "
             "same";
    case FleetStop::Stalled: return "a card's fetch stalled";
    case FleetStop::Asked: return "Stop was pressed";
    case FleetStop::None: break;
  }
  return {};
}

FleetScheduler::FleetScheduler(IEventLoop& loop, std::size_t cards, FleetRules rules, Begin begin)
    : loop_(loop),
      count_(cards),
      rules_(rules),
      begin_(std::move(begin)),
      began_(cards, false),
      canaryCard_(cards, false),
      ended_(cards, false) {
  rules_.parallel = std::max(1, rules_.parallel);
  rules_.canary = std::max(0, rules_.canary);
}

FleetScheduler::~FleetScheduler() { *alive_ = false; }

bool FleetScheduler::Over() const { return running_ == 0 && (next_ >= count_ || stop_ != FleetStop::None); }

void FleetScheduler::Start() { Fill(); }

void FleetScheduler::StopNew(FleetStop why) {
  if (stop_ == FleetStop::None && why != FleetStop::None) stop_ = why;
  PostFill();  // tells the end when nothing runs
}

void FleetScheduler::Fill() {
  while (stop_ == FleetStop::None && next_ < count_) {
    int room = rules_.parallel;
    const bool canary = canaryOk_ < rules_.canary;
    // During the canary no more cards run than are still needed for it.
    if (canary) room = std::min(room, rules_.canary - canaryOk_);
    if (running_ >= room) break;
    const std::size_t i = next_++;
    began_[i] = true;
    canaryCard_[i] = canary;
    ++running_;
    begin_(i);  // may end the card at once; its end posts the next fill
  }
  if (Over() && !overTold_) {
    overTold_ = true;
    if (onOver) onOver();
  }
}

void FleetScheduler::PostFill() {
  if (fillPosted_) return;
  fillPosted_ = true;
  loop_.Post([this, alive = alive_] {
    if (!*alive) return;
    fillPosted_ = false;
    Fill();
  });
}

void FleetScheduler::Ended(std::size_t index, OutcomeClass kind) {
  if (index >= count_ || !began_[index] || ended_[index]) return;
  ended_[index] = true;
  --running_;
  if (kind == OutcomeClass::Success) {
    if (canaryCard_[index]) ++canaryOk_;
  } else if (kind == OutcomeClass::Failure) {
    ++failures_;
    if (canaryCard_[index]) StopNew(FleetStop::CanaryFailed);
    if (rules_.maxFailures > 0 && failures_ >= rules_.maxFailures) StopNew(FleetStop::TooManyFailures);
  }
  PostFill();
}

}  // namespace corvane
