// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An event loop on a virtual clock: time moves only when a test advances it
// (or a nested Run() jumps to the next timer), so "the message appears on the
// 15th tick" takes milliseconds to check. Watched descriptors are polled
// without waiting whenever the loop runs.
#include <deque>
#include <map>

#include "platform/EventLoop.h"
#include "platform/NestedRuns.h"
#include "platform/TimerTable.h"
#include "platform/WatchSet.h"

namespace corvane {

class VirtualEventLoop : public IEventLoop {
 public:
  Handle StartTimer(int periodMs, std::function<void()> onTick) override;
  void StopTimer(Handle timer) override { timers_.Stop(timer); }
  Handle Watch(int fd, bool wantRead, bool wantWrite, std::function<void(bool, bool)> onReady) override;
  void SetWatchWrite(Handle watch, bool wantWrite) override { watches_.SetWrite(watch, wantWrite); }
  void Unwatch(Handle watch) override { watches_.Remove(watch); }
  void Post(std::function<void()> call) override { posted_.push_back(std::move(call)); }
  std::int64_t NowMs() const override { return now_; }
  // Nestable. Jumps from timer to timer until Quit() for this level, until
  // nothing can happen any more, or until runLimitMs of virtual time passed
  // (a loop that nothing ends must not hang a test).
  int Run() override;
  void Quit(int code) override;

  // Moves the clock forward, firing every timer that falls due on the way.
  void Advance(std::int64_t ms);
  // Runs posted calls and ready descriptors until nothing is left to do.
  void Drain();
  bool IsTimerRunning(Handle h) const { return timers_.IsRunning(h); }
  std::size_t RunningTimers() const { return timers_.Count(); }

  std::int64_t runLimitMs = 3600 * 1000;

 private:
  std::int64_t now_ = 0;
  Handle next_ = 1;
  TimerTable timers_;
  WatchSet watches_;
  std::deque<std::function<void()>> posted_;
  NestedRuns runs_;
};

}  // namespace corvane
