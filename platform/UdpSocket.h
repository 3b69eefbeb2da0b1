// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A non-blocking IPv4 datagram socket. Addresses are in host byte order.
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {

// Why a datagram did not leave. NetworkUnreachable, HostUnreachable and
// NotPermitted are the system's word that nothing can reach the address now
// (no route to it, or sending there refused by a prohibit route or a
// firewall): waiting for an answer is vain.
enum class SendError { None, NetworkUnreachable, HostUnreachable, NotPermitted, Other };
SendError SendErrorOf(int errnoValue);
inline bool Unreachable(SendError e) {
  return e == SendError::NetworkUnreachable || e == SendError::HostUnreachable || e == SendError::NotPermitted;
}

struct SendResult {
  long sent = -1;          // bytes sent, or -1
  bool wouldBlock = false;  // the send buffer is full; try again when writable
  SendError error = SendError::Other;  // when nothing was sent: why
  SendError Failure() const { return sent >= 0 ? SendError::None : error; }
};

struct RecvResult {
  long length = -1;        // bytes received, or -1 when nothing (more) could be read
  bool truncated = false;  // the datagram was longer than the buffer
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  std::uint32_t localIp = 0;  // destination address, when asked for
};

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Creates the socket and binds it to ip:port (0 = any address / system-chosen port).
  bool Open(std::uint16_t port, std::uint32_t ip = 0);
  // Takes over a bound socket made elsewhere (an inherited one, IPv4 or
  // dual-stack IPv6), made non-blocking and close-on-exec; it is closed with
  // this object. Sends and receives stay IPv4.
  bool Adopt(int fd);
  bool SetBroadcast(bool on);
  void SetBufferSizes(int receiveBytes, int sendBytes);
  // Ask for each datagram's destination address (a simulator playing many hosts).
  bool SetReceiveDestination(bool on);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  std::uint16_t LocalPort() const;

  SendResult SendTo(const void* data, std::size_t length, std::uint32_t ip, std::uint16_t port);
  // Sends with a chosen source address (needs a socket bound to any address).
  SendResult SendFrom(const void* data, std::size_t length, std::uint32_t fromIp, std::uint32_t ip,
                      std::uint16_t port);
  RecvResult Receive(void* buffer, std::size_t capacity);

 private:
  int fd_ = -1;
};

// A dotted quad as inet_pton reads it, else a host-name lookup restricted to
// IPv4. Returns false when neither gives an address.
bool ResolveIPv4(const std::string& host, std::uint32_t& ip);

std::string IPv4ToText(std::uint32_t ip);

// The local address a datagram to `ip` would leave from, as the system's
// routes choose it; found without sending anything (a datagram socket is
// connected, which only looks the route up). False when there is no route.
bool RouteSource(std::uint32_t ip, std::uint32_t& source);

}  // namespace corvane
