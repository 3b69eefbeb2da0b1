// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/Crc32.h"

#include <algorithm>
#include <array>

#include "platform/Files.h"

namespace corvane {

namespace {
// Slicing-by-4 tables: the file is read once per command, so keep it quick.
struct Tables {
  std::array<std::array<std::uint32_t, 256>, 4> t{};
  constexpr Tables() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 4; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};
constexpr Tables kTables;
}  // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t c = ~crc;
  const auto& t = kTables.t;
  while (n >= 4) {
    c ^= std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
    c = t[3][c & 0xFF] ^ t[2][(c >> 8) & 0xFF] ^ t[1][(c >> 16) & 0xFF] ^ t[0][c >> 24];
    p += 4;
    n -= 4;
  }
  while (n--) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

std::optional<std::int32_t> FirmwareChecksum(const std::string& path) {
  RawFile f;
  if (!f.Open(path)) return std::nullopt;
  std::uint32_t crc = 0;
  unsigned char buf[1 << 16];
  // The whole file as it was at open; a read error or a file cut short
  // meanwhile is no checksum at all.
  for (std::int64_t at = 0; at < f.Size();) {
    const std::size_t want = std::size_t(std::min<std::int64_t>(f.Size() - at, std::int64_t(sizeof buf)));
    if (f.ReadAt(at, buf, want) != std::int64_t(want)) return std::nullopt;
    crc = Crc32Update(crc, buf, want);
    at += std::int64_t(want);
  }
  return std::int32_t(crc);
}

}  // namespace corvane
