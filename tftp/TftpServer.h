// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The TFTP server as a state machine without I/O of its own.
//
// Theory of operation: cards fetch the two chosen files with read requests
// ("octet" only, 512-byte blocks, lock-step). A client is its IPv4 address;
// at most 10 run at once and all read one shared open file, opened for the
// first accepted transfer and closed when the last one ends. The file is
// served up to the size it had at open, whatever happens to it later.
// Everything leaves from the server's own port; refusals go to the card's
// protocol port 3456. The retransmission tick (100 ms) resends a block every
// 30 ticks without an acknowledgement and abandons the transfer at the fifth
// expiry. A block that cannot be read abandons its transfer at once, with an
// ERROR to the client: a file cut short is never passed off as complete.
// Only an address that was told to fetch a name is served that name.
//
// The engine takes datagrams and ticks; it sends through ITftpSender and
// hands back effects (kinds and data, no texts), which the caller carries out
// once the table and the file are consistent again.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Wire.h"

namespace corvane {

inline constexpr std::size_t kTftpMaxRequest = 256;
inline constexpr int kTftpMaxSessions = 10;
inline constexpr int kTftpRetransmitTicks = 30;
inline constexpr int kTftpMaxSends = 5;
// 65,535 blocks or more would wrap the 16-bit block number.
inline constexpr std::int64_t kTftpMaxFileSize = 65535LL * std::int64_t(kTftpBlock);
// A file ends with a block shorter than 512 bytes (empty after full ones),
// and that last block's number must still fit 16 bits: 65,535 blocks hold
// at most 65,534 full ones and one short one.
inline constexpr std::int64_t kTftpLargestFile = kTftpMaxFileSize - 1;
inline constexpr bool TftpCanServe(std::int64_t size) { return size >= 0 && size <= kTftpLargestFile; }

struct TftpSession {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  std::int32_t block = 1;
  bool final = false;
  int countdown = kTftpRetransmitTicks;
  int retries = 0;
};

enum class TftpAbandon {
  ClientSilent,  // no matching acknowledgement after five sends
  FinalUnacknowledged,  // the same, for the final block: the client may hold the whole file
  ReadError,     // the file could not be read up to its size at open
};

struct TftpEffect {
  enum Kind {
    Accepted,            // a read request became a transfer: ip, name
    Progress,            // a block other than the final one was acknowledged: ip, block (the one now sent)
    Completed,           // the final block was acknowledged: ip
    Abandoned,           // the transfer ended without the whole file: ip, reason
    TooManyConnections,  // ten transfers run already; the client got no reply: ip, name
    CannotOpen,          // the file could not be opened as a regular file; no reply: ip, name
    FileTooLarge,        // too many blocks for TFTP; refused with code 3: ip, name
    NameRefused,         // a name the client may not fetch (now); refused with code 1: ip, name
  };
  Kind kind = Accepted;
  std::uint32_t ip = 0;
  std::string name;
  int block = 0;
  TftpAbandon reason = TftpAbandon::ClientSilent;

  static TftpEffect Of(Kind kind, std::uint32_t ip, std::string name = {}) {
    TftpEffect e;
    e.kind = kind;
    e.ip = ip;
    e.name = std::move(name);
    return e;
  }
  static TftpEffect ProgressOf(std::uint32_t ip, int block) {
    TftpEffect e = Of(Progress, ip);
    e.block = block;
    return e;
  }
  static TftpEffect AbandonedOf(std::uint32_t ip, TftpAbandon reason) {
    TftpEffect e = Of(Abandoned, ip);
    e.reason = reason;
    return e;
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
  // The size at open; below 0 when it cannot be had.
  virtual std::int64_t Size() = 0;
  // Up to n bytes at offset: the count read (short only at the end of the
  // file), or below 0 on a read error.
  virtual std::int64_t ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t n) = 0;
};

class TftpServer {
 public:
  // resolve: the full path served to a client under a requested name, or nothing.
  using Resolve = std::function<std::optional<std::string>(std::uint32_t ip, std::string_view name)>;
  TftpServer(ITftpFile& file, Resolve resolve);

  void Authorize(std::uint32_t ip, const std::string& name) { allowed_[ip].insert(name); }
  void Revoke(std::uint32_t ip) { allowed_.erase(ip); }
  bool IsAuthorized(std::uint32_t ip, std::string_view name) const;

  void OnDatagram(const std::uint8_t* data, std::size_t length, std::uint32_t ip, std::uint16_t port,
                  ITftpSender& out, TftpEffects& effects);
  void OnRetransmitTick(ITftpSender& out, TftpEffects& effects);

  const std::vector<TftpSession>& Sessions() const { return sessions_; }
  std::uint16_t BlockCount() const { return blockCount_; }
  bool FileOpen() const { return !openPath_.empty(); }

 private:
  void OnReadRequest(const std::uint8_t* data, std::size_t length, std::uint32_t ip, std::uint16_t port,
                     ITftpSender& out, TftpEffects& effects);
  void OnAck(const std::uint8_t* data, std::size_t length, std::uint32_t ip, ITftpSender& out,
             TftpEffects& effects);
  // False when the block could not be read: the transfer must be abandoned.
  bool SendBlock(TftpSession& s, ITftpSender& out);
  void Refuse(std::uint32_t ip, std::uint16_t code, ITftpSender& out);
  void End(std::uint32_t ip);
  void AbandonOnReadError(const TftpSession& s, ITftpSender& out, TftpEffects& effects);
  void RemoveSession(std::uint32_t ip);
  void CloseFileIfIdle();

  ITftpFile& file_;
  Resolve resolve_;
  std::vector<TftpSession> sessions_;
  std::string openPath_;  // the file open now; empty: none
  std::int64_t openSize_ = 0;  // its size at open: never served past it
  std::uint16_t blockCount_ = 0;
  std::map<std::uint32_t, std::set<std::string, std::less<>>> allowed_;
  std::uint8_t packet_[4 + kTftpBlock] = {};
};

}  // namespace corvane
