// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/DeviceSources.h"

#include <algorithm>
#include <map>

#include "devices/Csv.h"
#include "devices/DeviceFile.h"

namespace corvane::cli {

Option DeviceFileOption() {
  return {"--devices", "FILE",
          "also the cards of a device file: CSV with the header\naddress,account[,host name][,mac] (as discover --save\n"
          "writes it; never a password; a line with a MAC and no\naddress names its card by its MAC), or a plain "
          "list of\naddresses, one per line; may be given again"};
}

std::optional<std::vector<DeviceArg>> GatherDevices(const Arguments& args, const std::vector<std::string>& deviceArgs,
                                                    std::string& error) {
  std::vector<DeviceArg> devices;
  // The same card twice is a mistake, wherever it stands. Cards of one
  // address are one card unless both name a MAC, each its own (new cards
  // at their factory address).
  std::map<std::string, std::string> byMac;                                          // MAC -> who named it
  std::map<IPv4Bytes, std::vector<std::pair<std::string, std::string>>> byAddress;  // (MAC, who)
  const auto add = [&](DeviceArg d, std::string where) {
    const std::string mac = d.mac.empty() ? std::string() : MacKey(d.mac).value_or(d.mac);
    if (!mac.empty()) {
      const auto [it, fresh] = byMac.emplace(mac, where);
      if (!fresh) {
        error = where + ": " + EscapedLocal(d.mac) + " is named twice (first by " + it->second + ")";
        return false;
      }
    }
    if (!d.NamedByMac()) {
      auto& named = byAddress[d.address];
      for (const auto& [theirs, who] : named)
        if (mac.empty() || theirs.empty()) {
          error = where + ": " + FormatIPv4(d.address) + " is named twice (first by " + who + ")";
          return false;
        }
      named.emplace_back(mac, where);
    }
    devices.push_back(std::move(d));
    return true;
  };
  for (const std::string& text : deviceArgs) {
    const auto d = ParseDevice(text, error);
    if (!d || !add(*d, "the argument " + EscapedLocal(text))) return std::nullopt;
  }
  for (const std::string& path : args.Values("--devices")) {
    DeviceFileRules rules;
    rules.cardsByMac = true;
    const auto entries = ReadDeviceFile(path, rules, error);
    if (!entries) return std::nullopt;
    for (const auto& e : *entries) {
      if (!add(DeviceArg{e.address, e.account, e.hostName, e.mac, path, e.line},
               EscapedLocal(path) + ": line " + std::to_string(e.line)))
        return std::nullopt;
    }
  }
  if (devices.empty()) {
    error = args.Has("--devices") ? "the device file names no card" : "needs DEVICE or --devices FILE";
    return std::nullopt;
  }
  return devices;
}

}  // namespace corvane::cli
