// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every command that talks to cards runs on: one event loop, one
// protocol endpoint, the exchanges (timed in milliseconds, any number at
// once), and, for the transfers, the TFTP server and the transfer engine.
// Replies go to whoever waits for them: a Discover reply to the discovery
// (anyone may answer it) and to the exchanges, an Upgrade or Error reply of
// a running transfer card to the engine, every other reply to the exchanges.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "operations/Exchanges.h"
#include "operations/ProtocolEndpoint.h"
#include "operations/TransferEngine.h"
#include "platform/PosixEventLoop.h"
#include "tftp/TftpSocket.h"

namespace corvane::cli {

class Runtime : public IReplySink, public ITftpHost, public ITransferPort {
 public:
  Runtime();
  ~Runtime() override;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // On a system-chosen port of bindIp (host order; 0: any address).
  bool OpenEndpoint(std::uint32_t bindIp = 0);
  // The TFTP server: on the inherited socket when there is one, else on `port`.
  bool OpenTftp(std::optional<int> inheritedFd, std::uint16_t port);

  PosixEventLoop& Loop() { return loop_; }
  ProtocolEndpoint& Endpoint() { return endpoint_; }
  Exchanges& Waits() { return exchanges_; }
  TftpSocket& Tftp() { return tftp_; }

  // Runs the loop until `done` says so; it is asked after every tick (every
  // `tickMs`) and whenever something arrived. Each tick ends the waits that
  // ran out, tells again what is due, and moves the transfer on. The TFTP
  // server keeps its own timer, at its next deadline.
  void RunUntil(const std::function<bool()>& done, int tickMs = 20);

  // Discover replies, besides those the exchanges wait for.
  std::function<void(FieldReader&, std::uint32_t)> onDiscover;
  // The transfer whose cards' replies and fetches count; its port is this.
  TransferEngine* transfer = nullptr;

  // IReplySink
  void OnReply(ReplyCommand command, std::string_view fields, std::uint32_t sender) override;
  // ITftpHost
  void OnTftpEffect(const TftpEffect& effect) override;
  std::optional<std::string> ServedPath(std::uint32_t ip, std::string_view name) override;
  // ITransferPort
  SendError Send(const TransferCard& card, const std::string& encoded) override;
  void Authorize(std::uint32_t ip, const std::string& name) override;
  void Revoke(std::uint32_t ip) override;

 private:
  PosixEventLoop loop_;
  Exchanges exchanges_;
  ProtocolEndpoint endpoint_;
  TftpSocket tftp_;
  void Dispatch(ReplyCommand command, std::string_view fields, std::uint32_t sender);

  std::function<void()> arrived_;
};

}  // namespace corvane::cli
