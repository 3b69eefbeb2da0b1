// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TimerTable.h"

#include <algorithm>

namespace corvane {

void TimerTable::Start(Handle h, int periodMs, std::int64_t now, std::function<void()> onTick) {
  // The floor of 1 lets the catch-up loop in TakeDue end for a period of 0.
  timers_[h] = Timer{std::max(periodMs, 1), now + periodMs, std::make_shared<std::function<void()>>(std::move(onTick))};
}

std::optional<std::int64_t> TimerTable::NextDue() const {
  std::optional<std::int64_t> due;
  for (const auto& [h, t] : timers_)
    if (!due || t.due < *due) due = t.due;
  return due;
}

std::vector<std::function<void()>> TimerTable::TakeDue(std::int64_t now) {
  std::vector<std::pair<std::int64_t, Handle>> due;
  for (const auto& [h, t] : timers_)
    if (t.due <= now) due.emplace_back(t.due, h);
  std::sort(due.begin(), due.end());
  std::vector<std::function<void()>> calls;
  for (const auto& [when, h] : due) {
    Timer& t = timers_[h];
    while (t.due <= now) t.due += t.periodMs;
    calls.push_back([this, h = h, onTick = t.onTick] {
      if (IsRunning(h)) (*onTick)();
    });
  }
  return calls;
}

}  // namespace corvane
