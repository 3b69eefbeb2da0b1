/*
 * Runs one file transfer over a list of cards with a bounded number in progress. Fill commands
 * cards in list order, the handlers move a slot from Commanded to Fetching, with or without
 * Answered between, and End closes its turn. cards_ and slots_ share one index, and next_ divides
 * the cards already commanded from those still queued. Whatever ends a card calls Fill afterwards,
 * so a freed place is taken at once unless stop_ is set or the canary holds it back.
 */
#include "operations/TransferScheduler.h"

#include <algorithm>

namespace corvane {

TransferScheduler::TransferScheduler(ISchedulerPort& port, SchedulerOptions options, std::vector<std::uint32_t> cards,
                                     std::string name, std::string command)
    : port_(port), options_(options), name_(std::move(name)), command_(std::move(command)) {
  // With a limit of zero or less Fill would command nothing, and Over would stay false while cards
  // are left.
  options_.parallel = std::max(1, options_.parallel);
  for (std::uint32_t ip : cards) cards_.push_back(Card{ip, Result::NotReached, 0});
  slots_.resize(cards_.size());
}

void TransferScheduler::Start(std::int64_t nowMs) { Fill(nowMs); }

// Queued and ended slots are skipped, so an address listed twice resolves to its running entry,
// the earlier one if both run.
std::ptrdiff_t TransferScheduler::IndexOf(std::uint32_t ip) const {
  for (std::size_t i = 0; i < cards_.size(); ++i)
    if (cards_[i].ip == ip && slots_[i].phase != Phase::Queued && slots_[i].phase != Phase::Ended)
      return std::ptrdiff_t(i);
  return -1;
}

bool TransferScheduler::Running(std::uint32_t ip) const { return IndexOf(ip) >= 0; }

int TransferScheduler::Active() const {
  int n = 0;
  for (std::size_t i = 0; i < next_; ++i) n += slots_[i].phase != Phase::Ended;
  return n;
}

int TransferScheduler::Fetching() const {
  int n = 0;
  for (std::size_t i = 0; i < next_; ++i) n += slots_[i].phase == Phase::Fetching;
  return n;
}

int TransferScheduler::Waiting() const { return Active() - Fetching(); }

bool TransferScheduler::Over() const {
  if (Active() > 0) return false;
  return next_ >= cards_.size() || stop_ != SchedulerStop::None;
}

void TransferScheduler::Fill(std::int64_t nowMs) {
  // With first = 3 and parallel = 5, three cards go out and the loop then returns at next_ == 3
  // until Active() is 0. A first beyond the list is clamped to its size, and the loop ends before
  // the check matters.
  const std::size_t canary = std::min<std::size_t>(std::size_t(std::max(0, options_.first)), cards_.size());
  while (stop_ == SchedulerStop::None && next_ < cards_.size() && Active() < options_.parallel) {
    // Past the canary only once every canary card has ended, all of them done.
    if (canary > 0 && next_ == canary) {
      if (Active() > 0) return;
      if (canaryFailed_) {
        stop_ = SchedulerStop::CanaryFailed;
        return;
      }
    }
    const std::size_t i = next_++;
    Slot& s = slots_[i];
    // The server must know what the card may fetch before the card asks.
    port_.Authorize(cards_[i].ip, name_);
    port_.Send(cards_[i].ip, command_);
    s.phase = Phase::Commanded;
    s.deadline = nowMs + options_.waitMs;
    if (onEvent) onEvent(i, TransferEvent{TransferEvent::Commanded, {}, 0});
  }
}

void TransferScheduler::End(std::size_t i, Result result, TransferEvent::Kind kind, char code) {
  slots_[i].phase = Phase::Ended;
  cards_[i].result = result;
  cards_[i].code = code;
  // Permission is withdrawn on success as well as on failure, before onEvent hears of the end.
  port_.Revoke(cards_[i].ip);
  if (result != Result::Done) {
    ++failures_;
    if (i < std::size_t(std::max(0, options_.first))) canaryFailed_ = true;
    // Only the first stop reason is kept here. With maxFailures = 2, the second failure sets it.
    if (options_.maxFailures > 0 && failures_ >= options_.maxFailures && stop_ == SchedulerStop::None)
      stop_ = SchedulerStop::TooManyFailures;
  }
  if (onEvent) onEvent(i, TransferEvent{kind, {}, code});
}

void TransferScheduler::OnTick(std::int64_t nowMs) {
  for (std::size_t i = 0; i < next_; ++i) {
    const Slot& s = slots_[i];
    // A fetching card has no deadline here; its turn ends through OnCompleted or OnAbandoned. All
    // expired waits end before Fill runs, so their failures count before a new card is commanded.
    if ((s.phase == Phase::Commanded || s.phase == Phase::Answered) && nowMs >= s.deadline)
      End(i, Result::NoResponse, TransferEvent::Unanswered);
  }
  Fill(nowMs);
}

void TransferScheduler::OnOk(std::uint32_t ip, std::int64_t) {
  const auto i = IndexOf(ip);
  if (i < 0 || slots_[i].phase != Phase::Commanded) return;
  slots_[i].phase = Phase::Answered;
  // The grace extends the old deadline, not the current time: commanded at 0 with waitMs 15000,
  // the card has until 17000. A repeated "OK" finds the phase already Answered and adds nothing.
  slots_[i].deadline += kFetchStartGraceMs;
}

void TransferScheduler::OnError(std::uint32_t ip, char code, std::int64_t nowMs) {
  const auto i = IndexOf(ip);
  // An error after the fetch began concerns no request of ours.
  if (i < 0 || slots_[i].phase == Phase::Fetching) return;
  End(std::size_t(i), Result::Refused, TransferEvent::Refused, code);
  // Set after End, so it replaces a TooManyFailures that End may just have stored, and before
  // Fill, which then commands nobody.
  if (code == '2') stop_ = SchedulerStop::AccountRefused;
  Fill(nowMs);
}

void TransferScheduler::OnAccepted(std::uint32_t ip, const std::string& name, std::int64_t) {
  const auto i = IndexOf(ip);
  if (i < 0 || name != name_ || slots_[i].phase == Phase::Fetching) return;
  slots_[i].phase = Phase::Fetching;
  if (onEvent) onEvent(std::size_t(i), TransferEvent{TransferEvent::Accepted, {}, 0});
}

void TransferScheduler::OnCompleted(std::uint32_t ip, std::int64_t nowMs) {
  const auto i = IndexOf(ip);
  if (i < 0 || slots_[i].phase != Phase::Fetching) return;
  End(std::size_t(i), Result::Done, TransferEvent::Completed);
  Fill(nowMs);
}

void TransferScheduler::OnAbandoned(std::uint32_t ip, std::int64_t nowMs) {
  const auto i = IndexOf(ip);
  if (i < 0 || slots_[i].phase != Phase::Fetching) return;
  End(std::size_t(i), Result::Interrupted, TransferEvent::Abandoned);
  Fill(nowMs);
}

}  // namespace corvane
