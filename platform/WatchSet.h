// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The descriptors an event loop watches, polled in one call. Shared by the
// poll(2) loop and the virtual-clock loop of the tests.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace corvane {

class WatchSet {
 public:
  using Handle = std::uint64_t;
  void Add(Handle h, int fd, bool wantRead, bool wantWrite, std::function<void(bool, bool)> onReady);
  void SetWrite(Handle h, bool wantWrite);
  void Remove(Handle h) { watches_.erase(h); }
  // Waits at most timeoutMs for readiness and calls back every ready
  // descriptor; true when any callback ran. A callback may add or remove watches.
  bool Poll(int timeoutMs);

 private:
  struct Entry {
    int fd;
    bool read, write;
    std::shared_ptr<std::function<void(bool, bool)>> onReady;
  };
  std::map<Handle, Entry> watches_;
};

}  // namespace corvane
