// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Runtime.h"

namespace corvane::cli {

Runtime::Runtime()
    : exchanges_([this] { return loop_.NowMs(); }, 1000), endpoint_(loop_, *this), tftp_(loop_, *this) {
  // What the command line's exchanges and transfers do on a lossy link: tell
  // the card again, and resend blocks as the round trips say.
  exchanges_.SetResend(kCommandLineResend);
}

Runtime::~Runtime() {
  endpoint_.Close();
  tftp_.Close();
}

bool Runtime::OpenEndpoint(std::uint32_t bindIp) { return endpoint_.Open(bindIp) == ProtocolEndpoint::OpenResult::Ok; }

bool Runtime::OpenTftp(std::optional<int> inheritedFd, std::uint16_t port) {
  if (!(inheritedFd ? tftp_.Adopt(*inheritedFd) : tftp_.Open(port))) return false;
  tftp_.TimeByLoop(kCommandLineTftpTiming);
  return true;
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
    if (transfer) transfer->OnTick(now);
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
  Dispatch(command, fields, sender);
  if (arrived_) arrived_();
}

void Runtime::Dispatch(ReplyCommand command, std::string_view fields, std::uint32_t sender) {
  if (command == ReplyCommand::Discover) {
    exchanges_.Deliver(command, fields, sender);
    if (onDiscover) {
      FieldReader reader(fields);
      onDiscover(reader, sender);
    }
    return;
  }
  if (transfer && transfer->Running(sender) && (command == ReplyCommand::Upgrade || command == ReplyCommand::Error)) {
    FieldReader reader(fields);
    std::string_view word;
    if (!reader.Next(word) || word.empty()) return;
    if (command == ReplyCommand::Error) transfer->OnError(sender, word[0], loop_.NowMs());
    else if (word == "OK") transfer->OnOk(sender, loop_.NowMs());
    return;
  }
  exchanges_.Deliver(command, fields, sender);
}

void Runtime::OnTftpEffect(const TftpEffect& e) {
  if (!transfer) return;
  switch (e.kind) {
    case TftpEffect::Accepted: transfer->OnAccepted(e.ip, e.name, loop_.NowMs()); break;
    case TftpEffect::Completed: transfer->OnCompleted(e.ip, loop_.NowMs()); break;
    case TftpEffect::Abandoned:
      transfer->OnAbandoned(e.ip, loop_.NowMs(), e.reason == TftpAbandon::FinalUnacknowledged);
      break;
    case TftpEffect::NameRefused: transfer->OnNameRefused(e.ip, e.name, loop_.NowMs()); break;
    default: break;
  }
  if (arrived_) arrived_();
}

std::optional<std::string> Runtime::ServedPath(std::uint32_t ip, std::string_view name) {
  if (transfer && transfer->Serves(ip, name)) return transfer->Path();
  return std::nullopt;
}

SendError Runtime::Send(const TransferCard& card, const std::string& encoded) {
  const std::string host = FormatIPv4(FromHostOrder(card.ip));
  return endpoint_.SendToHost(encoded, &host).Failure();
}

void Runtime::Authorize(std::uint32_t ip, const std::string& name) { tftp_.Server().Authorize(ip, name); }

void Runtime::Revoke(std::uint32_t ip) { tftp_.Server().Revoke(ip); }

}  // namespace corvane::cli
