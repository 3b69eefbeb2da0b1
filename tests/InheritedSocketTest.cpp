// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/InheritedSocket.h"
#include "platform/UdpSocket.h"

namespace corvane {
namespace {

// Checks that a UDP socket passed in on descriptor 3 is taken only under the right conditions and
// then carries IPv4 traffic. The first test forks a child for each case, prepares descriptor 3 and
// the LISTEN_ variables there, calls TakeInheritedDatagramSocket and hands the outcome to the
// parent as bits in the exit status. The second gives a socket from MakeSocket to UdpSocket::Adopt
// and exchanges datagrams with a peer over loopback, using PortOf to find where to send. Sockets
// that cannot be made on this machine lead to a printed skip, not a failure.
enum class Bind { None, Loopback, Any, AnyV6Only };

// A socket of the given kind, bound to a free port as told.
int MakeSocket(int family, int type, Bind bind = Bind::Loopback) {
  const int s = ::socket(family, type, 0);
  if (s < 0 || bind == Bind::None) return s;
  int ok = 0;
  if (family == AF_INET) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(bind == Bind::Loopback ? INADDR_LOOPBACK : INADDR_ANY);
    ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    // The option has to be set before bind, as it cannot change afterwards, and it is written even
    // when 0 because the system default may be IPv6-only.
    int v6only = bind == Bind::AnyV6Only ? 1 : 0;
    ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = bind == Bind::Loopback ? in6addr_loopback : in6addr_any;
    ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (ok != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// MakeSocket binds to port 0, so the number the kernel chose has to be read back. The result is in
// host byte order.
std::uint16_t PortOf(int fd) {
  sockaddr_in6 local{};  // the port sits at the same place in both families
  socklen_t length = sizeof local;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  return ntohs(local.sin6_port);
}

// Each case puts something on descriptor 3 and sets the variables, in a child
// process (descriptor 3 and the environment are the process's own), then
// takes the socket. The child reports: taken, environment cleared, and
// descriptor 3 close-on-exec.
TEST(InheritedSocket, TakenOnlyWhenPassedToThisProcessAsADatagramSocketThatReceivesIPv4) {
  // Separate bits, so one exit status carries all three answers: 1 + 2 + 4 = 7 for an accepted
  // socket, 6 for one that is refused but still marked close-on-exec. No sum comes near the 100
  // used for skips.
  enum { kTaken = 1, kEnvironmentCleared = 2, kCloseOnExec = 4 };
  struct Case {
    const char* name;
    std::function<int()> descriptor;  // what lands on descriptor 3 (none when empty)
    const char* pid;                  // "self", another text, or nullptr for unset
    const char* count;
    int expected;
  } cases[] = {
      {"bound UDP for this process", [] { return MakeSocket(AF_INET, SOCK_DGRAM); }, "self", "1",
       kTaken | kEnvironmentCleared | kCloseOnExec},
      {"for another process", [] { return MakeSocket(AF_INET, SOCK_DGRAM); }, "1", "1", kEnvironmentCleared},
      {"pid with trailing text", [] { return MakeSocket(AF_INET, SOCK_DGRAM); }, "self+", "1", kEnvironmentCleared},
      {"no count", [] { return MakeSocket(AF_INET, SOCK_DGRAM); }, "self", nullptr, kEnvironmentCleared},
      {"count zero", [] { return MakeSocket(AF_INET, SOCK_DGRAM); }, "self", "0", kEnvironmentCleared},
      {"no variables", [] { return MakeSocket(AF_INET, SOCK_DGRAM); }, nullptr, nullptr, kEnvironmentCleared},
      {"TCP", [] { return MakeSocket(AF_INET, SOCK_STREAM); }, "self", "1", kEnvironmentCleared | kCloseOnExec},
      {"dual-stack IPv6 on any address", [] { return MakeSocket(AF_INET6, SOCK_DGRAM, Bind::Any); }, "self", "1",
       kTaken | kEnvironmentCleared | kCloseOnExec},
      {"IPv6-only", [] { return MakeSocket(AF_INET6, SOCK_DGRAM, Bind::AnyV6Only); }, "self", "1",
       kEnvironmentCleared | kCloseOnExec},
      {"IPv6 on ::1", [] { return MakeSocket(AF_INET6, SOCK_DGRAM); }, "self", "1",
       kEnvironmentCleared | kCloseOnExec},
      {"unbound UDP", [] { return MakeSocket(AF_INET, SOCK_DGRAM, Bind::None); }, "self", "1",
       kEnvironmentCleared | kCloseOnExec},
      {"a pipe",
       [] {
         int p[2];
         return ::pipe(p) == 0 ? p[0] : -1;
       },
       "self", "1", kEnvironmentCleared | kCloseOnExec},
      {"nothing open", nullptr, "self", "1", kEnvironmentCleared},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(3);
      // With no descriptor function, made is 3 while descriptor 3 is closed, so the block below is
      // skipped and nothing is open there.
      const int made = c.descriptor ? c.descriptor() : 3;
      if (made < 0) ::_exit(100);  // e.g. no IPv6 here
      // After close(3) the new socket may itself land on 3. Then dup2 would change nothing and the
      // close would shut the very descriptor under test.
      if (made != 3) {
        if (::dup2(made, 3) != 3) ::_exit(100);
        ::close(made);
      }
      const auto set = [](const char* name, const char* value) {
        if (!value) return ::unsetenv(name);
        const std::string self = std::to_string(::getpid());
        // The pid is known only inside the child, so "self" is replaced here: in process 4321,
        // "self+" becomes "4321+".
        const std::string text = std::string(value).starts_with("self") ? self + (value + 4) : value;
        return ::setenv(name, text.c_str(), 1);
      };
      set("LISTEN_PID", c.pid);
      set("LISTEN_FDS", c.count);
      ::setenv("LISTEN_FDNAMES", "tftp", 1);
      const std::optional<int> taken = TakeInheritedDatagramSocket();
      int result = 0;
      if (taken && *taken == 3) result |= kTaken;
      if (!std::getenv("LISTEN_PID") && !std::getenv("LISTEN_FDS") && !std::getenv("LISTEN_FDNAMES"))
        result |= kEnvironmentCleared;
      // Read whether or not the socket was taken: the table expects the flag on a refused TCP
      // socket, but not when the pid or count does not match.
      const int flags = ::fcntl(3, F_GETFD);
      // A closed descriptor gives -1, which has every bit set and would otherwise pass as
      // close-on-exec.
      if (flags >= 0 && (flags & FD_CLOEXEC)) result |= kCloseOnExec;
      ::_exit(result);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) {
      std::printf("skipped \"%s\": descriptor 3 could not be set up\n", c.name);
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), c.expected);
  }
}

// As handed over: blocking and inheritable, IPv4 or dual-stack IPv6. Adopted,
// it talks IPv4 both ways, and is closed with its owner.
TEST(InheritedSocket, AnAdoptedSocketTalksIPv4AndIsNonBlockingCloseOnExecAndOwned) {
  const struct {
    const char* name;
    int family;
    Bind bind;
  } cases[] = {{"IPv4", AF_INET, Bind::Loopback}, {"dual-stack IPv6", AF_INET6, Bind::Any}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = MakeSocket(c.family, SOCK_DGRAM, c.bind);
    if (fd < 0) {
      std::printf("skipped \"%s\": no such socket here\n", c.name);
      continue;
    }
    {
      UdpSocket adopted;
      ASSERT_TRUE(adopted.Adopt(fd));
      EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_NONBLOCK);
      EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
      char buffer[16] = {};
      EXPECT_EQ(adopted.Receive(buffer, sizeof buffer).length, -1);  // returns at once when nothing waits
      UdpSocket peer;
      ASSERT_TRUE(peer.Open(0, INADDR_LOOPBACK));
      ASSERT_EQ(peer.SendTo("hi", 2, INADDR_LOOPBACK, PortOf(fd)).sent, 2);
      const auto receive = [&buffer](UdpSocket& s) {
        RecvResult r;
        // Waits about two seconds at most, 2000 tries with a millisecond's sleep, because the
        // socket no longer blocks. A fresh RecvResult must have a negative length for the loop to
        // start.
        for (int i = 0; i < 2000 && r.length < 0; ++i) {
          r = s.Receive(buffer, sizeof buffer);
          if (r.length < 0) ::usleep(1000);
        }
        return r;
      };
      const RecvResult got = receive(adopted);
      EXPECT_EQ(got.length, 2);
      EXPECT_EQ(got.ip, INADDR_LOOPBACK);
      EXPECT_EQ(got.port, peer.LocalPort());
      ASSERT_EQ(adopted.SendTo("ok", 2, got.ip, got.port).sent, 2);
      const RecvResult answer = receive(peer);
      EXPECT_EQ(answer.length, 2);
      EXPECT_EQ(answer.port, PortOf(fd));
    }
    // The block above ended the owner's life, so the descriptor must be closed by now.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  }
}

}  // namespace
}  // namespace corvane
