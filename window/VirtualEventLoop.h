#pragma once
// An event loop on a virtual clock: time moves only when a test advances it,
// so "the message appears on the 15th tick" takes milliseconds to check.
// Watched descriptors are polled without waiting whenever the loop runs.
#include <deque>
#include <map>
#include <memory>

#include "platform/EventLoop.h"
#include "platform/WatchSet.h"

namespace corvane {

class VirtualEventLoop : public IEventLoop {
 public:
  Handle StartTimer(int periodMs, std::function<void()> onTick) override;
  void StopTimer(Handle timer) override;
  Handle Watch(int fd, bool wantRead, bool wantWrite, std::function<void(bool, bool)> onReady) override;
  void SetWatchWrite(Handle watch, bool wantWrite) override;
  void Unwatch(Handle watch) override;
  void Post(std::function<void()> call) override { posted_.push_back(std::move(call)); }
  std::int64_t NowMs() const override { return now_; }
  int Run() override;
  void Quit(int code) override;

  // Moves the clock forward, firing every timer that falls due on the way.
  void Advance(std::int64_t ms);
  // Runs posted calls and ready descriptors until nothing is left to do.
  void Drain();
  bool IsTimerRunning(Handle h) const { return timers_.count(h) != 0; }
  std::size_t RunningTimers() const { return timers_.size(); }

 private:
  struct Timer {
    int periodMs;
    std::int64_t due;
    std::shared_ptr<std::function<void()>> onTick;
  };
  std::int64_t now_ = 0;
  Handle next_ = 1;
  std::map<Handle, Timer> timers_;
  WatchSet watches_;
  std::deque<std::function<void()>> posted_;
  bool quit_ = false;
  int quitCode_ = 0;
};

}  // namespace corvane
