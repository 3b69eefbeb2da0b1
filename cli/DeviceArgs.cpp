// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/DeviceArgs.h"

#include "devices/Csv.h"
#include "devices/DeviceFile.h"

namespace corvane::cli {

std::optional<IPv4Bytes> ParseNetmask(std::string_view text, std::string& error) {
  const auto mask = ParseDottedQuad(text);
  if (!mask) {
    error = EscapedLocal(text) + " is not a dotted quad (four numbers 0 to 255)";
    return std::nullopt;
  }
  const std::uint32_t m = ToHostOrder(*mask);
  if (m & (~m >> 1)) {  // a zero bit followed by a one bit
    error = EscapedLocal(text) + " is not a subnet mask (its one bits must be contiguous from the left)";
    return std::nullopt;
  }
  if ((*mask)[0] != 255) {
    error = EscapedLocal(text) + " is shorter than 255.0.0.0: the sweep covers one network of at most that size";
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
  std::string why;
  if (MacKey(address)) {
    if (!CheckAccount(d.account, why)) {
      error = EscapedLocal(text) + ": " + why;
      return std::nullopt;
    }
    d.mac = std::string(address);
    return d;
  }
  const auto bytes = ParseCardAddress(address, why);
  if (!bytes || !CheckAccount(d.account, why)) {
    error = EscapedLocal(text) + ": " + why;
    return std::nullopt;
  }
  d.address = *bytes;
  return d;
}

}  // namespace corvane::cli
