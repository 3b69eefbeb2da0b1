// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A card's firmware version and model as its Discover reply tells them,
// asked of the card alone: a unicast Discover, whose reply counts only from
// that card. Used before an upgrade (does the card fit the image?), after it
// (is it back, with which version?), and before a reset (does the card offer
// it?).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "operations/Exchanges.h"
#include "operations/ProtocolEndpoint.h"

namespace corvane {

struct CardIdentity {
  std::string version, model;  // wire bytes
  std::string mac = {};
  // The host name when the reply carries one.
  std::string hostName = {};
};

class IdentityQuestions {
 public:
  using Answered = std::function<void(const std::optional<CardIdentity>&)>;
  using Unsent = std::function<void(SendError)>;

  IdentityQuestions(Exchanges& exchanges, ProtocolEndpoint& endpoint) : exchanges_(exchanges), endpoint_(endpoint) {}
  ~IdentityQuestions();

  // A Discover to the card (host order); `answered` gets its identity, or
  // nothing when the card stayed silent for `ticks`. Sends that would block
  // wait for the socket to take them. With `unsent`, a card the system has
  // no route to is not waited for: `unsent` gets why, and `answered` nothing.
  void Ask(std::uint32_t card, int ticks, Answered answered, Unsent unsent = {});

 private:
  struct Question {
    std::uint32_t card;
    Exchanges::Id exchange;
    Unsent unsent;
  };
  void Flush();

  Exchanges& exchanges_;
  ProtocolEndpoint& endpoint_;
  std::string request_ = RequestBuilder("Discover").Encode();
  std::deque<Question> queue_;
  std::vector<Exchanges::Id> open_;
  bool waitingWritable_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane
