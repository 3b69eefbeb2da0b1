// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The event loop as the rest of the program sees it: repeating timers,
// socket readiness and posted calls, all on one thread. Production loops are
// Qt's (GUI) and PosixEventLoop (CLI, simulator); tests use a virtual clock.
#include <cstdint>
#include <functional>

namespace corvane {

class IEventLoop {
 public:
  using Handle = std::uint64_t;
  virtual ~IEventLoop() = default;

  // A repeating timer. Each expiry is delivered as a posted call, so a
  // handler that runs a nested loop still sees later ticks of its own timer.
  virtual Handle StartTimer(int periodMs, std::function<void()> onTick) = 0;
  virtual void StopTimer(Handle timer) = 0;

  // Readiness of a file descriptor; the callback gets (readable, writable).
  virtual Handle Watch(int fd, bool wantRead, bool wantWrite,
                       std::function<void(bool, bool)> onReady) = 0;
  virtual void SetWatchWrite(Handle watch, bool wantWrite) = 0;
  virtual void Unwatch(Handle watch) = 0;

  virtual void Post(std::function<void()> call) = 0;
  virtual std::int64_t NowMs() const = 0;

  // Runs until Quit(); nestable. Returns the code given to Quit().
  virtual int Run() = 0;
  virtual void Quit(int code) = 0;
};

}  // namespace corvane
