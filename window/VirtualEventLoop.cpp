/*
 * Runs timers, posted calls and watched descriptors on a clock that only Advance moves. A due
 * timer's tick is posted and then run by Drain, so ticks share one queue with the other calls. Run
 * repeats Drain and Advance until Quit is called or no timer is left.
 */
#include "window/VirtualEventLoop.h"


namespace corvane {

IEventLoop::Handle VirtualEventLoop::StartTimer(int periodMs, std::function<void()> onTick) {
  const Handle h = next_++;
  // The callback is shared so that a tick can stop its own timer while the function is still
  // running.
  timers_[h] = Timer{periodMs, now_ + periodMs, std::make_shared<std::function<void()>>(std::move(onTick))};
  return h;
}

void VirtualEventLoop::StopTimer(Handle timer) { timers_.erase(timer); }

IEventLoop::Handle VirtualEventLoop::Watch(int fd, bool wantRead, bool wantWrite,
                                           std::function<void(bool, bool)> onReady) {
  const Handle h = next_++;
  watches_.Add(h, fd, wantRead, wantWrite, std::move(onReady));
  return h;
}

void VirtualEventLoop::SetWatchWrite(Handle watch, bool wantWrite) { watches_.SetWrite(watch, wantWrite); }

void VirtualEventLoop::Unwatch(Handle watch) { watches_.Remove(watch); }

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
    if (!watches_.Poll(0) && !any) return;
  }
}

void VirtualEventLoop::Advance(std::int64_t ms) {
  const std::int64_t target = now_ + ms;
  Drain();
  for (;;) {
    Handle next = 0;
    // Starting one past the target lets a timer due exactly at the target fire. On equal times the
    // lower handle goes first.
    std::int64_t due = target + 1;
    for (const auto& [h, t] : timers_)
      if (t.due < due) due = t.due, next = h;
    if (!next) break;
    if (due > now_) now_ = due;
    auto& t = timers_[next];
    // Rescheduled before the tick runs, since the tick may stop the timer and leave t dangling.
    // With a 100 ms period, Advance(250) from 0 ticks at 100 and 200 and leaves due at 300.
    t.due += t.periodMs;
    auto cb = t.onTick;
    Post([cb] { (*cb)(); });
    Drain();
  }
  if (target > now_) now_ = target;
  Drain();
}

int VirtualEventLoop::Run() {
  quit_ = false;
  while (!quit_) {
    Drain();
    if (quit_) break;
    // Jump to the next timer; with none, nothing can happen any more.
    std::int64_t due = -1;
    for (const auto& [h, t] : timers_)
      if (due < 0 || t.due < due) due = t.due;
    if (due < 0) break;
    Advance(due - now_);
  }
  quit_ = false;
  return quitCode_;
}

void VirtualEventLoop::Quit(int code) {
  quit_ = true;
  quitCode_ = code;
}

}  // namespace corvane
