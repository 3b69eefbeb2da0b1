// SPDX-License-Identifier: GPL-3.0-or-later
#include "tftp/TftpSocket.h"

#include <algorithm>
#include <cstring>

namespace corvane {

// Carries datagrams between a UDP socket and the TFTP engine, and serves each file from a copy
// held in memory. A datagram or a timer expiry goes to the engine, which answers through Send and
// fills a local list of effects; the host gets these last, through Apply. Time comes from outside
// ticks or, after TimeByLoop, from one loop timer that Rearm keeps at the engine's next deadline.
bool SnapshotTftpFile::Open(const std::string& path) {
  Close();
  size_ = -1;
  if (const auto pinned = pinned_.find(path); pinned != pinned_.end()) {
    bytes_ = pinned->second;
    size_ = std::int64_t(bytes_->size());
    return true;
  }
  RawFile file;
  if (!file.Open(path)) return false;
  size_ = file.Size();
  // A file too large for TFTP is refused by its size: nothing to read.
  if (!TftpCanServe(size_)) return true;
  auto bytes = std::make_shared<std::string>(std::size_t(size_), '\0');
  std::int64_t done = 0;
  while (done < size_) {
    const std::int64_t n = file.ReadAt(done, bytes->data() + done, std::size_t(size_ - done));
    if (n <= 0) return false;  // cut short or unreadable: nothing is served
    done += n;
  }
  bytes_ = std::move(bytes);
  return true;
}

std::int64_t SnapshotTftpFile::ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t n) {
  // No bytes are held after Close or when the size alone ruled the file out, and a read is then an
  // error. An offset at the end gives 0 instead: 1024 bytes read in blocks of 512 give 512, 512
  // and 0.
  if (!bytes_ || offset < 0) return -1;
  if (offset >= std::int64_t(bytes_->size())) return 0;
  const std::size_t count = std::min(n, bytes_->size() - std::size_t(offset));
  std::memcpy(buffer, bytes_->data() + offset, count);
  return std::int64_t(count);
}

TftpSocket::TftpSocket(IEventLoop& loop, ITftpHost& host)
    : loop_(loop), host_(host), server_(file_, [&host](std::uint32_t ip, std::string_view name) { return host.ServedPath(ip, name); }) {}

TftpSocket::~TftpSocket() { Close(); }

bool TftpSocket::Open(std::uint16_t port) { return socket_.Open(port) && Serve(); }

bool TftpSocket::Adopt(int fd) { return socket_.Adopt(fd) && Serve(); }

bool TftpSocket::Serve() {
  socket_.SetBufferSizes(1 << 20, 1 << 20);
  watch_ = loop_.Watch(socket_.Fd(), true, false, [this](bool readable, bool) {
    if (readable) OnReceive();
  });
  return true;
}

void TftpSocket::Close() {
  if (watch_) loop_.Unwatch(watch_);
  watch_ = 0;
  if (timer_) loop_.StopTimer(timer_);
  timer_ = 0;
  socket_.Close();
}

void TftpSocket::Send(std::uint32_t ip, std::uint16_t port, const std::uint8_t* data, std::size_t length) {
  socket_.SendTo(data, length, ip, port);  // a lost datagram is covered by the retransmission
}

void TftpSocket::OnReceive() {
  for (;;) {
    const RecvResult r = socket_.Receive(buffer_, sizeof buffer_);
    if (r.length < 0) return;
    if (r.truncated) continue;  // longer than a request can be: dropped unread
    TftpEffects effects;
    if (loopTimed_) server_.OnDatagram(buffer_, std::size_t(r.length), r.ip, r.port, loop_.NowMs(), *this, effects);
    else server_.OnDatagram(buffer_, std::size_t(r.length), r.ip, r.port, *this, effects);
    // The timer is set before the host hears of the effects: a modal loop run there must still
    // wake for the next deadline.
    Rearm();
    Apply(effects);
  }
}

void TftpSocket::OnRetransmitTick() {
  TftpEffects effects;
  server_.OnRetransmitTick(*this, effects);
  Apply(effects);
}

void TftpSocket::TimeByLoop(const TftpTiming& timing) {
  server_.SetTiming(timing);
  loopTimed_ = true;
  Rearm();
}

void TftpSocket::Rearm() {
  if (!loopTimed_) return;
  const auto next = server_.NextDeadline();
  // An unchanged deadline keeps its timer. Otherwise the new arming number turns an expiry of the
  // old one into a no-op.
  if (timer_ && next && *next == armedFor_) return;
  if (timer_) loop_.StopTimer(timer_);
  timer_ = 0;
  ++armings_;
  if (!next || !IsOpen()) return;
  armedFor_ = *next;
  // A deadline already past fires at once: 1200 seen at 1250 gives max(0, -50) = 0.
  const std::int64_t delay = std::max<std::int64_t>(0, *next - loop_.NowMs());
  timer_ = loop_.StartTimer(int(delay), [this, arming = armings_] {
    if (arming == armings_) OnDeadline();
  });
}

void TftpSocket::OnDeadline() {
  loop_.StopTimer(timer_);
  // Cleared before Rearm, which would otherwise take an unchanged deadline for one that still has
  // its timer.
  timer_ = 0;
  TftpEffects effects;
  server_.OnTimer(loop_.NowMs(), *this, effects);
  Rearm();
  Apply(effects);
}

void TftpSocket::Apply(const TftpEffects& effects) {
  for (const auto& e : effects) host_.OnTftpEffect(e);
}

}  // namespace corvane
