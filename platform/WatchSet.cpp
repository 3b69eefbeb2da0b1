// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WatchSet.h"

#include <poll.h>

#include <vector>

namespace corvane {

void WatchSet::Add(Handle h, int fd, bool wantRead, bool wantWrite, std::function<void(bool, bool)> onReady) {
  // An existing handle's watch is replaced. The callback sits behind a shared_ptr so that Poll can
  // hold it by copying a pointer rather than the function.
  watches_[h] = Entry{fd, wantRead, wantWrite, std::make_shared<std::function<void(bool, bool)>>(std::move(onReady))};
}

void WatchSet::SetWrite(Handle h, bool wantWrite) {
  auto it = watches_.find(h);
  if (it != watches_.end()) it->second.write = wantWrite;
}

bool WatchSet::Poll(int timeoutMs) {
  std::vector<pollfd> fds;
  std::vector<Handle> owners;
  for (const auto& [h, w] : watches_) {
    const short ev = short((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0));
    // poll(2) reports errors and hang-ups unasked, so a watch that wants neither direction must be
    // left out to stay silent.
    if (!ev) continue;
    fds.push_back(pollfd{w.fd, ev, 0});
    owners.push_back(h);
  }
  // A time-out (0) and a failure (-1, such as a signal's interruption) both count as nothing
  // ready.
  if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return false;
  bool any = false;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (!fds[i].revents) continue;
    auto it = watches_.find(owners[i]);
    if (it == watches_.end()) continue;  // removed by an earlier callback
    auto cb = it->second.onReady;       // keeps the callback alive while it runs
    any = true;
    (*cb)(fds[i].revents & (POLLIN | POLLERR | POLLHUP), fds[i].revents & POLLOUT);
  }
  return any;
}

}  // namespace corvane
