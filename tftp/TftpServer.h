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
// protocol port 3456. A block without its acknowledgement is sent again and
// a silent transfer abandoned as the caller's timing says (TftpTiming.h):
// the window's ticks of 100 ms resend every 30 ticks and abandon at the
// fifth expiry; the command line's clock of milliseconds follows each
// transfer's measured round trips. A duplicate acknowledgement never causes
// a resend. A block that cannot be read abandons its transfer at once, with an
// ERROR to the client: a file cut short is never passed off as complete.
// Only an address that was told to fetch a name is served that name.
//
// The engine takes datagrams and the time (or ticks); it sends through
// ITftpSender, tells when it next needs the time, and hands back effects
// (kinds and data, no texts), which the caller carries out once the table
// and the file are consistent again.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Wire.h"
#include "tftp/TftpTiming.h"

namespace corvane {

inline constexpr std::size_t kTftpMaxRequest = 256;
inline constexpr int kTftpMaxSessions = 10;
inline constexpr int kTftpRetransmitTicks = 30;
inline constexpr int kTftpMaxSends = 5;
// The window's timing, in ticks of 100 ms: a block every 30 ticks, the
// transfer abandoned at the fifth expiry.
inline constexpr TftpTiming kWindowTftpTiming{kTftpRetransmitTicks, kTftpRetransmitTicks, kTftpRetransmitTicks,
                                              kTftpRetransmitTicks * kTftpMaxSends};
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
  int countdown = kTftpRetransmitTicks;  // time left before the block goes again
  int retries = 0;                       // expiries since the last acknowledgement
  // The block's clock, in the timing's units.
  std::int64_t deadline = 0;    // when it goes again, or the transfer is abandoned
  std::int64_t sentAt = 0;      // its first send
  std::int64_t progressAt = 0;  // the transfer's last progress: accepted, or a block acknowledged
  std::int64_t wait = 0;        // the present wait
  int resentInARow = 0;         // blocks in a row that needed a resend
  RoundTripEstimate rtt;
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
  TftpServer(ITftpFile& file, Resolve resolve, TftpTiming timing = kWindowTftpTiming);
  // For transfers accepted from now on and for the waits that follow.
  void SetTiming(const TftpTiming& timing) { timing_ = timing; }

  void Authorize(std::uint32_t ip, const std::string& name) { allowed_[ip].insert(name); }
  void Revoke(std::uint32_t ip) { allowed_.erase(ip); }
  bool IsAuthorized(std::uint32_t ip, std::string_view name) const;

  // A datagram at `now`, in the timing's units.
  void OnDatagram(const std::uint8_t* data, std::size_t length, std::uint32_t ip, std::uint16_t port,
                  std::int64_t now, ITftpSender& out, TftpEffects& effects);
  // Sends again the blocks due at `now` and abandons the transfers silent
  // too long; after an abandoned one, the rest wait for the next call.
  void OnTimer(std::int64_t now, ITftpSender& out, TftpEffects& effects);
  // When OnTimer is next needed; nothing without transfers.
  std::optional<std::int64_t> NextDeadline() const;

  // The window's clock: each retransmission tick is one unit of time, and a
  // datagram arrives at the last tick.
  void OnDatagram(const std::uint8_t* data, std::size_t length, std::uint32_t ip, std::uint16_t port,
                  ITftpSender& out, TftpEffects& effects) {
    OnDatagram(data, length, ip, port, ticks_, out, effects);
  }
  void OnRetransmitTick(ITftpSender& out, TftpEffects& effects) { OnTimer(++ticks_, out, effects); }

  const std::vector<TftpSession>& Sessions() const { return sessions_; }
  std::uint16_t BlockCount() const { return blockCount_; }
  bool FileOpen() const { return !openPath_.empty(); }

 private:
  void OnReadRequest(const std::uint8_t* data, std::size_t length, std::uint32_t ip, std::uint16_t port,
                     std::int64_t now, ITftpSender& out, TftpEffects& effects);
  void OnAck(const std::uint8_t* data, std::size_t length, std::uint32_t ip, std::int64_t now, ITftpSender& out,
             TftpEffects& effects);
  // A block went out for the first time at now: its wait begins.
  void Arm(TftpSession& s, std::int64_t now);
  // False when the block could not be read: the transfer must be abandoned.
  bool SendBlock(TftpSession& s, ITftpSender& out);
  void Refuse(std::uint32_t ip, std::uint16_t code, ITftpSender& out);
  void End(std::uint32_t ip);
  void AbandonOnReadError(const TftpSession& s, ITftpSender& out, TftpEffects& effects);
  void RemoveSession(std::uint32_t ip);
  void CloseFileIfIdle();

  ITftpFile& file_;
  Resolve resolve_;
  TftpTiming timing_;
  std::int64_t ticks_ = 0;
  std::vector<TftpSession> sessions_;
  std::string openPath_;  // the file open now; empty: none
  std::int64_t openSize_ = 0;  // its size at open: never served past it
  std::uint16_t blockCount_ = 0;
  std::map<std::uint32_t, std::set<std::string, std::less<>>> allowed_;
  std::uint8_t packet_[4 + kTftpBlock] = {};
};

}  // namespace corvane
