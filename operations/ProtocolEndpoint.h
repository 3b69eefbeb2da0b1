#pragma once
// The protocol endpoint: one non-blocking IPv4 datagram socket on a
// system-chosen port, broadcasting permitted, readiness from the event loop.
#include <functional>
#include <optional>
#include <string>

#include "platform/EventLoop.h"
#include "platform/UdpSocket.h"
#include "wire/Address.h"
#include "operations/ReplyDispatcher.h"
#include "wire/Framing.h"

namespace corvane {

// Where a request for one card goes: its own address text, or the limited
// broadcast (an empty text); nothing when the card's address does not parse.
std::optional<std::string> DeviceDestination(const std::string& cardText, const IPv4Bytes* local);

class ProtocolEndpoint {
 public:
  enum class OpenResult { Ok, CreateFailed, BroadcastFailed };

  ProtocolEndpoint(IEventLoop& loop, IReplyHandlers& handlers);
  ~ProtocolEndpoint();

  // On a system-chosen port of bindIp (host order; 0: any address).
  OpenResult Open(std::uint32_t bindIp = 0);
  void Close();
  bool IsOpen() const { return socket_.IsOpen(); }
  std::uint16_t LocalPort() const { return socket_.LocalPort(); }

  // The plain send: a host text (dotted quad, else an IPv4 host-name lookup)
  // or none for 255.255.255.255.
  SendResult SendToHost(std::string_view encoded, const std::string* host, std::uint16_t port = kDevicePort);
  // A request for one card: to its own address when it lies in the PC's
  // classful network, else to the limited broadcast. Without a local address
  // it goes straight to the card; an address text that does not parse sends
  // nothing. Either way the card becomes the peer's.
  SendResult SendToDevice(std::string_view encoded, const std::string& cardText, const IPv4Bytes* local, Peer peer);
  // Straight to the card's address (the Upgrade command), also naming the peer.
  SendResult SendStraightToDevice(std::string_view encoded, const std::string& cardText, Peer peer);

  // Calls once when the socket can take a datagram again.
  void WhenWritable(std::function<void()> call);

  // Reads every waiting datagram and dispatches it.
  void OnReceive();
  ReplyDispatcher& Dispatcher() { return dispatcher_; }
  std::uint64_t DatagramsReceived() const { return received_; }

 private:
  IEventLoop& loop_;
  UdpSocket socket_;
  ReplyDispatcher dispatcher_;
  IEventLoop::Handle watch_ = 0;
  std::function<void()> onWritable_;
  char buffer_[kMaxDatagram + 1] = {};
  std::uint64_t received_ = 0;
};

}  // namespace corvane
