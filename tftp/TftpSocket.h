#pragma once
// The TFTP server bound to its socket and to the main window.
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

// The served file: a regular file only, read with positional reads.
class RawTftpFile : public ITftpFile {
 public:
  bool Open(const std::string& path) override { return file_.Open(path); }
  void Close() override { file_.Close(); }
  std::int64_t Size() override { return file_.Size(); }
  std::int64_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t n) override {
    return file_.ReadAt(offset, buffer, n);
  }

 private:
  RawFile file_;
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
  void OnRetransmitTick();
  TftpServer& Server() { return server_; }

 private:
  bool Serve();
  void Send(std::uint32_t ip, std::uint16_t port, const std::uint8_t* data, std::size_t length) override;
  void Apply(const TftpEffects& effects);

  IEventLoop& loop_;
  ITftpHost& host_;
  UdpSocket socket_;
  RawTftpFile file_;
  TftpServer server_;
  IEventLoop::Handle watch_ = 0;
  std::uint8_t buffer_[kTftpMaxRequest] = {};
};

}  // namespace corvane
