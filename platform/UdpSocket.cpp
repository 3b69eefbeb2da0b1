// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Wire.h"

namespace corvane {

// Codes without a case of their own become Other, EAGAIN among them, so Unreachable() does not
// take a full buffer for a missing route.
SendError SendErrorOf(int errnoValue) {
  switch (errnoValue) {
    case ENETUNREACH: return SendError::NetworkUnreachable;
    case EHOSTUNREACH: return SendError::HostUnreachable;
    case EACCES:
    case EPERM: return SendError::NotPermitted;
    default: return SendError::Other;
  }
}

UdpSocket::~UdpSocket() { Close(); }

bool UdpSocket::Open(std::uint16_t port, std::uint32_t ip) {
  Close();
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(ip);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    Close();
    return false;
  }
  return true;
}

bool UdpSocket::Adopt(int fd) {
  Close();
  if (fd < 0) return false;
  // Owned from here on, so a failure below closes the descriptor too. The flags are read first and
  // written back with one bit added, because F_SETFL and F_SETFD replace the whole set.
  fd_ = fd;
  const int status = ::fcntl(fd_, F_GETFL);
  const int descriptor = ::fcntl(fd_, F_GETFD);
  if (status < 0 || descriptor < 0 || ::fcntl(fd_, F_SETFL, status | O_NONBLOCK) != 0 ||
      ::fcntl(fd_, F_SETFD, descriptor | FD_CLOEXEC) != 0) {
    Close();
    return false;
  }
  return true;
}

bool UdpSocket::SetBroadcast(bool on) {
  int v = on ? 1 : 0;
  return fd_ >= 0 && ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) == 0;
}

// A size of zero or less leaves that buffer as it is.
void UdpSocket::SetBufferSizes(int receiveBytes, int sendBytes) {
  if (fd_ < 0) return;
  // The FORCE variants pass the system's limits when we may; else best effort.
  if (receiveBytes > 0 && ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBytes, sizeof receiveBytes) != 0)
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes);
  if (sendBytes > 0 && ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUFFORCE, &sendBytes, sizeof sendBytes) != 0)
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof sendBytes);
}

bool UdpSocket::SetReceiveDestination(bool on) {
  int v = on ? 1 : 0;
  return fd_ >= 0 && ::setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &v, sizeof v) == 0;
}

void UdpSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Tells which port the system chose after Open with port 0; a closed socket gives 0. An adopted
// IPv6 socket has its longer address cut to fit, but the port sits at the same offset in both
// forms.
std::uint16_t UdpSocket::LocalPort() const {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

SendResult UdpSocket::SendTo(const void* data, std::size_t length, std::uint32_t ip, std::uint16_t port) {
  SendResult r;
  if (fd_ < 0) return r;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(ip);
  const ssize_t n = ::sendto(fd_, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (n < 0) {
    // ENOBUFS, a lack of buffer space in the system, passes like a full send buffer, so it too
    // means try again.
    r.wouldBlock = (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS);
    r.error = SendErrorOf(errno);
    return r;
  }
  r.sent = n;
  return r;
}

SendResult UdpSocket::SendFrom(const void* data, std::size_t length, std::uint32_t fromIp, std::uint32_t ip,
                               std::uint16_t port) {
  SendResult r;
  if (fd_ < 0) return r;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(ip);
  iovec iov{const_cast<void*>(data), length};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr msg{};
  msg.msg_name = &sa;
  msg.msg_namelen = sizeof sa;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  // CMSG_FIRSTHDR looks at msg_control and msg_controllen, so both must be set before this.
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = IPPROTO_IP;
  c->cmsg_type = IP_PKTINFO;
  c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo pi{};
  // Names the source address for this one datagram. The interface index stays 0, which leaves the
  // choice of interface to routing.
  pi.ipi_spec_dst.s_addr = htonl(fromIp);
  std::memcpy(CMSG_DATA(c), &pi, sizeof pi);
  const ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
  if (n < 0) {
    r.wouldBlock = (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS);
    r.error = SendErrorOf(errno);
    return r;
  }
  r.sent = n;
  return r;
}

// One datagram per call. An empty datagram gives length 0, so a caller emptying the queue must
// stop at -1, not at 0.
RecvResult UdpSocket::Receive(void* buffer, std::size_t capacity) {
  for (;;) {
    RecvResult r;
    if (fd_ < 0) return r;
    // An inherited socket may be a dual-stack IPv6 one: IPv4 senders then
    // come as mapped addresses, and IPv6 senders are no cards.
    sockaddr_storage from{};
    iovec iov{buffer, capacity};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    // Built anew each round, because recvmsg overwrites the name and control lengths with what it
    // used.
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd_, &msg, 0);
    if (n < 0) return r;
    r.length = n;
    r.truncated = (msg.msg_flags & MSG_TRUNC) != 0;
    if (from.ss_family == AF_INET) {
      sockaddr_in sa{};
      std::memcpy(&sa, &from, sizeof sa);
      r.ip = ntohl(sa.sin_addr.s_addr);
      r.port = ntohs(sa.sin_port);
    } else {
      sockaddr_in6 sa{};
      std::memcpy(&sa, &from, sizeof sa);
      // Going round again drops this datagram and starts the next with a fresh result.
      if (from.ss_family != AF_INET6 || !IN6_IS_ADDR_V4MAPPED(&sa.sin6_addr)) continue;
      std::uint32_t mapped = 0;
      // The last 4 of the 16 address bytes hold the IPv4 address in network order: 1, 2, 3, 4
      // become 0x01020304.
      std::memcpy(&mapped, &sa.sin6_addr.s6_addr[12], sizeof mapped);
      r.ip = ntohl(mapped);
      r.port = ntohs(sa.sin6_port);
    }
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
        in_pktinfo pi{};
        std::memcpy(&pi, CMSG_DATA(c), sizeof pi);
        // localIp stays 0 when the datagram carries no such message.
        r.localIp = ntohl(pi.ipi_addr.s_addr);
      }
    }
    return r;
  }
}

bool ResolveIPv4(const std::string& host, std::uint32_t& ip) {
  in_addr a{};
  if (::inet_pton(AF_INET, host.c_str(), &a) == 1) {
    ip = ntohl(a.s_addr);
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  // A name lookup can block, unlike the numeric form above. On failure ip keeps its old value.
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
  // Takes the first result only, and copies it out before the list is freed.
  ip = ntohl(reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(res);
  return true;
}

// The highest byte comes first: 0x01020304 gives the parts 1, 2, 3 and 4.
std::string IPv4ToText(std::uint32_t ip) {
  return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." +
         std::to_string((ip >> 8) & 255) + "." + std::to_string(ip & 255);
}

bool RouteSource(std::uint32_t ip, std::uint32_t& source) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kDevicePort);
  to.sin_addr.s_addr = htonl(ip);
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const bool found = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&from), &length) == 0 &&
                     from.sin_addr.s_addr != 0;
  ::close(fd);
  if (found) source = ntohl(from.sin_addr.s_addr);
  return found;
}

}  // namespace corvane
