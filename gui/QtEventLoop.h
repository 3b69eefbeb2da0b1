// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The event loop on Qt. Each timer expiry is posted as a queued call and the
// timer's slot returns at once: Qt does not fire a QTimer again while its own
// slot runs a nested loop, but posted calls are delivered inside nested loops.
#include <QObject>
#include <map>

#include "platform/EventLoop.h"

class QTimer;
class QSocketNotifier;
class QEventLoop;

namespace corvane {

class QtEventLoop : public QObject, public IEventLoop {
 public:
  QtEventLoop();
  ~QtEventLoop() override;
  Handle StartTimer(int periodMs, std::function<void()> onTick) override;
  void StopTimer(Handle timer) override;
  Handle Watch(int fd, bool wantRead, bool wantWrite, std::function<void(bool, bool)> onReady) override;
  void SetWatchWrite(Handle watch, bool wantWrite) override;
  void Unwatch(Handle watch) override;
  void Post(std::function<void()> call) override;
  std::int64_t NowMs() const override;
  int Run() override;
  void Quit(int code) override;

 private:
  struct WatchEntry {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
  };
  Handle next_ = 1;
  std::map<Handle, QTimer*> timers_;
  std::map<Handle, WatchEntry> watches_;
  std::vector<QEventLoop*> loops_;
};

}  // namespace corvane
