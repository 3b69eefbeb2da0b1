// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A card's firmware version and model as its Discover reply tells them,
// asked of that card: a Discover sent to it alone, or, for a card outside
// the PC's classful network, to the limited broadcast (as every request for
// it goes); either way only the reply from the card's address counts, and,
// when a MAC was named, only the one with that MAC. Used before an upgrade
// (does the card fit the image?), after it (is it back, with which
// version?), and before a reset (does the card offer it?).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "operations/Exchanges.h"
#include "operations/ProtocolEndpoint.h"

namespace corvane {

struct CardIdentity {
  std::string version, model;  // wire bytes
  std::string mac = {};
  // The host name when the reply carries one.
  std::string hostName = {};
  // How many other cards answered from the same address, each with a MAC of
  // its own (heard only where sharers are listened for).
  int others = 0;
};

class IdentityQuestions {
 public:
  using Answered = std::function<void(const std::optional<CardIdentity>&)>;
  using Unsent = std::function<void(SendError)>;

  IdentityQuestions(Exchanges& exchanges, ProtocolEndpoint& endpoint) : exchanges_(exchanges), endpoint_(endpoint) {}
  ~IdentityQuestions();

  // A Discover for the card (host order); `answered` gets its identity, or
  // nothing when the card stayed silent for `ticks`. With `mac`, only a
  // reply with that MAC (letter case aside) counts. Sends that would block
  // wait for the socket to take them; one broadcast serves every question
  // asked within a tick of it. With `unsent`, a card the system has no
  // route to is not waited for: `unsent` gets why, and `answered` nothing.
  void Ask(std::uint32_t card, int ticks, Answered answered, Unsent unsent = {}, std::string mac = {});
  // After the first answer to a broadcast that named no MAC, listen `units`
  // (the exchanges' own) for other cards of the same address; 0: not.
  void ListenForSharers(std::int64_t units) { listen_ = units; }

 private:
  struct Question {
    std::uint32_t card;
    Exchanges::Id exchange;
    Unsent unsent;
    bool broadcast;
  };
  void Flush();
  void Track(Exchanges::Id id);
  void Listen(std::uint32_t card, CardIdentity first, Answered answered);

  Exchanges& exchanges_;
  ProtocolEndpoint& endpoint_;
  std::string request_ = RequestBuilder("Discover").Encode();
  std::deque<Question> queue_;
  std::vector<Exchanges::Id> open_;
  bool waitingWritable_ = false;
  std::int64_t listen_ = 0;
  std::optional<std::int64_t> lastBroadcast_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The same MAC text, letter case aside.
bool SameMac(std::string_view a, std::string_view b);

// A Discover reply: the card's identity, and in `address` the address text
// it names (its first field, as the card writes it).
std::optional<CardIdentity> ReadDiscoverReply(ReplyCommand command, FieldReader& fields,
                                              std::string* address = nullptr);

}  // namespace corvane
