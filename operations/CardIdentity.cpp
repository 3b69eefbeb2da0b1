#include "operations/CardIdentity.h"

namespace corvane {

IdentityQuestions::~IdentityQuestions() {
  *alive_ = false;
  for (const Exchanges::Id id : open_) exchanges_.Close(id);
}

void IdentityQuestions::Ask(std::uint32_t card, int ticks, Answered answered) {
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
      [answered] { answered(std::nullopt); });
  std::erase_if(open_, [this](Exchanges::Id i) { return !exchanges_.IsOpen(i); });
  open_.push_back(id);
  queue_.push_back(card);
  Flush();
}

void IdentityQuestions::Flush() {
  while (!queue_.empty()) {
    const std::string host = FormatIPv4(FromHostOrder(queue_.front()));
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
    queue_.pop_front();  // sent, or not sendable (no route): such a card stays silent
  }
}

}  // namespace corvane
