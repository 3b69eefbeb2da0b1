// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PosixEventLoop.h"

#include <time.h>

#include <algorithm>

namespace corvane {

IEventLoop::Handle PosixEventLoop::StartTimer(int periodMs, std::function<void()> onTick) {
  const Handle h = next_++;
  timers_.Start(h, periodMs, NowMs(), std::move(onTick));
  return h;
}

void PosixEventLoop::StopTimer(Handle timer) { timers_.Stop(timer); }

IEventLoop::Handle PosixEventLoop::Watch(int fd, bool wantRead, bool wantWrite,
                                         std::function<void(bool, bool)> onReady) {
  const Handle h = next_++;
  watches_.Add(h, fd, wantRead, wantWrite, std::move(onReady));
  return h;
}

void PosixEventLoop::SetWatchWrite(Handle watch, bool wantWrite) { watches_.SetWrite(watch, wantWrite); }

void PosixEventLoop::Unwatch(Handle watch) { watches_.Remove(watch); }

void PosixEventLoop::Post(std::function<void()> call) { posted_.push_back(std::move(call)); }

std::int64_t PosixEventLoop::NowMs() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void PosixEventLoop::RunOnce(int maxWaitMs) {
  // Posted calls first; a call may post more, which wait for the next pass.
  for (std::size_t n = posted_.size(); n > 0 && !posted_.empty(); --n) {
    auto call = std::move(posted_.front());
    posted_.pop_front();
    call();
  }
  std::int64_t now = NowMs();
  int wait = posted_.empty() ? maxWaitMs : 0;
  if (const auto due = timers_.NextDue())
    wait = int(std::max<std::int64_t>(0, std::min<std::int64_t>(wait, *due - now)));

  watches_.Poll(wait);

  for (auto& call : timers_.TakeDue(NowMs())) Post(std::move(call));
}

int PosixEventLoop::Run() {
  const int depth = runs_.Enter();
  while (!runs_.Ended(depth)) RunOnce(1000);
  return runs_.Leave(depth);
}

void PosixEventLoop::Quit(int code) {
  runs_.Quit(code);
}

}  // namespace corvane
