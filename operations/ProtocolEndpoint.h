// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The protocol endpoint: one non-blocking IPv4 datagram socket on a
// system-chosen port, broadcasting permitted, readiness from the event loop.
// Every reply it reads goes, decoded, to its sink; the sink decides who
// takes it.
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/EventLoop.h"
#include "platform/UdpSocket.h"
#include "wire/Address.h"
#include "wire/Framing.h"

namespace corvane {

// Where a request for one card goes: its own address text, or the limited
// broadcast (an empty text); nothing when the card's address does not parse.
std::optional<std::string> DeviceDestination(const std::string& cardText, const IPv4Bytes* local);

class IReplySink {
 public:
  virtual ~IReplySink() = default;
  // A reply of ours: its command, its fields and its sender (host order).
  virtual void OnReply(ReplyCommand command, std::string_view fields, std::uint32_t sender) = 0;
};

// What the operations send their requests through.
class IRequestSender {
 public:
  virtual ~IRequestSender() = default;
  // A request for one card by the classful rule: to its own address when it
  // lies in the PC's classful network (or when no local address is known),
  // else to the limited broadcast. None when it left; Other when the card's
  // address text does not parse; else why the system would not send it.
  virtual SendError SendToDevice(std::string_view encoded, const std::string& cardText) = 0;
  // Straight to the card's address.
  virtual SendError SendStraight(std::string_view encoded, const std::string& cardText) = 0;
  // Whether SendToDevice sends a request for the card to the limited
  // broadcast: then every card that shares its address hears it.
  virtual bool Broadcasts(const std::string& cardText) = 0;
};

class ProtocolEndpoint : public IRequestSender {
 public:
  enum class OpenResult { Ok, CreateFailed, BroadcastFailed };

  ProtocolEndpoint(IEventLoop& loop, IReplySink& sink);
  ~ProtocolEndpoint() override;

  // On a system-chosen port of bindIp (host order; 0: any address).
  OpenResult Open(std::uint32_t bindIp = 0);
  void Close();
  bool IsOpen() const { return socket_.IsOpen(); }
  std::uint16_t LocalPort() const { return socket_.LocalPort(); }

  // The PC's address that the classful rule judges a request for a card
  // against: the window's selected subnet for every card, the command
  // line's choice per card. Unset or nothing: straight to the card.
  using LocalAddressOf = std::function<std::optional<IPv4Bytes>(const IPv4Bytes& card)>;
  void SetLocalAddress(LocalAddressOf local) { local_ = std::move(local); }

  // Where datagrams go instead of the socket (tests): the bytes and the
  // destination (host order; 255.255.255.255 for the limited broadcast).
  using Transmitter = std::function<SendResult(std::string_view encoded, std::uint32_t ip, std::uint16_t port)>;
  void SetTransmitter(Transmitter transmit) { transmit_ = std::move(transmit); }

  // The plain send: a host text (dotted quad, else an IPv4 host-name lookup)
  // or none for 255.255.255.255.
  SendResult SendToHost(std::string_view encoded, const std::string* host, std::uint16_t port = kDevicePort);
  // The limited broadcast out of the interface that holds a local address
  // (host order), as a socket bound to that address would send it; 0: as
  // the routes choose.
  SendResult SendBroadcastFrom(std::string_view encoded, std::uint32_t local);
  // Several cards answer at this address (host order): a request for one of
  // them goes by the limited broadcast, which they take only when it names
  // their MAC, also inside the PC's classful network (sent to the address,
  // it would reach whichever card the PC's address resolution settled on).
  void ReachByBroadcast(std::uint32_t card) { byBroadcast_.insert(card); }
  SendError SendToDevice(std::string_view encoded, const std::string& cardText) override;
  SendError SendStraight(std::string_view encoded, const std::string& cardText) override;
  bool Broadcasts(const std::string& cardText) override;
  // Where SendToDevice sends a request for the card (DeviceDestination).
  std::optional<std::string> Destination(const std::string& cardText);

  // Calls once when the socket can take a datagram again.
  void WhenWritable(std::function<void()> call);

  // Reads every waiting datagram and hands each reply to the sink.
  void OnReceive();
  // One datagram as if it had just been read (tests, fuzzing).
  void Receive(const char* encoded, std::size_t length, std::uint32_t sender);
  std::uint64_t DatagramsReceived() const { return received_; }

 private:
  IEventLoop& loop_;
  IReplySink& sink_;
  UdpSocket socket_;
  LocalAddressOf local_;
  std::set<std::uint32_t> byBroadcast_;
  Transmitter transmit_;
  IEventLoop::Handle watch_ = 0;
  std::function<void()> onWritable_;
  char buffer_[kMaxDatagram + 1] = {};
  std::uint8_t text_[kMaxDecodedText] = {};
  std::uint64_t received_ = 0;
};

}  // namespace corvane
