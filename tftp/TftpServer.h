#pragma once
// The TFTP server as a state machine without I/O of its own.
//
// Theory of operation: cards fetch the two chosen files with read requests
// ("octet" only, 512-byte blocks, lock-step). A client is its IPv4 address;
// at most 10 run at once and all read one shared open file, opened for the
// first accepted transfer and closed when the last one ends. Everything
// leaves from the server's own port; refusals go to the card's protocol
// port 3456. The retransmission tick (100 ms) resends a block every 30 ticks
// without an acknowledgement and abandons the transfer at the fifth expiry.
// Only an address that was told to fetch a name is served that name.
//
// The engine takes datagrams and ticks; it sends through ITftpSender and
// hands back effects (progress, completion, messages), which the caller
// carries out once the table and the file are consistent again.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "window/Dialog.h"

namespace corvane {

inline constexpr std::size_t kTftpBlock = 512;
inline constexpr std::size_t kTftpMaxRequest = 256;
inline constexpr int kTftpMaxSessions = 10;
inline constexpr int kTftpRetransmitTicks = 30;
inline constexpr int kTftpMaxSends = 5;
inline constexpr std::uint16_t kCardProtocolPort = 3456;
// 65,535 blocks or more would wrap the 16-bit block number.
inline constexpr std::int64_t kTftpMaxFileSize = 65535LL * 512;

struct TftpSession {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  std::int32_t block = 1;
  bool final = false;
  int countdown = kTftpRetransmitTicks;
  int retries = 0;
};

struct TftpEffect {
  enum Kind { RequestProgress, ProgressPos, CloseProgress, Completed, Message } kind;
  int value = 0;
  std::string text, title;
  MbIcon icon = MbIcon::None;

  static TftpEffect Of(Kind kind, int value = 0) { return TftpEffect{kind, value, {}, {}, MbIcon::None}; }
  static TftpEffect Box(std::string text, std::string title, MbIcon icon) {
    return TftpEffect{Message, 0, std::move(text), std::move(title), icon};
  }
};
using TftpEffects = std::vector<TftpEffect>;

class ITftpSender {
 public:
  virtual ~ITftpSender() = default;
  virtual void Send(std::uint32_t ip, std::uint16_t port, const std::uint8_t* data, std::size_t length) = 0;
};

class ITftpFile {
 public:
  virtual ~ITftpFile() = default;
  virtual bool Open(const std::string& path) = 0;
  virtual void Close() = 0;
  virtual std::int64_t Size() = 0;
  virtual std::size_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t n) = 0;
};

class TftpServer {
 public:
  // resolve: the full path served under a requested name, or nothing.
  TftpServer(ITftpFile& file, std::function<std::optional<std::string>(std::string_view)> resolve);

  void Authorize(std::uint32_t ip, const std::string& name) { allowed_[ip].insert(name); }
  void Revoke(std::uint32_t ip) { allowed_.erase(ip); }
  bool IsAuthorized(std::uint32_t ip, std::string_view name) const;

  void OnDatagram(const std::uint8_t* data, std::size_t length, std::uint32_t ip, std::uint16_t port,
                  ITftpSender& out, TftpEffects& effects);
  void OnRetransmitTick(ITftpSender& out, TftpEffects& effects);

  const std::vector<TftpSession>& Sessions() const { return sessions_; }
  std::uint16_t BlockCount() const { return blockCount_; }
  bool FileOpen() const { return !openName_.empty(); }

 private:
  void OnReadRequest(const std::uint8_t* data, std::size_t length, std::uint32_t ip, std::uint16_t port,
                     ITftpSender& out, TftpEffects& effects);
  void OnAck(const std::uint8_t* data, std::size_t length, std::uint32_t ip, ITftpSender& out,
             TftpEffects& effects);
  void SendBlock(TftpSession& s, ITftpSender& out);
  void Refuse(std::uint32_t ip, std::uint16_t code, ITftpSender& out);
  void RemoveSession(std::uint32_t ip);
  void CloseFileIfIdle();

  ITftpFile& file_;
  std::function<std::optional<std::string>(std::string_view)> resolve_;
  std::vector<TftpSession> sessions_;
  std::string openName_;  // the chosen name the open file serves; empty: none open
  std::uint16_t blockCount_ = 0;
  std::map<std::uint32_t, std::set<std::string, std::less<>>> allowed_;
  std::uint8_t packet_[4 + kTftpBlock] = {};
};

}  // namespace corvane
