// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The TFTP server bound to its socket and to the main window.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/UdpSocket.h"
#include "tftp/TftpServer.h"

namespace corvane {

class ITftpHost {
 public:
  virtual ~ITftpHost() = default;
  // Each effect as the engine hands it back, once its table and file are
  // consistent (a host may run a modal loop here).
  virtual void OnTftpEffect(const TftpEffect& effect) = 0;
  // The file served to the client under the name it asks for, or nothing.
  virtual std::optional<std::string> ServedPath(std::uint32_t ip, std::string_view name) = 0;
};

// The served file: a regular file only, read whole when it is opened, so
// that every block goes out as the file was then, whatever happens to the
// file on disk during the transfer. A file pinned beforehand (the bytes a
// checksum was taken from) is served instead of what its path holds.
class SnapshotTftpFile : public ITftpFile {
 public:
  bool Open(const std::string& path) override;
  void Close() override { bytes_.reset(); }
  std::int64_t Size() override { return size_; }
  std::int64_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t n) override;

  void Pin(const std::string& path, std::shared_ptr<const std::string> bytes) { pinned_[path] = std::move(bytes); }

 private:
  std::map<std::string, std::shared_ptr<const std::string>> pinned_;
  std::shared_ptr<const std::string> bytes_;
  std::int64_t size_ = -1;
};

class TftpSocket : private ITftpSender {
 public:
  TftpSocket(IEventLoop& loop, ITftpHost& host);
  ~TftpSocket();
  bool Open(std::uint16_t port);
  // Serves on a socket bound elsewhere (inherited from the port-69 launcher).
  bool Adopt(int fd);
  void Close();
  bool IsOpen() const { return socket_.IsOpen(); }
  std::uint16_t LocalPort() const { return socket_.LocalPort(); }

  void OnReceive();
  // The window's timer 2: one tick of the server's clock.
  void OnRetransmitTick();
  // The server on the loop's clock (milliseconds) under `timing`: the socket
  // keeps a timer at the server's next deadline, which the loop sleeps to,
  // and nobody ticks OnRetransmitTick.
  void TimeByLoop(const TftpTiming& timing);
  TftpServer& Server() { return server_; }
  // Serve these bytes when a card asks for the file at path: the transfer
  // then sends exactly what the caller took its checksum from.
  void Pin(const std::string& path, std::shared_ptr<const std::string> bytes) { file_.Pin(path, std::move(bytes)); }

 private:
  bool Serve();
  void Send(std::uint32_t ip, std::uint16_t port, const std::uint8_t* data, std::size_t length) override;
  void Apply(const TftpEffects& effects);
  // Sets the timer to the server's next deadline (TimeByLoop).
  void Rearm();
  void OnDeadline();

  IEventLoop& loop_;
  ITftpHost& host_;
  UdpSocket socket_;
  SnapshotTftpFile file_;
  TftpServer server_;
  IEventLoop::Handle watch_ = 0;
  bool loopTimed_ = false;
  IEventLoop::Handle timer_ = 0;
  std::int64_t armedFor_ = 0;
  std::uint64_t armings_ = 0;  // a stale expiry, posted before the timer was set anew, is ignored
  std::uint8_t buffer_[kTftpMaxRequest] = {};
};

}  // namespace corvane
