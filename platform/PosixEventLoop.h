// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/EventLoop.h"
#include "platform/NestedRuns.h"
#include "platform/TimerTable.h"
#include "platform/WatchSet.h"

#include <deque>
#include <map>
#include <memory>

namespace corvane {

// A poll(2) loop with monotonic time, for programs without Qt.
class PosixEventLoop : public IEventLoop {
 public:
  Handle StartTimer(int periodMs, std::function<void()> onTick) override;
  void StopTimer(Handle timer) override;
  Handle Watch(int fd, bool wantRead, bool wantWrite, std::function<void(bool, bool)> onReady) override;
  void SetWatchWrite(Handle watch, bool wantWrite) override;
  void Unwatch(Handle watch) override;
  void Post(std::function<void()> call) override;
  std::int64_t NowMs() const override;
  int Run() override;
  void Quit(int code) override;

  // One pass: waits at most maxWaitMs for something to happen and handles it.
  void RunOnce(int maxWaitMs);

 private:
  Handle next_ = 1;
  TimerTable timers_;
  WatchSet watches_;
  std::deque<std::function<void()>> posted_;
  NestedRuns runs_;
};

}  // namespace corvane
