// SPDX-License-Identifier: GPL-3.0-or-later
#include "cardsim/TftpClient.h"

#include <algorithm>

namespace corvane::sim {

namespace {
// A card waits this long for the next block: longer than the window's three
// seconds between resends, short enough that a card whose fetch broke takes
// the next command soon after the server gave up on it.
constexpr int kGiveUpMs = 10000;
// Silence after which the request or the last acknowledgement goes again,
// as tftp-hpa's client and the cards' own do it.
constexpr int kResendMs = 1000;
// How long the final acknowledgement is repeated for a final block that
// comes again (its acknowledgement was lost): past one resend of the window's.
constexpr int kDallyMs = 4000;
constexpr int kTimerMs = 100;
}  // namespace

TftpClient::TftpClient(IEventLoop& loop, std::uint32_t cardIp, std::uint32_t serverIp, std::uint16_t serverPort,
                       std::string name, TftpFaults faults, std::function<void(const FetchResult&)> done)
    : loop_(loop),
      cardIp_(cardIp),
      serverIp_(serverIp),
      serverPort_(serverPort),
      name_(std::move(name)),
      faults_(faults),
      done_(std::move(done)) {}

TftpClient::~TftpClient() { Close(); }

void TftpClient::Close() {
  if (watch_) loop_.Unwatch(watch_);
  if (timer_) loop_.StopTimer(timer_);
  watch_ = timer_ = 0;
  socket_.Close();
  over_ = true;
}

bool TftpClient::Start() {
  if (!socket_.Open(0, cardIp_)) return false;
  socket_.SetBufferSizes(1 << 20, 0);
  watch_ = loop_.Watch(socket_.Fd(), true, false, [this](bool r, bool) {
    if (r) OnReadable();
  });
  lastHeard_ = loop_.NowMs();
  timer_ = loop_.StartTimer(kTimerMs, [this] { OnTimer(); });
  SendRrq();
  return true;
}

void TftpClient::OnTimer() {
  const std::int64_t now = loop_.NowMs();
  if (finished_) {
    if (now - finishedAt_ >= kDallyMs) Close();
    return;
  }
  if (now - lastHeard_ > kGiveUpMs) return Finish(false, "the server stopped sending");
  if (now - std::max(lastHeard_, lastSent_) < kResendMs) return;
  if (lastAcked_ == 0) SendRrq();  // no DATA yet: the request was lost, or the first block
  else SendAck(lastAcked_);
}

void TftpClient::Send(const char* data, std::size_t length) {
  socket_.SendTo(data, length, serverIp_, transferPort_ ? transferPort_ : serverPort_);
  lastSent_ = loop_.NowMs();
}

void TftpClient::SendRrq() {
  std::string rrq("\0\1", 2);
  rrq += name_;
  rrq += '\0';
  rrq += "octet";
  rrq += '\0';
  // A request goes to the server's own port, whatever the transfer's.
  socket_.SendTo(rrq.data(), rrq.size(), serverIp_, serverPort_);
  lastSent_ = loop_.NowMs();
}

void TftpClient::SendAck(int block) {
  if (faults_.stopAckAfter > 0 && block > faults_.stopAckAfter) return;
  const char ack[4] = {0, 4, char((block >> 8) & 0xFF), char(block & 0xFF)};
  Send(ack, 4);
  if (faults_.duplicateAcks) Send(ack, 4);
}

void TftpClient::OnReadable() {
  unsigned char buf[1024];
  for (;;) {
    const RecvResult r = socket_.Receive(buf, sizeof buf);
    if (r.length < 0 || over_) return;
    if (r.ip != serverIp_ || r.length < 4) continue;
    const int opcode = (buf[0] << 8) | buf[1];
    if (transferPort_ && r.port != transferPort_) {
      // Another port of the server's host: not this transfer (RFC 1350).
      static const char unknown[] = "\0\5\0\5unknown transfer ID";
      socket_.SendTo(unknown, sizeof unknown, r.ip, r.port);
      continue;
    }
    if (finished_) {
      // The final block again: its acknowledgement was lost.
      const int block = (buf[2] << 8) | buf[3];
      if (opcode == 3 && block == (lastAcked_ & 0xFFFF) && !faults_.loseLastAck) SendAck(lastAcked_);
      continue;
    }
    if (opcode == 5) return Finish(false, "refused with code " + std::to_string((buf[2] << 8) | buf[3]));
    if (opcode != 3) continue;
    lastHeard_ = loop_.NowMs();
    if (!transferPort_) transferPort_ = r.port;
    ++dataSeen_;
    if (faults_.dropEveryNthData > 0 && dataSeen_ % faults_.dropEveryNthData == 0) continue;
    const int block = (buf[2] << 8) | buf[3];
    if (block == (expected_ & 0xFFFF)) {
      result_.content.append(reinterpret_cast<char*>(buf) + 4, std::size_t(r.length - 4));
      const bool last = std::size_t(r.length - 4) < kTftpBlock;
      lastAcked_ = expected_;
      if (!(last && faults_.loseLastAck)) SendAck(expected_);
      if (faults_.repeatRrqAfter > 0 && !repeated_ && block == faults_.repeatRrqAfter) {
        repeated_ = true;
        SendRrq();
      }
      ++expected_;
      if (last) return Finish(true, "");
    } else {
      SendAck(block);  // a block we already have: say so again
    }
  }
}

void TftpClient::Finish(bool complete, const std::string& error) {
  if (finished_) return;
  finished_ = true;
  finishedAt_ = loop_.NowMs();
  result_.complete = complete;
  result_.error = error;
  // Only a whole file has a final block to acknowledge again.
  if (!complete) Close();
  // The callback may destroy this client: post it.
  auto done = done_;
  auto result = result_;
  loop_.Post([done, result] { done(result); });
}

}  // namespace corvane::sim
