#include "cli/DeviceArgs.h"

namespace corvane::cli {

std::optional<IPv4Bytes> ParseDottedQuad(std::string_view text) {
  IPv4Bytes out{};
  for (int part = 0; part < 4; ++part) {
    const auto dot = text.find('.');
    if ((dot == std::string_view::npos) != (part == 3)) return std::nullopt;
    const std::string_view piece = text.substr(0, dot);
    if (piece.empty() || piece.size() > 3) return std::nullopt;
    int v = 0;
    for (char c : piece) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    if (v > 255) return std::nullopt;
    out[std::size_t(part)] = std::uint8_t(v);
    if (dot != std::string_view::npos) text = text.substr(dot + 1);
  }
  return out;
}

std::optional<IPv4Bytes> ParseNetmask(std::string_view text, std::string& error) {
  const auto mask = ParseDottedQuad(text);
  if (!mask) {
    error = std::string(text) + " is not a dotted quad (four numbers 0 to 255)";
    return std::nullopt;
  }
  const std::uint32_t m = ToHostOrder(*mask);
  if (m & (~m >> 1)) {  // a zero bit followed by a one bit
    error = std::string(text) + " is not a subnet mask (its one bits must be contiguous from the left)";
    return std::nullopt;
  }
  if ((*mask)[0] != 255) {
    error = std::string(text) + " is shorter than 255.0.0.0: the sweep covers one network of at most that size";
    return std::nullopt;
  }
  return mask;
}

std::optional<DeviceArg> ParseDevice(std::string_view text, std::string& error) {
  DeviceArg d;
  std::string_view address = text;
  if (const auto at = text.rfind('@'); at != std::string_view::npos) {
    d.account = std::string(text.substr(0, at));
    address = text.substr(at + 1);
  }
  const auto bytes = ParseDottedQuad(address);
  if (!bytes) {
    error = std::string(text) + ": " + std::string(address) + " is not an IPv4 address (four numbers 0 to 255)";
    return std::nullopt;
  }
  if (*bytes == IPv4Bytes{}) {
    error = std::string(text) + ": 0.0.0.0 is not a card's address";
    return std::nullopt;
  }
  if (d.account.size() > kMaxAccount) {
    error = std::string(text) + ": the account is longer than " + std::to_string(kMaxAccount) + " characters";
    return std::nullopt;
  }
  for (unsigned char c : d.account) {
    if (c < 0x20 || c == 0x7F) {  // a tab would shift every later field on the wire
      error = std::string(text) + ": the account holds a control character";
      return std::nullopt;
    }
  }
  d.address = *bytes;
  return d;
}

int AppendDeviceRow(DeviceList& list, const DeviceArg& device, const std::string& password, std::string& error) {
  if (list.Count() >= kMaxDevices) {
    error = kTooManyDevices;
    return -1;
  }
  if (password.size() > kMaxPassword) {  // the row would cut it silently
    error = "the password is longer than " + std::to_string(kMaxPassword) + " characters";
    return -1;
  }
  const std::string row = device.RowText();
  if (list.FindByIp(row) >= 0) {
    error = kSameAddress;
    return -1;
  }
  return list.AppendEntered(row, device.account, password);
}

}  // namespace corvane::cli
