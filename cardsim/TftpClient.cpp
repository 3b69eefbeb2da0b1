// SPDX-License-Identifier: GPL-3.0-or-later
#include "cardsim/TftpClient.h"

namespace corvane::sim {

namespace {
// A card waits this long for the next block: longer than the server's three
// seconds between resends, short enough that a card whose fetch broke takes
// the next command soon after the server gave up on it.
constexpr int kGiveUpMs = 10000;
}

TftpClient::TftpClient(IEventLoop& loop, std::uint32_t cardIp, std::uint32_t serverIp, std::uint16_t serverPort,
                       std::string name, TftpFaults faults, std::function<void(const FetchResult&)> done)
    : loop_(loop),
      cardIp_(cardIp),
      serverIp_(serverIp),
      serverPort_(serverPort),
      name_(std::move(name)),
      faults_(faults),
      done_(std::move(done)) {}

TftpClient::~TftpClient() {
  if (watch_) loop_.Unwatch(watch_);
  if (timer_) loop_.StopTimer(timer_);
}

bool TftpClient::Start() {
  if (!socket_.Open(0, cardIp_)) return false;
  socket_.SetBufferSizes(1 << 20, 0);
  watch_ = loop_.Watch(socket_.Fd(), true, false, [this](bool r, bool) {
    if (r) OnReadable();
  });
  lastHeard_ = loop_.NowMs();
  timer_ = loop_.StartTimer(500, [this] {
    if (!finished_ && loop_.NowMs() - lastHeard_ > kGiveUpMs) Finish(false, "the server stopped sending");
  });
  SendRrq();
  return true;
}

void TftpClient::SendRrq() {
  std::string rrq("\0\1", 2);
  rrq += name_;
  rrq += '\0';
  rrq += "octet";
  rrq += '\0';
  socket_.SendTo(rrq.data(), rrq.size(), serverIp_, serverPort_);
}

void TftpClient::SendAck(int block) {
  if (faults_.stopAckAfter > 0 && block > faults_.stopAckAfter) return;
  const char ack[4] = {0, 4, char((block >> 8) & 0xFF), char(block & 0xFF)};
  socket_.SendTo(ack, 4, serverIp_, serverPort_);
  if (faults_.duplicateAcks) socket_.SendTo(ack, 4, serverIp_, serverPort_);
}

void TftpClient::OnReadable() {
  unsigned char buf[1024];
  for (;;) {
    const RecvResult r = socket_.Receive(buf, sizeof buf);
    if (r.length < 0 || finished_) return;
    if (r.ip != serverIp_ || r.port != serverPort_ || r.length < 4) continue;
    lastHeard_ = loop_.NowMs();
    const int opcode = (buf[0] << 8) | buf[1];
    if (opcode == 5) return Finish(false, "refused with code " + std::to_string((buf[2] << 8) | buf[3]));
    if (opcode != 3) continue;
    ++dataSeen_;
    if (faults_.dropEveryNthData > 0 && dataSeen_ % faults_.dropEveryNthData == 0) continue;
    const int block = (buf[2] << 8) | buf[3];
    if (block == (expected_ & 0xFFFF)) {
      result_.content.append(reinterpret_cast<char*>(buf) + 4, std::size_t(r.length - 4));
      const bool last = std::size_t(r.length - 4) < kTftpBlock;
      if (!(last && faults_.loseLastAck)) SendAck(block);
      if (faults_.repeatRrqAfter > 0 && !repeated_ && block == faults_.repeatRrqAfter) {
        repeated_ = true;
        SendRrq();
      }
      ++expected_;
      if (std::size_t(r.length - 4) < kTftpBlock) return Finish(true, "");
    } else {
      SendAck(block);  // a block we already have: say so again
    }
  }
}

void TftpClient::Finish(bool complete, const std::string& error) {
  if (finished_) return;
  finished_ = true;
  result_.complete = complete;
  result_.error = error;
  // The callback may destroy this client: post it.
  auto done = done_;
  auto result = result_;
  loop_.Post([done, result] { done(result); });
}

}  // namespace corvane::sim
