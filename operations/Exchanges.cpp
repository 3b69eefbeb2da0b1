// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/Exchanges.h"

#include <algorithm>
#include <limits>

namespace corvane {

bool Exchanges::Exchange::Takes(ReplyCommand command, std::uint32_t sender) const {
  const bool expected = std::find(commands.begin(), commands.end(), command) != commands.end();
  if (anyone) return command != ReplyCommand::Error && expected;
  if (std::find(peers.begin(), peers.end(), sender) == peers.end()) return false;
  return command == ReplyCommand::Error || expected;
}

Exchanges::Id Exchanges::Open(std::vector<std::uint32_t> peers, std::vector<ReplyCommand> commands, int ticks,
                              OnReply onReply, OnExpired onExpired, Resend resend) {
  return OpenUntil(std::move(peers), std::move(commands), now_() + std::int64_t(ticks) * unitsPerTick_,
                   std::move(onReply), std::move(onExpired), std::move(resend));
}

Exchanges::Id Exchanges::OpenUntil(std::vector<std::uint32_t> peers, std::vector<ReplyCommand> commands,
                                   std::int64_t deadline, OnReply onReply, OnExpired onExpired, Resend resend) {
  const Id id = next_++;
  const std::int64_t now = now_();
  Exchange e{std::move(peers), std::move(commands), deadline, std::move(onReply), std::move(onExpired),
             std::move(resend)};
  if (e.resend && resend_.Resends()) e.nextResend = now + resend_.Wait(0);
  open_.emplace(id, std::move(e));
  return id;
}

Exchanges::Id Exchanges::OpenFromAnyone(std::vector<ReplyCommand> commands, std::int64_t deadline, OnReply onReply,
                                        OnExpired onExpired) {
  const Id id = next_++;
  Exchange e{{}, std::move(commands), deadline, std::move(onReply), std::move(onExpired), {}};
  e.anyone = true;
  open_.emplace(id, std::move(e));
  return id;
}

void Exchanges::Close(Id id) { open_.erase(id); }

void Exchanges::CloseAll() { open_.clear(); }

bool Exchanges::Expects(std::uint32_t sender) const {
  for (const auto& [id, e] : open_)
    if (std::find(e.peers.begin(), e.peers.end(), sender) != e.peers.end()) return true;
  return false;
}

bool Exchanges::Deliver(ReplyCommand command, std::string_view fields, std::uint32_t sender) {
  std::vector<Id> takers;
  for (const auto& [id, e] : open_)
    if (e.Takes(command, sender)) takers.push_back(id);
  for (const Id id : takers) open_.at(id).nextResend = 0;  // the card heard the request
  for (const Id id : takers) {
    const auto it = open_.find(id);
    if (it == open_.end()) continue;  // closed by an earlier handler
    const OnReply handler = it->second.onReply;  // the handler may close its own exchange
    FieldReader reader(fields);
    if (handler(command, reader, sender)) Close(id);
  }
  return !takers.empty();
}

// The largest value stands in for the time, so no deadline lies after it.
void Exchanges::ExpireAll() { EndAll(std::numeric_limits<std::int64_t>::max()); }

void Exchanges::Expire() {
  const std::int64_t now = now_();
  ResendDue(now);
  EndAll(now);
}

void Exchanges::ResendDue(std::int64_t now) {
  std::vector<Id> due;
  for (const auto& [id, e] : open_)
    if (e.nextResend > 0 && now >= e.nextResend) due.push_back(id);
  for (const Id id : due) {
    const auto it = open_.find(id);
    if (it == open_.end()) continue;
    Exchange& e = it->second;
    // None after the wait has ended: the exchange expires instead.
    if (now >= e.deadline) {
      e.nextResend = 0;
      continue;
    }
    ++e.resends;
    ++resent_;
    e.nextResend = now + resend_.Wait(e.resends);
    const Resend resend = e.resend;  // sending may close the exchange
    resend();
  }
}

void Exchanges::EndAll(std::int64_t now) {
  std::vector<Id> over;
  for (const auto& [id, e] : open_)
    if (now >= e.deadline) over.push_back(id);
  for (const Id id : over) {
    const auto it = open_.find(id);
    if (it == open_.end()) continue;
    const OnExpired expired = std::move(it->second.onExpired);
    // Erased before the call, so the callback finds its exchange closed and may open another.
    open_.erase(it);
    if (expired) expired();
  }
}

std::int64_t Exchanges::NextDeadline() const {
  std::int64_t next = std::numeric_limits<std::int64_t>::max();
  for (const auto& [id, e] : open_) {
    next = std::min(next, e.deadline);
    if (e.nextResend > 0) next = std::min(next, e.nextResend);
  }
  return next;
}

}  // namespace corvane
