// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The repeating timers of an event loop, kept in one table for the poll(2)
// loop and the virtual-clock loop alike. Expiries keep their phase: a timer
// that falls behind skips the missed periods instead of firing a burst.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class TimerTable {
 public:
  using Handle = std::uint64_t;
  using Callback = std::shared_ptr<std::function<void()>>;

  void Start(Handle h, int periodMs, std::int64_t now, std::function<void()> onTick);
  void Stop(Handle h) { timers_.erase(h); }
  bool IsRunning(Handle h) const { return timers_.count(h) != 0; }
  std::size_t Count() const { return timers_.size(); }
  // The earliest due time, if any timer runs.
  std::optional<std::int64_t> NextDue() const;
  // Every timer due at `now`, each once, rescheduled past now; in due order.
  // The loops post these calls; one whose timer was stopped before it runs
  // does nothing (as Qt drops a stopped timer's pending event), so a tick
  // never reaches into what its owner tore down when it stopped the timer.
  std::vector<std::function<void()>> TakeDue(std::int64_t now);

 private:
  struct Timer {
    int periodMs;
    std::int64_t due;
    Callback onTick;
  };
  std::map<Handle, Timer> timers_;
};

}  // namespace corvane
