#include "window/VirtualEventLoop.h"

#include <poll.h>

#include <vector>

namespace corvane {

IEventLoop::Handle VirtualEventLoop::StartTimer(int periodMs, std::function<void()> onTick) {
  const Handle h = next_++;
  timers_[h] = Timer{periodMs, now_ + periodMs, std::make_shared<std::function<void()>>(std::move(onTick))};
  return h;
}

void VirtualEventLoop::StopTimer(Handle timer) { timers_.erase(timer); }

IEventLoop::Handle VirtualEventLoop::Watch(int fd, bool wantRead, bool wantWrite,
                                           std::function<void(bool, bool)> onReady) {
  const Handle h = next_++;
  watches_[h] =
      WatchEntry{fd, wantRead, wantWrite, std::make_shared<std::function<void(bool, bool)>>(std::move(onReady))};
  return h;
}

void VirtualEventLoop::SetWatchWrite(Handle watch, bool wantWrite) {
  auto it = watches_.find(watch);
  if (it != watches_.end()) it->second.write = wantWrite;
}

void VirtualEventLoop::Unwatch(Handle watch) { watches_.erase(watch); }

bool VirtualEventLoop::PollOnce() {
  std::vector<pollfd> fds;
  std::vector<Handle> owners;
  for (const auto& [h, w] : watches_) {
    short ev = (w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0);
    if (!ev) continue;
    fds.push_back(pollfd{w.fd, ev, 0});
    owners.push_back(h);
  }
  if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return false;
  bool any = false;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (!fds[i].revents) continue;
    auto it = watches_.find(owners[i]);
    if (it == watches_.end()) continue;
    auto cb = it->second.onReady;
    any = true;
    (*cb)(fds[i].revents & (POLLIN | POLLERR | POLLHUP), fds[i].revents & POLLOUT);
  }
  return any;
}

void VirtualEventLoop::Drain() {
  // Bounded: a descriptor that stays ready (writable) must not spin forever.
  for (int round = 0; round < 1000; ++round) {
    bool any = false;
    while (!posted_.empty()) {
      auto call = std::move(posted_.front());
      posted_.pop_front();
      call();
      any = true;
    }
    if (!PollOnce() && !any) return;
  }
}

void VirtualEventLoop::Advance(std::int64_t ms) {
  const std::int64_t target = now_ + ms;
  Drain();
  for (;;) {
    Handle next = 0;
    std::int64_t due = target + 1;
    for (const auto& [h, t] : timers_)
      if (t.due < due) due = t.due, next = h;
    if (!next) break;
    if (due > now_) now_ = due;
    auto& t = timers_[next];
    t.due += t.periodMs;
    auto cb = t.onTick;
    Post([cb] { (*cb)(); });
    Drain();
  }
  if (target > now_) now_ = target;
  Drain();
}

int VirtualEventLoop::Run() {
  quit_ = false;
  while (!quit_) {
    Drain();
    if (quit_) break;
    // Jump to the next timer; with none, nothing can happen any more.
    std::int64_t due = -1;
    for (const auto& [h, t] : timers_)
      if (due < 0 || t.due < due) due = t.due;
    if (due < 0) break;
    Advance(due - now_);
  }
  quit_ = false;
  return quitCode_;
}

void VirtualEventLoop::Quit(int code) {
  quit_ = true;
  quitCode_ = code;
}

}  // namespace corvane
