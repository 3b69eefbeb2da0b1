// SPDX-License-Identifier: GPL-3.0-or-later
#include "tftp/TftpServer.h"

#include <algorithm>
#include <cstring>

namespace corvane {

TftpServer::TftpServer(ITftpFile& file, Resolve resolve, TftpTiming timing)
    : file_(file), resolve_(std::move(resolve)), timing_(timing) {}

// The sets use a transparent comparison, so the view is looked up without building a string. An
// address with no entry is authorized for nothing.
bool TftpServer::IsAuthorized(std::uint32_t ip, std::string_view name) const {
  auto it = allowed_.find(ip);
  return it != allowed_.end() && it->second.find(name) != it->second.end();
}

void TftpServer::OnDatagram(const std::uint8_t* data, std::size_t length, std::uint32_t ip, std::uint16_t port,
                            std::int64_t now, ITftpSender& out, TftpEffects& effects) {
  if (length < 2 || length > kTftpMaxRequest) return;
  const int opcode = (data[0] << 8) | data[1];
  if (opcode == 1) OnReadRequest(data, length, ip, port, now, out, effects);
  else if (opcode == 4) OnAck(data, length, ip, now, out, effects);
}

void TftpServer::Refuse(std::uint32_t ip, std::uint16_t code, ITftpSender& out) {
  // An ERROR packet: opcode 5, the code with its high byte first, then an empty message that is
  // just its terminating zero.
  const std::uint8_t refusal[5] = {0, 5, std::uint8_t(code >> 8), std::uint8_t(code), 0};
  out.Send(ip, kDevicePort, refusal, sizeof refusal);
}

void TftpServer::OnReadRequest(const std::uint8_t* data, std::size_t length, std::uint32_t ip,
                               std::uint16_t port, std::int64_t now, ITftpSender& out, TftpEffects& effects) {
  const char* begin = reinterpret_cast<const char*>(data);
  const char* nameEnd = static_cast<const char*>(std::memchr(begin + 2, 0, length - 2));
  if (!nameEnd) return Refuse(ip, 4, out);  // ends inside the name: no mode at all
  const std::string name(begin + 2, nameEnd);
  const std::size_t modeAt = std::size_t(nameEnd - begin) + 1;
  const char* modeEnd = static_cast<const char*>(std::memchr(begin + modeAt, 0, length - modeAt));

  const auto path = resolve_(ip, name);
  if (!path || !IsAuthorized(ip, name)) {
    effects.push_back(TftpEffect::Of(TftpEffect::NameRefused, ip, name));
    return Refuse(ip, 1, out);
  }
  if (!modeEnd || std::string_view(begin + modeAt, std::size_t(modeEnd - (begin + modeAt))) != "octet")
    return Refuse(ip, 4, out);

  for (const auto& s : sessions_)
    if (s.address == ip) return;  // its running transfer goes on; a lost block comes again
  if (int(sessions_.size()) >= kTftpMaxSessions) {
    effects.push_back(TftpEffect::Of(TftpEffect::TooManyConnections, ip, name));
    return;
  }
  // One open file serves every transfer: never another file while it is open.
  if (FileOpen() && openPath_ != *path) {
    effects.push_back(TftpEffect::Of(TftpEffect::NameRefused, ip, name));
    return Refuse(ip, 1, out);
  }

  TftpSession session;
  session.address = ip;
  session.port = port;
  sessions_.push_back(session);

  if (!FileOpen()) {
    if (!file_.Open(*path)) {
      sessions_.pop_back();
      effects.push_back(TftpEffect::Of(TftpEffect::CannotOpen, ip, name));
      return;
    }
    const std::int64_t size = file_.Size();
    if (!TftpCanServe(size)) {
      file_.Close();
      sessions_.pop_back();
      if (size < 0) {  // a size that cannot be had is a file that cannot be opened
        effects.push_back(TftpEffect::Of(TftpEffect::CannotOpen, ip, name));
        return;
      }
      Refuse(ip, 3, out);
      effects.push_back(TftpEffect::Of(TftpEffect::FileTooLarge, ip, name));
      return;
    }
    openPath_ = *path;
    openSize_ = size;
    blockCount_ = std::uint16_t(size / std::int64_t(kTftpBlock));
  }
  effects.push_back(TftpEffect::Of(TftpEffect::Accepted, ip, name));
  TftpSession& s = sessions_.back();
  s.progressAt = now;
  s.wait = s.rtt.Timeout(timing_);
  Arm(s, now);
  if (!SendBlock(s, out)) AbandonOnReadError(s, out, effects);
}

void TftpServer::Arm(TftpSession& s, std::int64_t now) {
  s.sentAt = now;
  s.retries = 0;
  s.deadline = std::min(now + s.wait, s.progressAt + timing_.giveUp);
  s.countdown = int(s.deadline - now);
}

void TftpServer::OnAck(const std::uint8_t* data, std::size_t length, std::uint32_t ip, std::int64_t now,
                       ITftpSender& out, TftpEffects& effects) {
  if (length < 4) return;
  const int acked = (data[2] << 8) | data[3];
  TftpSession* s = nullptr;
  for (auto& x : sessions_)
    if (x.address == ip) s = &x;
  if (!s || s->block != acked) return;  // a duplicate never causes a resend
  if (s->final) {
    End(ip);
    effects.push_back(TftpEffect::Of(TftpEffect::Completed, ip));
    return;
  }
  // Karn's rule: an acknowledgement after a resend may answer either send.
  if (s->retries == 0) {
    s->rtt.Sample(now - s->sentAt);
    s->resentInARow = 0;
  } else {
    ++s->resentInARow;
  }
  ++s->block;
  if (!SendBlock(*s, out)) return AbandonOnReadError(*s, out, effects);
  effects.push_back(TftpEffect::ProgressOf(ip, s->block));
  s->progressAt = now;
  // While every block needs a resend, the estimate is not measured again
  // unless the backed-off wait carries over.
  s->wait = s->resentInARow >= timing_.carryAfter ? ClampWait(timing_, s->wait) : s->rtt.Timeout(timing_);
  Arm(*s, now);
}

bool TftpServer::SendBlock(TftpSession& s, ITftpSender& out) {
  if (!FileOpen()) return true;
  const std::int64_t offset = std::int64_t(s.block - 1) * std::int64_t(kTftpBlock);
  // With 1,300 bytes, block 3 starts at 1,024 and carries 276 bytes, which makes it final. With
  // exactly 1,024 bytes, block 3 carries none: the empty packet is what tells the client that the
  // file has ended.
  const std::size_t want = offset >= openSize_ ? 0 : std::size_t(std::min<std::int64_t>(openSize_ - offset, kTftpBlock));
  // Exactly the bytes the file had at open: fewer is a read error, not the end.
  if (want > 0 && file_.ReadAt(offset, packet_ + 4, want) != std::int64_t(want)) return false;
  if (want < kTftpBlock) s.final = true;
  packet_[0] = 0;
  packet_[1] = 3;
  packet_[2] = std::uint8_t((s.block >> 8) & 0xFF);
  packet_[3] = std::uint8_t(s.block & 0xFF);
  out.Send(s.address, s.port, packet_, 4 + want);
  return true;
}

void TftpServer::AbandonOnReadError(const TftpSession& s, ITftpSender& out, TftpEffects& effects) {
  // Tell the client where it waits for DATA, so it does not take what it has for the file.
  const std::uint32_t ip = s.address;
  const std::uint8_t error[5] = {0, 5, 0, 0, 0};
  out.Send(ip, s.port, error, sizeof error);
  End(ip);
  effects.push_back(TftpEffect::AbandonedOf(ip, TftpAbandon::ReadError));
}

void TftpServer::End(std::uint32_t ip) {
  // The session must go first, since the file is closed only when the table is empty. Revoke drops
  // every name allowed to the address, so another transfer needs a new Authorize.
  RemoveSession(ip);
  CloseFileIfIdle();
  Revoke(ip);
}

void TftpServer::RemoveSession(std::uint32_t ip) {
  for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
    if (it->address == ip) {
      sessions_.erase(it);
      return;
    }
  }
}

void TftpServer::CloseFileIfIdle() {
  if (sessions_.empty() && FileOpen()) {
    file_.Close();
    // An empty path is what FileOpen() reads as closed. blockCount_ keeps the value of the last
    // file.
    openPath_.clear();
    openSize_ = 0;
  }
}

std::optional<std::int64_t> TftpServer::NextDeadline() const {
  std::optional<std::int64_t> next;
  for (const auto& s : sessions_)
    if (!next || s.deadline < *next) next = s.deadline;
  return next;
}

void TftpServer::OnTimer(std::int64_t now, ITftpSender& out, TftpEffects& effects) {
  for (std::size_t i = 0; i < sessions_.size(); ++i) {
    TftpSession& s = sessions_[i];
    if (now < s.deadline) {
      s.countdown = int(s.deadline - now);
      continue;
    }
    ++s.retries;
    if (now - s.progressAt >= timing_.giveUp) {
      const std::uint32_t ip = s.address;
      // Every block but the final one was acknowledged: only its
      // acknowledgement may have been lost on the way.
      const TftpAbandon reason = s.final ? TftpAbandon::FinalUnacknowledged : TftpAbandon::ClientSilent;
      End(ip);
      effects.push_back(TftpEffect::AbandonedOf(ip, reason));
      return;  // later transfers are visited at the next tick
    }
    // Each resend of one block doubles its wait.
    s.wait = ClampWait(timing_, s.wait * 2);
    s.deadline = std::min(now + s.wait, s.progressAt + timing_.giveUp);
    s.countdown = int(s.deadline - now);
    if (!SendBlock(s, out)) return AbandonOnReadError(s, out, effects);
  }
}

}  // namespace corvane
