// Sequences of TFTP packets from several clients, with retransmission ticks
// between them. Input: records of [client, length, bytes...]; a length of 0
// is a tick.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "tftp/TftpServer.h"

namespace {
struct File : corvane::ITftpFile {
  std::string content = std::string(1300, 'f');
  bool open = false;
  bool Open(const std::string&) override { return open = true; }
  void Close() override { open = false; }
  std::int64_t Size() override { return std::int64_t(content.size()); }
  std::size_t ReadAt(std::int64_t off, std::uint8_t* b, std::size_t n) override {
    if (!open) __builtin_trap();  // never read a closed file
    if (off < 0 || off >= std::int64_t(content.size())) return 0;
    const std::size_t got = std::min(n, content.size() - std::size_t(off));
    std::memcpy(b, content.data() + off, got);
    return got;
  }
};
struct Sink : corvane::ITftpSender {
  void Send(std::uint32_t, std::uint16_t, const std::uint8_t*, std::size_t n) override {
    if (n > 516) __builtin_trap();
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  File file;
  Sink sink;
  corvane::TftpServer server(file, [](std::string_view name) -> std::optional<std::string> {
    if (name == "a.bin" || name == "snmp.ini") return std::string(name);
    return std::nullopt;
  });
  for (std::uint32_t ip = 1; ip <= 12; ++ip) server.Authorize(ip, ip % 3 ? "a.bin" : "snmp.ini");
  corvane::TftpEffects effects;
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::uint32_t client = data[at] % 13;
    const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
    at += 2;
    if (n == 0) {
      server.OnRetransmitTick(sink, effects);
    } else {
      server.OnDatagram(data + at, n, client, 1000 + client, sink, effects);
      at += n;
    }
    if (server.Sessions().size() > 10) __builtin_trap();
    if (server.Sessions().empty() && file.open) __builtin_trap();  // the file closes with the last transfer
    effects.clear();
  }
  return 0;
}
