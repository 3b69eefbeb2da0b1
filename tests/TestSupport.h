// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers shared by the unit tests.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "app/Templates.h"
#include "platform/Adapters.h"
#include "wire/Radix64.h"
#include "window/Headless.h"
#include "platform/VirtualEventLoop.h"

namespace corvane::test {

inline std::string Encode(std::string text) {
  return Radix64Encode(text);
}

inline std::string Decode(const std::string& enc) {
  std::string out(enc.size() / 4 * 3, '\0');
  const auto n = Radix64Decode(enc.data(), enc.size(), reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(n);
  return out;
}

inline Adapter Ethernet(const std::string& name, std::vector<std::pair<std::array<int, 4>, int>> v4) {
  Adapter a;
  a.name = name;
  a.upAndRunning = true;
  for (auto& [ip, prefix] : v4) {
    AdapterAddress addr;
    addr.family = 2;  // AF_INET
    for (int i = 0; i < 4; ++i) addr.bytes[i] = std::uint8_t(ip[i]);
    addr.prefixLength = prefix;
    a.addresses.push_back(addr);
  }
  return a;
}

// Timer 1 of a main window, for harnesses that host the controller:
// starting it again restarts its period; every tick is counted.
struct ControllerTimer {
  IEventLoop::Handle timer = 0;
  int ticks = 0;
  void StartTimer1(IEventLoop& loop, std::function<void()> onTick, int periodMs = 1000) {
    StopTimer1(loop);
    timer = loop.StartTimer(periodMs, [this, onTick = std::move(onTick)] {
      ++ticks;
      onTick();
    });
  }
  void StopTimer1(IEventLoop& loop) {
    if (timer) loop.StopTimer(timer);
    timer = 0;
  }
};

struct Headless {
  VirtualEventLoop loop;
  HeadlessWindowSystem windows{loop, CorvaneTemplates()};
};

}  // namespace corvane::test
