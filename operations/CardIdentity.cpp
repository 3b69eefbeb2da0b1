// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/CardIdentity.h"

namespace corvane {

IdentityQuestions::~IdentityQuestions() {
  *alive_ = false;
  for (const Exchanges::Id id : open_) exchanges_.Close(id);
}

void IdentityQuestions::Ask(std::uint32_t card, int ticks, Answered answered, Unsent unsent) {
  const auto id = exchanges_.Open(
      {card}, {ReplyCommand::Discover}, ticks,
      [answered](ReplyCommand command, FieldReader& f, std::uint32_t) {
        std::string_view ip, mac, version, model, host;
        if (command != ReplyCommand::Discover || !f.Next(ip) || !f.Next(mac) || !f.Next(version) || !f.Next(model))
          return false;
        f.Next(host);
        answered(CardIdentity{std::string(version), std::string(model), std::string(mac), std::string(host)});
        return true;
      },
      [answered] { answered(std::nullopt); },
      [this, card] {
        // Straight to the card; one the socket cannot take now is not waited for.
        const std::string host = FormatIPv4(FromHostOrder(card));
        endpoint_.SendToHost(request_, &host);
      });
  std::erase_if(open_, [this](Exchanges::Id i) { return !exchanges_.IsOpen(i); });
  open_.push_back(id);
  queue_.push_back({card, id, std::move(unsent)});
  Flush();
}

void IdentityQuestions::Flush() {
  while (!queue_.empty()) {
    const std::string host = FormatIPv4(FromHostOrder(queue_.front().card));
    const SendResult s = endpoint_.SendToHost(request_, &host);
    if (s.wouldBlock) {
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
    Question q = std::move(queue_.front());
    queue_.pop_front();
    // Sent, or not: a card that cannot be reached stays silent, unless the
    // asker wants to hear why at once.
    if (q.unsent && Unreachable(s.Failure()) && exchanges_.IsOpen(q.exchange)) {
      exchanges_.Close(q.exchange);
      const auto alive = alive_;
      q.unsent(s.Failure());
      if (!*alive) return;
    }
  }
}

}  // namespace corvane
