// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/CardIdentity.h"

#include <algorithm>
#include <cctype>

namespace corvane {

// Reads Discover replies and asks single cards who they are. Ask opens an exchange that waits for
// the reply, then queues the question; Flush sends the queue in order until the socket would
// block, and a callback from the endpoint resumes it. The answer or the silence reaches the asker
// through the exchange, by way of Listen when other cards on the same address are to be counted.
std::optional<CardIdentity> ReadDiscoverReply(ReplyCommand command, FieldReader& f, std::string* address) {
  std::string_view ip, mac, version, model, host;
  if (command != ReplyCommand::Discover || !f.Next(ip) || !f.Next(mac) || !f.Next(version) || !f.Next(model))
    return std::nullopt;
  // The host name is optional, so a reply that ends before it still counts.
  f.Next(host);
  if (address) *address = std::string(ip);
  return CardIdentity{std::string(version), std::string(model), std::string(mac), std::string(host)};
}

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast keeps bytes above 127 from reaching tolower as negative numbers, which it does not
  // accept.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool SameMac(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

IdentityQuestions::~IdentityQuestions() {
  *alive_ = false;
  // Their handlers hold a pointer to this object, so none may stay open after it.
  for (const Exchanges::Id id : open_) exchanges_.Close(id);
}

void IdentityQuestions::Track(Exchanges::Id id) {
  // Finished exchanges are dropped here, which keeps the list from growing with each question.
  std::erase_if(open_, [this](Exchanges::Id i) { return !exchanges_.IsOpen(i); });
  open_.push_back(id);
}

void IdentityQuestions::Ask(std::uint32_t card, int ticks, Answered answered, Unsent unsent, std::string mac) {
  const bool broadcast = endpoint_.Broadcasts(FormatIPv4(FromHostOrder(card)));
  const bool listen = broadcast && mac.empty() && listen_ > 0;
  const auto id = exchanges_.Open(
      {card}, {ReplyCommand::Discover}, ticks,
      [this, answered, mac, listen, card](ReplyCommand command, FieldReader& f, std::uint32_t) {
        const auto id = ReadDiscoverReply(command, f);
        if (!id || (!mac.empty() && !SameMac(id->mac, mac))) return false;
        if (listen) Listen(card, *id, answered);
        else answered(*id);
        return true;
      },
      [answered] { answered(std::nullopt); },
      [this, card, broadcast] {
        // As the question went: to the card, or by the limited broadcast; one
        // the socket cannot take now is not waited for.
        const std::string host = FormatIPv4(FromHostOrder(card));
        endpoint_.SendToHost(request_, broadcast ? nullptr : &host);
      });
  Track(id);
  queue_.push_back({card, id, std::move(unsent), broadcast});
  Flush();
}

void IdentityQuestions::Listen(std::uint32_t card, CardIdentity first, Answered answered) {
  auto heard = std::make_shared<std::set<std::string>>();
  heard->insert(Lower(first.mac));
  Track(exchanges_.OpenUntil(
      {card}, {ReplyCommand::Discover}, exchanges_.Now() + listen_,
      [heard](ReplyCommand command, FieldReader& f, std::uint32_t) {
        if (const auto id = ReadDiscoverReply(command, f)) heard->insert(Lower(id->mac));
        return false;  // listened to until the time is over
      },
      [first, heard, answered]() mutable {
        // The first card is in the set too: three different MACs mean two others, and a repeated
        // reply adds nothing.
        first.others = int(heard->size()) - 1;
        answered(first);
      }));
}

void IdentityQuestions::Flush() {
  while (!queue_.empty()) {
    const Question& next = queue_.front();
    // A broadcast that left within the tick reaches this card as well.
    const bool served = next.broadcast && lastBroadcast_ && exchanges_.Now() - *lastBroadcast_ < exchanges_.UnitsPerTick();
    SendResult s{0};
    if (!served) {
      const std::string host = FormatIPv4(FromHostOrder(next.card));
      s = endpoint_.SendToHost(request_, next.broadcast ? nullptr : &host);
    }
    if (s.wouldBlock) {
      // The question stays at the front of the queue, and one pending callback is enough for all
      // that wait.
      if (!waitingWritable_) {
        waitingWritable_ = true;
        endpoint_.WhenWritable([this, alive = alive_] {
          if (!*alive) return;
          waitingWritable_ = false;
          Flush();
        });
      }
      return;
    }
    // A question served by an earlier broadcast does not renew the time, which counts from the one
    // that really left.
    if (next.broadcast && !served && s.Failure() == SendError::None) lastBroadcast_ = exchanges_.Now();
    // Taken out before the callback below, which may call Ask and so change the queue.
    Question q = std::move(queue_.front());
    queue_.pop_front();
    // Sent, or not: a card that cannot be reached stays silent, unless the
    // asker wants to hear why at once.
    if (q.unsent && Unreachable(s.Failure()) && exchanges_.IsOpen(q.exchange)) {
      // Closed first, so that the asker does not also get the silence as an answer.
      exchanges_.Close(q.exchange);
      // The callback may destroy this object; the local copy keeps the flag readable afterwards.
      const auto alive = alive_;
      q.unsent(s.Failure());
      if (!*alive) return;
    }
  }
}

}  // namespace corvane
