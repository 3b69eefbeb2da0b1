#include "tftp/TftpSocket.h"

namespace corvane {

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
    server_.OnDatagram(buffer_, std::size_t(r.length), r.ip, r.port, *this, effects);
    Apply(effects);
  }
}

void TftpSocket::OnRetransmitTick() {
  TftpEffects effects;
  server_.OnRetransmitTick(*this, effects);
  Apply(effects);
}

void TftpSocket::Apply(const TftpEffects& effects) {
  for (const auto& e : effects) host_.OnTftpEffect(e);
}

}  // namespace corvane
