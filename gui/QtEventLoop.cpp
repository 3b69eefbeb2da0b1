// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/QtEventLoop.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

namespace corvane {

QtEventLoop::QtEventLoop() = default;

QtEventLoop::~QtEventLoop() {
  // These objects are also children of this one. Deleting a child detaches it from its parent, so
  // QObject's destructor doesn't delete it again.
  for (auto& [h, t] : timers_) delete t;
  for (auto& [h, w] : watches_) delete w.read, delete w.write;
}

IEventLoop::Handle QtEventLoop::StartTimer(int periodMs, std::function<void()> onTick) {
  const Handle h = next_++;
  auto* timer = new QTimer(this);
  timer->setTimerType(Qt::PreciseTimer);
  // The slot and the queued ticks share the callback, so it stays alive even if it stops its own
  // timer while running.
  auto cb = std::make_shared<std::function<void()>>(std::move(onTick));
  QObject::connect(timer, &QTimer::timeout, this, [this, h, cb] {
    QMetaObject::invokeMethod(
        this,
        [this, h, cb] {
          if (timers_.count(h)) (*cb)();  // a tick posted before the stop is dropped
        },
        Qt::QueuedConnection);
  });
  timer->start(periodMs);
  timers_[h] = timer;
  return h;
}

void QtEventLoop::StopTimer(Handle timer) {
  auto it = timers_.find(timer);
  if (it == timers_.end()) return;
  it->second->stop();
  it->second->deleteLater();
  // Erasing the handle is what makes ticks already queued fall away.
  timers_.erase(it);
}

IEventLoop::Handle QtEventLoop::Watch(int fd, bool wantRead, bool wantWrite,
                                      std::function<void(bool, bool)> onReady) {
  const Handle h = next_++;
  auto cb = std::make_shared<std::function<void(bool, bool)>>(std::move(onReady));
  WatchEntry w;
  // Both notifiers are made whatever is wanted, so SetWatchWrite need only switch one. A socket
  // ready both ways causes two calls, (true, false) and (false, true).
  w.read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  w.write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
  QObject::connect(w.read, &QSocketNotifier::activated, this, [cb] { (*cb)(true, false); });
  QObject::connect(w.write, &QSocketNotifier::activated, this, [cb] { (*cb)(false, true); });
  w.read->setEnabled(wantRead);
  w.write->setEnabled(wantWrite);
  watches_[h] = w;
  return h;
}

void QtEventLoop::SetWatchWrite(Handle watch, bool wantWrite) {
  auto it = watches_.find(watch);
  if (it != watches_.end()) it->second.write->setEnabled(wantWrite);
}

void QtEventLoop::Unwatch(Handle watch) {
  auto it = watches_.find(watch);
  if (it == watches_.end()) return;
  // Disabling silences the notifiers at once; deleting them later allows a callback to unwatch
  // itself.
  it->second.read->setEnabled(false);
  it->second.write->setEnabled(false);
  it->second.read->deleteLater();
  it->second.write->deleteLater();
  watches_.erase(it);
}

void QtEventLoop::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

std::int64_t QtEventLoop::NowMs() const {
  // The clock starts at the first call and is shared by all instances, so only differences between
  // readings mean anything.
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

int QtEventLoop::Run() {
  QEventLoop loop;
  loops_.push_back(&loop);
  const int code = loop.exec();
  loops_.pop_back();
  return code;
}

void QtEventLoop::Quit(int code) {
  // Ends the innermost Run, which returns the code. Without a running loop the request is dropped,
  // not kept for the next Run.
  if (!loops_.empty()) loops_.back()->exit(code);
}

}  // namespace corvane
