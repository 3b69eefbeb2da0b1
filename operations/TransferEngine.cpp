// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/TransferEngine.h"

#include <algorithm>

namespace corvane {

TransferEngine::TransferEngine(ITransferPort& port, ITransferCards& cards, std::string path, std::string name,
                               Command command, TransferPolicy policy)
    : port_(port),
      source_(cards),
      path_(std::move(path)),
      name_(std::move(name)),
      command_(std::move(command)),
      policy_(policy) {
  // With no place at all, CommandOne would always return before asking the source, so exhausted_
  // would never be set and Over would stay false.
  policy_.parallel = std::max(1, policy_.parallel);
}

TransferEngine::~TransferEngine() {
  // Nothing this transfer authorised outlives it.
  for (std::size_t i = 0; i < cards_.size(); ++i)
    if (slots_[i].phase != Phase::Ended) port_.Revoke(cards_[i].card.ip);
}

void TransferEngine::Start(std::int64_t now) { Fill(now); }

// Ended turns are skipped, so late replies find nothing, and an address listed twice can match its
// later turn once the earlier one has ended.
std::ptrdiff_t TransferEngine::IndexOf(std::uint32_t ip) const {
  for (std::size_t i = 0; i < cards_.size(); ++i)
    if (cards_[i].card.ip == ip && slots_[i].phase != Phase::Ended) return std::ptrdiff_t(i);
  return -1;
}

bool TransferEngine::Running(std::uint32_t ip) const { return IndexOf(ip) >= 0; }

bool TransferEngine::Serves(std::uint32_t ip, std::string_view name) const { return name == name_ && Running(ip); }

int TransferEngine::Active() const {
  int n = 0;
  for (const Slot& s : slots_) n += s.phase != Phase::Ended;
  return n;
}

int TransferEngine::Fetching() const {
  int n = 0;
  for (const Slot& s : slots_) n += s.phase == Phase::Fetching;
  return n;
}

int TransferEngine::Waiting() const { return Active() - Fetching(); }

bool TransferEngine::Over() const {
  if (Active() > 0) return false;
  // The source counts as exhausted only after a Next() came back empty, so the end of the last
  // card is not enough: one more CommandOne must run first.
  return exhausted_ || released_ || stop_ != TransferStop::None;
}

void TransferEngine::Tell(std::size_t i, TransferEvent::Kind kind, const std::string& code) {
  if (onEvent)
    onEvent(i, TransferEvent{kind, cards_[i].card.label, code.empty() ? '\0' : code[0], cards_[i].unsent, code,
                             cards_[i].answered, cards_[i].block});
}

bool TransferEngine::CommandOne(std::int64_t now) {
  if (released_ || stop_ != TransferStop::None || exhausted_ || Active() >= policy_.parallel) return false;
  // Past the canary only once every canary card has ended, all of them done.
  const std::size_t canary = std::size_t(std::max(0, policy_.first));
  if (canary > 0 && cards_.size() == canary) {
    if (Active() > 0) return false;
    if (canaryFailed_) {
      stop_ = TransferStop::CanaryFailed;
      return false;
    }
  }
  auto next = source_.Next();
  if (!next) {
    exhausted_ = true;
    return false;
  }
  const std::size_t i = cards_.size();
  cards_.push_back(Card{std::move(*next)});
  slots_.push_back(Slot{Phase::Commanded, policy_.waitMs > 0 ? now + policy_.waitMs : 0, {}, {}, 0});
  const TransferCard& card = cards_[i].card;
  // The server must know what the card may fetch before the card asks.
  port_.Authorize(card.ip, name_);
  const std::string command = command_(card.credentials);
  if (!command.empty() && policy_.resend.Resends()) {
    slots_[i].command = command;
    slots_[i].nextResend = now + policy_.resend.Wait(0);
  }
  // A card that was not reached is handled as one that did not answer.
  const SendError sent = command.empty() ? SendError::None : port_.Send(card, command);
  Tell(i, TransferEvent::Commanded);
  // No answer can come from a card the system has no route to.
  if (policy_.unsentEnds && Unreachable(sent)) {
    cards_[i].unsent = sent;
    End(i, Result::Unsent, TransferEvent::Unsent);
  }
  return true;
}

bool TransferEngine::CommandNext(std::int64_t now) { return CommandOne(now); }

void TransferEngine::Fill(std::int64_t now) {
  while (CommandOne(now)) {
  }
}

void TransferEngine::End(std::size_t i, Result result, TransferEvent::Kind kind, std::string code) {
  slots_[i].phase = Phase::Ended;
  cards_[i].result = result;
  cards_[i].code = code.empty() ? '\0' : code[0];
  cards_[i].codeText = code;
  port_.Revoke(cards_[i].card.ip);
  if (result != Result::Done) {
    ++failures_;
    if (i < std::size_t(std::max(0, policy_.first))) canaryFailed_ = true;
    if (policy_.maxFailures > 0 && failures_ >= policy_.maxFailures && stop_ == TransferStop::None)
      stop_ = TransferStop::TooManyFailures;
  }
  Tell(i, kind, code);
}

void TransferEngine::ResendDue(std::int64_t now) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (s.nextResend == 0 || now < s.nextResend) continue;
    // Only to a card that has said nothing and fetched nothing, within its wait.
    if (s.phase != Phase::Commanded || !s.error.empty() || (s.deadline > 0 && now >= s.deadline)) {
      s.nextResend = 0;
      continue;
    }
    ++cards_[i].resends;
    s.nextResend = now + policy_.resend.Wait(cards_[i].resends);
    port_.Send(cards_[i].card, s.command);
  }
}

void TransferEngine::OnTick(std::int64_t now) {
  ResendDue(now);
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    if ((s.phase == Phase::Commanded || s.phase == Phase::Answered) && s.deadline > 0 && now >= s.deadline)
      End(i, slots_[i].error.empty() ? Result::NoResponse : Result::Refused, TransferEvent::Unanswered, s.error);
  }
  if (policy_.fillAtOnce) Fill(now);
}

void TransferEngine::EndWait(std::int64_t) {
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].phase == Phase::Commanded)
      End(i, slots_[i].error.empty() ? Result::NoResponse : Result::Refused, TransferEvent::Unanswered, slots_[i].error);
}

// Bypasses End on purpose: these cards count as no failure and keep the result NotReached.
void TransferEngine::Release() {
  released_ = true;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].phase != Phase::Commanded && slots_[i].phase != Phase::Answered) continue;
    slots_[i].phase = Phase::Ended;
    port_.Revoke(cards_[i].card.ip);
    Tell(i, TransferEvent::Released);
  }
}

void TransferEngine::StopCommanding() {
  if (stop_ == TransferStop::None) stop_ = TransferStop::Asked;
}

void TransferEngine::Cut() {
  // Set first, so the failures counted below cannot replace the reason.
  StopCommanding();
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].phase != Phase::Ended) End(i, Result::Interrupted, TransferEvent::Abandoned);
}

void TransferEngine::CutCard(std::uint32_t ip) {
  const auto i = IndexOf(ip);
  if (i >= 0) End(std::size_t(i), Result::Interrupted, TransferEvent::Abandoned);
}

void TransferEngine::OnOk(std::uint32_t ip, std::int64_t now) {
  const auto i = IndexOf(ip);
  if (i < 0 || slots_[std::size_t(i)].phase != Phase::Commanded) return;
  Slot& s = slots_[std::size_t(i)];
  s.phase = Phase::Answered;
  cards_[std::size_t(i)].answered = true;
  s.deadline = policy_.okGraceMs < 0 ? 0 : std::max(s.deadline, now) + policy_.okGraceMs;
}

void TransferEngine::OnError(std::uint32_t ip, std::string_view code, std::int64_t now) {
  const auto i = IndexOf(ip);
  // An error after the fetch began concerns no request of ours.
  if (i < 0 || slots_[std::size_t(i)].phase == Phase::Fetching) return;
  const char first = code.empty() ? '\0' : code[0];
  if (policy_.anyErrorEnds || first == '2') {
    End(std::size_t(i), Result::Refused, TransferEvent::Refused, std::string(code));
    if (first == '2') stop_ = TransferStop::AccountRefused;
    if (policy_.fillAtOnce) Fill(now);
  } else if (first) {
    slots_[std::size_t(i)].error = std::string(code);  // the wait goes on; a time-out then ends it refused
  }
}

void TransferEngine::OnAccepted(std::uint32_t ip, const std::string& name, std::int64_t) {
  const auto i = IndexOf(ip);
  // A card still in Commanded is taken too, so a fetch needs no earlier "OK".
  if (i < 0 || name != name_ || slots_[std::size_t(i)].phase == Phase::Fetching) return;
  slots_[std::size_t(i)].phase = Phase::Fetching;
  Tell(std::size_t(i), TransferEvent::Accepted);
}

void TransferEngine::OnProgress(std::uint32_t ip, int block) {
  const auto i = IndexOf(ip);
  // The server reports the block it sends next: the one before is acknowledged.
  if (i >= 0 && slots_[std::size_t(i)].phase == Phase::Fetching) cards_[std::size_t(i)].block = std::max(0, block - 1);
}

void TransferEngine::OnCompleted(std::uint32_t ip, std::int64_t now) {
  const auto i = IndexOf(ip);
  if (i < 0 || slots_[std::size_t(i)].phase != Phase::Fetching) return;
  End(std::size_t(i), Result::Done, TransferEvent::Completed);
  if (policy_.fillAtOnce) Fill(now);
}

void TransferEngine::OnNameRefused(std::uint32_t ip, const std::string& name, std::int64_t now) {
  const auto i = IndexOf(ip);
  // A refusal of the commanded name itself does not end the turn; the wait goes on.
  if (i < 0 || name == name_ || slots_[std::size_t(i)].phase == Phase::Fetching) return;
  End(std::size_t(i), Result::OtherName, TransferEvent::OtherName);
  if (policy_.fillAtOnce) Fill(now);
}

void TransferEngine::OnAbandoned(std::uint32_t ip, std::int64_t now, bool unconfirmed) {
  const auto i = IndexOf(ip);
  if (i < 0 || slots_[std::size_t(i)].phase != Phase::Fetching) return;
  // Counts as a failure through End, but does not stop new cards by itself as an interruption can.
  // Without this policy it is handled as an interruption.
  if (unconfirmed && policy_.tellsUnconfirmed) {
    End(std::size_t(i), Result::Unconfirmed, TransferEvent::Unconfirmed);
    if (policy_.fillAtOnce) Fill(now);
    return;
  }
  // Must precede End and Fill, or Fill could command another card.
  if (policy_.interruptionStops && stop_ == TransferStop::None) stop_ = TransferStop::Interrupted;
  End(std::size_t(i), Result::Interrupted, TransferEvent::Abandoned);
  if (policy_.fillAtOnce) Fill(now);
}

}  // namespace corvane
