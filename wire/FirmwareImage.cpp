// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/FirmwareImage.h"

#include <algorithm>
#include <vector>

#include "platform/Files.h"

namespace corvane {

namespace {
constexpr std::size_t kNameAt = 39, kNameLen = 20, kVersionAt = 16388, kVersionLen = 5, kHeader = 48;

std::string Trimmed(std::string s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A byte that is not there is not a text byte.
bool IsText(int b) { return b >= 0x20 && b <= 0x79; }

// Reads bytes at an offset; missing bytes come back as -1.
template <typename Source>
std::vector<int> Bytes(Source&& read, std::size_t at, std::size_t n) {
  std::vector<std::uint8_t> buf(n);
  const std::size_t got = read(at, buf.data(), n);
  // Starting from -1 keeps a missing byte apart from a real zero, which would otherwise end a text
  // in the header layout. With a 16390-byte image, the version read gets two bytes and then three
  // times -1.
  std::vector<int> out(n, -1);
  for (std::size_t i = 0; i < got && i < n; ++i) out[i] = buf[i];
  return out;
}

template <typename Source>
FirmwareImageInfo Read(Source&& read) {
  FirmwareImageInfo info;
  const auto name = Bytes(read, kNameAt, kNameLen);
  const auto version = Bytes(read, kVersionAt, kVersionLen);
  bool split = true;
  for (int b : name) split = split && IsText(b);
  for (int b : version) split = split && IsText(b);
  if (split) {
    for (int b : name) info.text += char(b);
    info.text += " Version ";
    for (int b : version) info.text += char(b);
    info.layout = FirmwareLayout::SplitLayout;
    for (int b : name) info.product += char(b);
    for (int b : version) info.version += char(b);
    info.product = Trimmed(info.product);
    info.version = Trimmed(info.version);
    return info;
  }

  const auto header = Bytes(read, 0, kHeader);
  std::string product, ver;
  bool ok = true;
  // The product takes bytes 14 to 29 and may fill all 16 without a NUL; the version starts at 30
  // either way.
  for (std::size_t i = 14; i < 30 && header[i] != 0; ++i) {
    ok = ok && IsText(header[i]);
    product += char(header[i] < 0 ? 0 : header[i]);
  }
  bool terminated = false;
  for (std::size_t i = 30; i < kHeader; ++i) {
    if (header[i] == 0) {
      terminated = true;
      break;
    }
    ok = ok && IsText(header[i]);
    ver += char(header[i] < 0 ? 0 : header[i]);
  }
  // A version must end inside the header; one that runs on is no header.
  if (ok && terminated) {
    info.layout = FirmwareLayout::HeaderLayout;
    info.text = "Product: " + product + ", Ver: " + ver;
    info.product = Trimmed(product);
    info.version = Trimmed(ver);
  } else {
    info.layout = FirmwareLayout::Unrecognised;
    info.text = kNotUpgradeFile;
  }
  return info;
}
}  // namespace

FirmwareImageInfo ReadFirmwareImageInfo(const std::string& path) {
  if (path.empty()) return {};
  RawFile f;
  if (!f.Open(path)) return {};
  bool failed = false;
  FirmwareImageInfo info = Read([&f, &failed](std::size_t at, std::uint8_t* buf, std::size_t n) -> std::size_t {
    const std::int64_t got = f.ReadAt(std::int64_t(at), buf, n);
    // The zero returned below would look like a short file, so the flag carries the failure past
    // Read.
    if (got < 0) failed = true;
    return got < 0 ? 0 : std::size_t(got);
  });
  // A file that fails to read was not read: no text, not "not a correct file".
  if (failed) return {};
  return info;
}

FirmwareImageInfo ReadFirmwareImageInfo(const std::uint8_t* data, std::size_t size) {
  return Read([data, size](std::size_t at, std::uint8_t* buf, std::size_t n) -> std::size_t {
    // Checked first, since size - at would wrap round for an offset past the end.
    if (at >= size) return 0;
    const std::size_t got = std::min(n, size - at);
    std::copy_n(data + at, got, buf);
    return got;
  });
}

}  // namespace corvane
