// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InheritedSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace corvane {

namespace {

// Digits only, no sign, no overflow.
std::optional<long> ParseCount(const char* text) {
  if (!text || !*text) return std::nullopt;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9' || value > 100000000) return std::nullopt;
    value = value * 10 + (*p - '0');
  }
  return value;
}

// Bound to a port, and receiving IPv4: an IPv4 socket, or an IPv6 one on the
// any-address that is not IPv6-only (what `systemd-socket-activate -l 69`
// and `ListenDatagram=69` make).
bool ServesIPv4(int fd) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return false;
  if (local.ss_family == AF_INET) {
    sockaddr_in v4{};
    std::memcpy(&v4, &local, sizeof v4);
    return v4.sin_port != 0;
  }
  if (local.ss_family != AF_INET6) return false;
  sockaddr_in6 v6{};
  std::memcpy(&v6, &local, sizeof v6);
  int v6only = 1;
  socklen_t optionLength = sizeof v6only;
  return v6.sin6_port != 0 && IN6_IS_ADDR_UNSPECIFIED(&v6.sin6_addr) &&
         ::getsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, &optionLength) == 0 && v6only == 0;
}

}  // namespace

std::optional<int> TakeInheritedDatagramSocket() {
  const std::optional<long> pid = ParseCount(std::getenv("LISTEN_PID"));
  const std::optional<long> count = ParseCount(std::getenv("LISTEN_FDS"));
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_FDNAMES");
  if (!pid || !count || *pid != long(::getpid()) || *count < 1) return std::nullopt;

  // Ours now: none may leak into a program this one starts.
  const long open = ::sysconf(_SC_OPEN_MAX);
  for (long fd = kFirstInheritedFd; fd < kFirstInheritedFd + *count && (open < 0 || fd < open); ++fd) {
    const int flags = ::fcntl(int(fd), F_GETFD);
    if (flags >= 0) ::fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
  }

  const int fd = kFirstInheritedFd;
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_DGRAM) return std::nullopt;
  if (!ServesIPv4(fd)) return std::nullopt;
  return fd;
}

}  // namespace corvane
