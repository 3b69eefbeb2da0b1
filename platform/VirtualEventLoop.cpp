// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/VirtualEventLoop.h"

namespace corvane {

IEventLoop::Handle VirtualEventLoop::StartTimer(int periodMs, std::function<void()> onTick) {
  const Handle h = next_++;
  timers_.Start(h, periodMs, now_, std::move(onTick));
  return h;
}

IEventLoop::Handle VirtualEventLoop::Watch(int fd, bool wantRead, bool wantWrite,
                                           std::function<void(bool, bool)> onReady) {
  const Handle h = next_++;
  watches_.Add(h, fd, wantRead, wantWrite, std::move(onReady));
  return h;
}

void VirtualEventLoop::Drain() {
  // Bounded: a descriptor that stays ready (writable) must not spin forever.
  for (int round = 0; round < 1000; ++round) {
    bool any = false;
    while (!posted_.empty()) {
      auto call = std::move(posted_.front());
      posted_.pop_front();
      call();
      any = true;
    }
    // A ready callback may have posted calls, so only a round in which nothing ran ends the loop.
    if (!watches_.Poll(0) && !any) return;
  }
}

void VirtualEventLoop::Advance(std::int64_t ms) {
  const std::int64_t target = now_ + ms;
  Drain();
  for (;;) {
    const auto due = timers_.NextDue();
    if (!due || *due > target) break;
    if (*due > now_) now_ = *due;
    for (auto& call : timers_.TakeDue(now_)) Post(std::move(call));
    Drain();
  }
  if (target > now_) now_ = target;
  Drain();
}

int VirtualEventLoop::Run() {
  const int depth = runs_.Enter();
  const std::int64_t limit = now_ + runLimitMs;
  for (;;) {
    Drain();
    if (runs_.Ended(depth)) break;
    // Jump to the next timer; with none, nothing can happen any more.
    const auto due = timers_.NextDue();
    // A timer due exactly at the limit still fires. Ending here without Quit returns the last code
    // given, or 0.
    if (!due || *due > limit) break;
    Advance(*due - now_);
  }
  return runs_.Leave(depth);
}

void VirtualEventLoop::Quit(int code) {
  runs_.Quit(code);
}

}  // namespace corvane
