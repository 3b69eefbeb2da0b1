#pragma once
// A card's firmware version and model as its Discover reply tells them,
// asked of the cards themselves: a unicast Discover to each, all from one
// socket, the replies matched by their sender's address. Used before an
// upgrade (does the card fit the image?) and after it (is it back, with
// which version?).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/UdpSocket.h"

namespace corvane::cli {

struct CardIdentity {
  std::string version, model;  // wire bytes
};

// Sends unicast Discover requests and reports each reply from a card it
// asked. Sends that would block wait for the socket to take them.
class IdentityProbe {
 public:
  explicit IdentityProbe(IEventLoop& loop);
  ~IdentityProbe();
  IdentityProbe(const IdentityProbe&) = delete;
  IdentityProbe& operator=(const IdentityProbe&) = delete;

  bool Open();
  // One Discover to the card (host order); its replies count from now on.
  void Ask(std::uint32_t card);
  // A card's reply: sender (host order) and what it says.
  std::function<void(std::uint32_t, const CardIdentity&)> onReply;

 private:
  void OnReady(bool readable, bool writable);
  void Flush();

  IEventLoop& loop_;
  UdpSocket socket_;
  IEventLoop::Handle watch_ = 0;
  bool watching_ = false, wantWrite_ = false;
  std::string request_;
  std::deque<std::uint32_t> queue_;
  std::set<std::uint32_t> asked_;
};

// The cards' answers, by card (host order): a Discover to every card at
// once, one more to each that has not answered after waitMs, and done when
// all have answered or waitMs after that. A card absent from the result did
// not answer. Nothing at all when no socket could be opened.
std::optional<std::map<std::uint32_t, CardIdentity>> AskIdentities(IEventLoop& loop,
                                                                   const std::vector<std::uint32_t>& cards,
                                                                   int waitMs = 1000);

}  // namespace corvane::cli
