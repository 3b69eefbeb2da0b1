// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/ProtocolEndpoint.h"

namespace corvane {

namespace {
// Room for a burst of replies while the program is busy elsewhere, and for a
// sweep's datagrams that wait on address resolution.
constexpr int kReceiveBuffer = 1 << 20;
constexpr int kSendBuffer = 4 << 20;
}  // namespace

ProtocolEndpoint::ProtocolEndpoint(IEventLoop& loop, IReplySink& sink) : loop_(loop), sink_(sink) {}

ProtocolEndpoint::~ProtocolEndpoint() { Close(); }

// Port 0 lets the system choose. CreateFailed leaves no socket and no watch, whereas
// BroadcastFailed returns with both in place until Close.
ProtocolEndpoint::OpenResult ProtocolEndpoint::Open(std::uint32_t bindIp) {
  if (!socket_.Open(0, bindIp)) return OpenResult::CreateFailed;
  socket_.SetBufferSizes(kReceiveBuffer, kSendBuffer);
  // Only readability is watched at first: a datagram socket is writable nearly all the time, so
  // write interest is switched on by WhenWritable and off again once it fires.
  watch_ = loop_.Watch(socket_.Fd(), true, false, [this](bool readable, bool writable) {
    if (writable) {
      loop_.SetWatchWrite(watch_, false);
      // The call is moved out and the member cleared before it runs, so the call may itself use
      // WhenWritable. Clearing afterwards would wipe that new registration, just as switching
      // write interest off afterwards would cancel it.
      if (auto call = std::move(onWritable_)) {
        onWritable_ = nullptr;
        call();
      }
    }
    if (readable) OnReceive();
  });
  if (!socket_.SetBroadcast(true)) return OpenResult::BroadcastFailed;
  return OpenResult::Ok;
}

void ProtocolEndpoint::Close() {
  // The watch goes before the socket, while its descriptor is still open. Zeroing the handle lets
  // the destructor call Close again after an explicit one.
  if (watch_) loop_.Unwatch(watch_);
  watch_ = 0;
  socket_.Close();
}

SendResult ProtocolEndpoint::SendToHost(std::string_view encoded, const std::string* host, std::uint16_t port) {
  std::uint32_t ip = 0xFFFFFFFFu;
  // A host text that does not resolve gives a default SendResult and nothing is sent; a null host
  // skips the lookup and keeps 255.255.255.255.
  if (host && !ResolveIPv4(*host, ip)) return SendResult{};
  if (transmit_) return transmit_(encoded, ip, port);
  return socket_.SendTo(encoded.data(), encoded.size(), ip, port);
}

SendResult ProtocolEndpoint::SendBroadcastFrom(std::string_view encoded, std::uint32_t local) {
  if (transmit_) return transmit_(encoded, 0xFFFFFFFFu, kDevicePort);
  if (local == 0) return socket_.SendTo(encoded.data(), encoded.size(), 0xFFFFFFFFu, kDevicePort);
  return socket_.SendFrom(encoded.data(), encoded.size(), local, 0xFFFFFFFFu, kDevicePort);
}

std::optional<std::string> DeviceDestination(const std::string& cardText, const IPv4Bytes* local) {
  IPv4Bytes card{};
  if (!ParseIPv4(cardText, card)) return std::nullopt;
  if (!local || InClassfulNetwork(card, *local)) return FormatIPv4(card);
  return std::string();
}

std::optional<std::string> ProtocolEndpoint::Destination(const std::string& cardText) {
  IPv4Bytes card{};
  if (!ParseIPv4(cardText, card)) return std::nullopt;
  // This comes before the classful rule, so a shared address is broadcast to even when it lies in
  // the local network.
  if (byBroadcast_.count(ToHostOrder(card))) return std::string();
  const auto local = local_ ? local_(card) : std::nullopt;
  return DeviceDestination(cardText, local ? &*local : nullptr);
}

bool ProtocolEndpoint::Broadcasts(const std::string& cardText) {
  const auto host = Destination(cardText);
  return host && host->empty();
}

SendError ProtocolEndpoint::SendToDevice(std::string_view encoded, const std::string& cardText) {
  const auto host = Destination(cardText);
  if (!host) return SendError::Other;
  return SendToHost(encoded, host->empty() ? nullptr : &*host).Failure();
}

// Neither the shared addresses nor the classful rule is consulted here, so the datagram goes to
// the card's address even where SendToDevice would broadcast.
SendError ProtocolEndpoint::SendStraight(std::string_view encoded, const std::string& cardText) {
  IPv4Bytes card{};
  if (!ParseIPv4(cardText, card)) return SendError::Other;
  const std::string host = FormatIPv4(card);
  return SendToHost(encoded, &host).Failure();
}

// One call is held at a time: a second registration before the socket turns writable replaces the
// first.
void ProtocolEndpoint::WhenWritable(std::function<void()> call) {
  onWritable_ = std::move(call);
  if (watch_) loop_.SetWatchWrite(watch_, true);
}

void ProtocolEndpoint::OnReceive() {
  for (;;) {
    const RecvResult r = socket_.Receive(buffer_, kMaxDatagram);
    if (r.length <= 0) return;
    if (r.truncated) {  // longer than 512 bytes: never processed cut short
      ++received_;
      continue;
    }
    Receive(buffer_, std::size_t(r.length), r.ip);
  }
}

void ProtocolEndpoint::Receive(const char* encoded, std::size_t length, std::uint32_t sender) {
  ++received_;
  const auto reply = DecodeReply(encoded, length, text_);
  // A datagram that does not decode still counts in received_ but never reaches the sink.
  if (!reply) return;
  // A handler may show a message whose loop reads the next datagram into
  // the same buffers: the fields are its own copy.
  const std::string fields(reply->fields);
  sink_.OnReply(reply->command, fields, sender);
}

}  // namespace corvane
