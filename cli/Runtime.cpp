// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Runtime.h"

#include <cerrno>

namespace corvane::cli {

namespace {
constexpr std::int64_t kRetransmitMs = 100;  // the TFTP server's tick
}  // namespace

Runtime::Runtime()
    : exchanges_([this] { return loop_.NowMs(); }, 1000),
      endpoint_(loop_, *this),
      tftp_(loop_, *this),
      network_{loop_, exchanges_, endpoint_, traffic_, &tftp_} {
  traffic_.Add(exchanges_);
}

Runtime::~Runtime() {
  traffic_.Remove(exchanges_);
  endpoint_.Close();
  tftp_.Close();
}

bool Runtime::OpenEndpoint(std::uint32_t bindIp) { return endpoint_.Open(bindIp) == ProtocolEndpoint::OpenResult::Ok; }

Runtime::TftpOpen Runtime::OpenTftp(std::optional<int> inheritedFd, std::uint16_t port) {
  errno = 0;
  if (inheritedFd ? tftp_.Adopt(*inheritedFd) : tftp_.Open(port)) return TftpOpen::Ok;
  if (errno == EADDRINUSE) return TftpOpen::InUse;
  if (errno == EACCES || errno == EPERM) return TftpOpen::NotPermitted;
  return TftpOpen::Failed;
}

void Runtime::RunUntil(const std::function<bool()>& done, int tickMs) {
  if (done()) return;
  bool quit = false;
  const auto check = [&] {
    if (!quit && done()) {
      quit = true;
      loop_.Quit(0);
    }
  };
  const auto timer = loop_.StartTimer(tickMs, [&] {
    const std::int64_t now = loop_.NowMs();
    exchanges_.Expire();
    if (tftp_.IsOpen() && now - lastRetransmit_ >= kRetransmitMs) {
      lastRetransmit_ = now;
      tftp_.OnRetransmitTick();
    }
    check();
  });
  // Whatever arrives may end the wait before the next tick.
  const auto outer = std::move(arrived_);
  arrived_ = check;
  loop_.Run();
  arrived_ = outer;
  loop_.StopTimer(timer);
}

void Runtime::OnReply(ReplyCommand command, std::string_view fields, std::uint32_t sender) {
  traffic_.OnReply(command, fields, sender);
  if (arrived_) arrived_();
}

void Runtime::OnTftpEffect(const TftpEffect& e) {
  traffic_.OnTftpEffect(e);
  if (arrived_) arrived_();
}

std::optional<std::string> Runtime::ServedPath(std::uint32_t ip, std::string_view name) {
  return traffic_.ServedPath(ip, name);
}

}  // namespace corvane::cli
