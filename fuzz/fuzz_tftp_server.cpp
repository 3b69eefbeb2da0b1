// SPDX-License-Identifier: GPL-3.0-or-later
// Sequences of TFTP packets from several clients and ports, with
// retransmission ticks between them, over a file whose size, open, growth and
// read failures the input chooses. Every datagram sent is checked against a
// model of the clients: DATA goes to the address and port that asked, with
// the next block or the same one again, holding exactly the file's bytes as
// they were at open; a completion means the client got the whole file.
//
// Input: 4 bytes of setup [size lo, size hi, flags, fail point], then records
// [client, port, length, bytes...]; a length of 0 is a run of ticks (with
// flag 64, the command line's timing: that many 37 ms on a clock of
// milliseconds, the server called at each of its deadlines on the way).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tftp/TftpServer.h"

namespace {

using corvane::TftpEffect;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

struct File : corvane::ITftpFile {
  std::string content;
  bool openFails = false, sizeFails = false, grows = false, shortReads = false;
  std::int64_t fakeSize = -1;  // a size larger than the content
  std::int64_t failFrom = -1;  // reads from here fail
  bool open = false;
  std::int64_t sizeAtOpen = -1;
  bool Open(const std::string&) override {
    if (openFails) return false;
    open = true;
    sizeAtOpen = sizeFails ? -1 : fakeSize >= 0 ? fakeSize : std::int64_t(content.size());
    return true;
  }
  void Close() override { open = false; }
  std::int64_t Size() override { return sizeAtOpen; }
  std::int64_t ReadAt(std::int64_t off, std::uint8_t* b, std::size_t n) override {
    Check(open);  // never read a closed file
    Check(off >= 0 && off + std::int64_t(n) <= sizeAtOpen);  // never past the size at open
    if (failFrom >= 0 && off + std::int64_t(n) > failFrom) {
      if (!shortReads) return -1;
      n = off < failFrom ? std::size_t(failFrom - off) : 0;  // cut short meanwhile
    }
    if (off >= std::int64_t(content.size())) return 0;
    const std::size_t got = std::min(n, content.size() - std::size_t(off));
    std::memcpy(b, content.data() + off, got);
    return std::int64_t(got);
  }
};

struct Packet {
  std::uint32_t ip;
  std::uint16_t port;
  std::string bytes;
};

struct Sink : corvane::ITftpSender {
  std::vector<Packet> sent;
  void Send(std::uint32_t ip, std::uint16_t port, const std::uint8_t* d, std::size_t n) override {
    Check(n >= 4 && n <= 4 + corvane::kTftpBlock);
    sent.push_back({ip, port, std::string(reinterpret_cast<const char*>(d), n)});
  }
};

// What a client has seen of its transfer.
struct Client {
  std::uint16_t port = 0;
  int block = 0;  // last DATA block received
  std::size_t lastSize = 0;
  std::int64_t received = 0;  // bytes of distinct blocks
};

const corvane::TftpSession* SessionOf(const corvane::TftpServer& server, std::uint32_t ip) {
  for (const auto& s : server.Sessions())
    if (s.address == ip) return &s;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The file's bytes are made once; each input takes as many as it wants.
  static const std::string pattern = [] {
    std::string p(9000, '\0');
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = char(i * 131 + i / 512);
    return p;
  }();
  File file;
  const std::size_t fileSize = std::size_t(data[0] | (data[1] << 8)) % 9000;
  file.content.assign(pattern, 0, fileSize);
  const std::uint8_t flags = data[2];
  file.openFails = flags & 1;
  file.sizeFails = flags & 2;
  file.grows = flags & 4;
  if (flags & 8) file.failFrom = std::int64_t(data[3]) * 37;
  file.shortReads = flags & 16;
  if (flags & 32) file.fakeSize = corvane::kTftpMaxFileSize - 1 + (data[3] & 1);

  Sink sink;
  const bool clocked = flags & 64;
  corvane::TftpServer server(
      file,
      [](std::uint32_t, std::string_view name) -> std::optional<std::string> {
        if (name == "a.bin" || name == "snmp.ini") return std::string(name);
        return std::nullopt;
      },
      clocked ? corvane::kCommandLineTftpTiming : corvane::kWindowTftpTiming);
  std::int64_t now = 0;
  // Every client may fetch a.bin, the odd ones snmp.ini too; each is
  // authorized before its first datagram (the server takes an authorization
  // back only by Revoke), which is cheaper than all 13 up front.
  unsigned authorized = 0;
  auto authorize = [&server, &authorized](std::uint32_t c) {
    if (authorized & (1u << c)) return;
    authorized |= 1u << c;
    server.Authorize(0xC6120000u + c, "a.bin");
    if (c % 2) server.Authorize(0xC6120000u + c, "snmp.ini");
  };

  std::map<std::uint32_t, Client> clients;
  corvane::TftpEffects effects;
  std::size_t at = 4;
  while (at + 3 <= size) {
    const std::uint32_t ip = 0xC6120000u + data[at] % 13;
    const std::uint16_t port = std::uint16_t(1024 + data[at + 1] * 251);
    const int ticks = 1 + data[at + 1] % 40;
    const std::size_t n = std::min<std::size_t>(data[at + 2], size - at - 3);
    const std::uint8_t* packet = data + at + 3;
    at += 3 + n;

    std::map<std::uint32_t, bool> before;
    for (const auto& s : server.Sessions()) before[s.address] = true;
    const bool isRrq = n >= 2 && packet[0] == 0 && packet[1] == 1;
    const bool isAck = n >= 4 && packet[0] == 0 && packet[1] == 4;
    const int acked = isAck ? (packet[2] << 8) | packet[3] : -1;

    sink.sent.clear();
    effects.clear();
    if (n == 0 && clocked) {
      const std::int64_t until = now + ticks * 37;
      for (auto next = server.NextDeadline(); next && *next <= until; next = server.NextDeadline()) {
        Check(*next >= now - 1);  // a deadline already due is taken at once, not left behind
        now = std::max(now, *next);
        server.OnTimer(now, sink, effects);
      }
      now = until;
    } else if (n == 0) {
      for (int t = 0; t < ticks; ++t) server.OnRetransmitTick(sink, effects);
    } else {
      authorize(ip - 0xC6120000u);
      if (clocked) server.OnDatagram(packet, n, ip, port, now, sink, effects);
      else server.OnDatagram(packet, n, ip, port, sink, effects);
    }
    Check(server.NextDeadline().has_value() == !server.Sessions().empty());

    Check(server.Sessions().size() <= 10);
    Check(!server.Sessions().empty() || !file.open);  // the file closes with the last transfer
    for (const auto& s : server.Sessions()) {
      if (before.count(s.address)) continue;
      Check(n > 0 && isRrq && s.address == ip && s.port == port);  // only a read request starts one
      clients[s.address].port = port;
    }

    for (const auto& p : sink.sent) {
      const int opcode = (std::uint8_t(p.bytes[0]) << 8) | std::uint8_t(p.bytes[1]);
      const int block = (std::uint8_t(p.bytes[2]) << 8) | std::uint8_t(p.bytes[3]);
      if (opcode == 5) {
        Check(p.bytes.size() == 5 && p.bytes[4] == 0);
        if (p.port == corvane::kDevicePort && n > 0 && isRrq && p.ip == ip) {
          Check(block == 1 || block == 3 || block == 4);  // a refusal, to the asking card
        } else {
          // A read error: to the client where it waits, ending its transfer
          // (one that asked in this very datagram has no entry yet).
          const bool asked = n > 0 && isRrq && p.ip == ip && p.port == port;
          Check(block == 0 && (clients.count(p.ip) ? p.port == clients[p.ip].port : asked));
          Check(!SessionOf(server, p.ip));
        }
        continue;
      }
      Check(opcode == 3);
      Check(clients.count(p.ip) && p.port == clients[p.ip].port);
      Client& c = clients[p.ip];
      const bool fresh = c.block == 0;
      const bool next = n > 0 && isAck && p.ip == ip && acked == c.block;
      Check(block == (fresh ? 1 : next ? (c.block + 1) & 0xFFFF : c.block));
      const std::int64_t offset = std::int64_t(block - 1) * std::int64_t(corvane::kTftpBlock);
      const std::int64_t want = std::clamp<std::int64_t>(file.sizeAtOpen - offset, 0, corvane::kTftpBlock);
      Check(p.bytes.size() == std::size_t(4 + want) && offset + want <= std::int64_t(file.content.size()));
      Check(p.bytes.compare(4, std::string::npos, file.content, std::size_t(offset), std::size_t(want)) == 0);
      if (block != c.block) c.received += want;
      c.block = block;
      c.lastSize = std::size_t(want);
    }

    for (const auto& e : effects) {
      switch (e.kind) {
        case TftpEffect::Accepted:
          Check(isRrq && e.ip == ip && !before.count(ip) && (e.name == "a.bin" || e.name == "snmp.ini"));
          break;
        case TftpEffect::Progress:
          Check(isAck && e.ip == ip && SessionOf(server, ip) && e.block == clients[ip].block);
          break;
        case TftpEffect::Completed:
          // Only the whole file, as it was at open, completes.
          Check(isAck && e.ip == ip && before.count(ip) && !SessionOf(server, ip));
          Check(clients[ip].lastSize < corvane::kTftpBlock && clients[ip].received == file.sizeAtOpen);
          break;
        case TftpEffect::Abandoned:
          Check(!SessionOf(server, e.ip));
          break;
        case TftpEffect::TooManyConnections:
          Check(isRrq && e.ip == ip && server.Sessions().size() == 10);
          break;
        case TftpEffect::CannotOpen:
        case TftpEffect::FileTooLarge:
          Check(isRrq && e.ip == ip && !SessionOf(server, ip));
          break;
      }
    }
    for (auto it = clients.begin(); it != clients.end();)
      it = SessionOf(server, it->first) ? std::next(it) : clients.erase(it);

    if (file.grows && file.open) file.content.append(300, 'g');  // a writer appends meanwhile
  }
  return 0;
}
