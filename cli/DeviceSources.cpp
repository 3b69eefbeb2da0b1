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
          "writes it; never a password), or a plain list of\naddresses, one per line; may be given again"};
}

std::optional<std::vector<DeviceArg>> GatherDevices(const Arguments& args, const std::vector<std::string>& deviceArgs,
                                                    std::string& error) {
  std::vector<DeviceArg> devices;
  std::map<IPv4Bytes, std::string> namedBy;  // the same card twice is a mistake, wherever it stands
  const auto add = [&](DeviceArg d, std::string where) {
    const auto [it, fresh] = namedBy.emplace(d.address, where);
    if (!fresh) {
      error = where + ": " + FormatIPv4(d.address) + " is named twice (first by " + it->second + ")";
      return false;
    }
    devices.push_back(std::move(d));
    return true;
  };
  for (const std::string& text : deviceArgs) {
    const auto d = ParseDevice(text, error);
    if (!d || !add(*d, "the argument " + EscapedLocal(text))) return std::nullopt;
  }
  for (const std::string& path : args.Values("--devices")) {
    const auto entries = ReadDeviceFile(path, error);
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
