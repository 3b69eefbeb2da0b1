// SPDX-License-Identifier: GPL-3.0-or-later
// The loops' timers: a tick taken as due but not yet run is dropped when
// its timer is stopped first, on the poll(2) loop and the virtual one alike.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/PosixEventLoop.h"
#include "platform/VirtualEventLoop.h"

namespace corvane {
namespace {

struct LoopCase {
  std::string name;
  std::function<std::unique_ptr<IEventLoop>()> make;
  // Until both timers (period 5 ms, started together) were due and every
  // posted call has run.
  std::function<void(IEventLoop&)> runPastBoth;
};

TEST(EventLoopTimers, ATickAlreadyDueIsDroppedWhenItsTimerStopsFirst) {
  const LoopCase cases[] = {
      {"virtual", [] { return std::make_unique<VirtualEventLoop>(); },
       [](IEventLoop& loop) { static_cast<VirtualEventLoop&>(loop).Advance(5); }},
      {"poll", [] { return std::make_unique<PosixEventLoop>(); },
       [](IEventLoop& loop) {
         auto& posix = static_cast<PosixEventLoop&>(loop);
         std::this_thread::sleep_for(std::chrono::milliseconds(15));
         posix.RunOnce(0);  // both due: both ticks taken and posted
         posix.RunOnce(0);  // the posted ticks run
       }},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto loop = c.make();
    int firstTicks = 0, secondTicks = 0;
    IEventLoop::Handle second = 0;
    // The first timer's owner stops the second, as a wait that ends stops
    // its own timer and leaves the frame its tick refers to.
    const auto first = loop->StartTimer(5, [&] {
      ++firstTicks;
      loop->StopTimer(second);
    });
    second = loop->StartTimer(5, [&] { ++secondTicks; });
    c.runPastBoth(*loop);
    EXPECT_EQ(firstTicks, 1);
    EXPECT_EQ(secondTicks, 0);
    loop->StopTimer(first);
  }
}

}  // namespace
}  // namespace corvane
