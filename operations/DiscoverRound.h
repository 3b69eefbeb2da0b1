// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One round of Discover that names no card, to find cards by their MAC: the
// limited broadcast out of each local network's interface and each local
// network's directed broadcast, sent twice, a second apart; the answers are
// heard from any sender until three seconds after the first send. Nothing
// goes to any card's own address. What the round tells: each card once, by
// the address it answers from and its MAC, so that a card named by its MAC
// is found and cards that share an address are told apart.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "operations/CardIdentity.h"
#include "operations/Exchanges.h"
#include "operations/ProtocolEndpoint.h"
#include "platform/EventLoop.h"

namespace corvane {

// Where a round's Discover goes: the limited broadcast out of the interface
// of a local address (host order; 0: as the routes choose), or a directed
// broadcast address.
struct RoundSend {
  enum Kind { Limited, Directed };
  Kind kind = Limited;
  std::uint32_t address = 0;
};

// A card that answered: the address its reply names (its sender's when the
// text is no address), and what it said of itself.
struct RoundAnswer {
  IPv4Bytes address{};
  CardIdentity identity;
};

class DiscoverRound {
 public:
  // Between sends and to the end, in milliseconds of the loop.
  static constexpr int kResendMs = 1000;
  static constexpr int kHeardTicks = 3;

  DiscoverRound(IEventLoop& loop, Exchanges& exchanges, ProtocolEndpoint& endpoint, std::vector<RoundSend> sends);
  ~DiscoverRound();
  DiscoverRound(const DiscoverRound&) = delete;
  DiscoverRound& operator=(const DiscoverRound&) = delete;

  // Begins the round unless it began already; `over` is told once it is
  // over (from the loop, also when it was over before).
  void WhenOver(std::function<void()> over);
  bool Over() const { return over_; }
  const std::vector<RoundAnswer>& Answers() const { return answers_; }
  // The answers that carry this MAC, however it is written (MacKey).
  std::vector<RoundAnswer> WithMac(std::string_view mac) const;
  // How many cards answered from this address.
  int CardsAt(const IPv4Bytes& address) const;
  // Whether any of the round's datagrams left.
  bool Sent() const { return sent_; }

 private:
  void Send();
  void Heard(FieldReader& fields, std::uint32_t sender);
  void End();

  IEventLoop& loop_;
  Exchanges& exchanges_;
  ProtocolEndpoint& endpoint_;
  std::vector<RoundSend> sends_;
  std::string request_;
  std::vector<RoundAnswer> answers_;
  std::set<std::string> heard_;  // the answers' cards (CardKey), each once
  std::vector<std::function<void()>> waiting_;
  std::optional<Exchanges::Id> exchange_;
  IEventLoop::Handle resend_ = 0;
  bool begun_ = false, over_ = false, sent_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane
