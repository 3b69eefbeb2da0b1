// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One asker at a time at an address that several cards answer from. Their
// replies all come from that address, and a Configure or SetConfigure reply
// does not say which card sent it: two reads under way there at once could
// each take the other card's record. So whoever asks there takes the
// address first, in the order asked, and gives it back when its answer is in.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <utility>

namespace corvane {

class AddressTurns {
 public:
  using Ticket = std::uint64_t;
  // `go` is called once the address is this asker's (at once when free).
  // The ticket gives it back, or withdraws the wish.
  Ticket Take(std::uint32_t address, std::function<void()> go) {
    const Ticket t = next_++;
    auto& q = queues_[address];
    q.push_back({t, std::move(go)});
    if (q.size() == 1) Call(address);
    return t;
  }
  void Give(std::uint32_t address, Ticket ticket) {
    const auto it = queues_.find(address);
    if (it == queues_.end()) return;
    auto& q = it->second;
    const bool first = !q.empty() && q.front().first == ticket;
    std::erase_if(q, [&](const auto& w) { return w.first == ticket; });
    if (q.empty()) {
      queues_.erase(it);
      return;
    }
    if (first) Call(address);
  }

 private:
  void Call(std::uint32_t address) {
    // The call may give the address back at once: a copy of it is called.
    const auto go = queues_[address].front().second;
    if (go) go();
  }
  Ticket next_ = 1;
  std::map<std::uint32_t, std::deque<std::pair<Ticket, std::function<void()>>>> queues_;
};

}  // namespace corvane
