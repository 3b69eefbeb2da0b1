// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Addresses and cards named on the command line. The window's ParseIPv4 is
// lax (each piece modulo 256, trailing text ignored); arguments are checked
// strictly so that a typo is refused before anything is sent.
#include <optional>
#include <string>
#include <string_view>

#include "devices/DeviceList.h"
#include "wire/Framing.h"
#include "wire/Address.h"

namespace corvane::cli {

// Exactly four dot-separated decimal numbers of 1 to 3 digits, each 0 to 255.
using corvane::ParseDottedQuad;
// A dotted quad whose one bits are contiguous from the left, at least 8 of
// them (the sweep never varies the first byte); error says why not.
std::optional<IPv4Bytes> ParseNetmask(std::string_view text, std::string& error);

// DEVICE: ADDRESS or ACCOUNT@ADDRESS (split at the last @); a card of a
// device file (cli/DeviceFile.h) may bring its host name and MAC too.
struct DeviceArg {
  IPv4Bytes address{};
  std::string account;
  std::string hostName, mac;  // wire bytes; the MAC goes into requests as a discovered row's does
  // The device file and line that named the card; none for an argument.
  std::string file = {};
  int line = 0;
  // The address as a hand-added row holds it: "%03d.%03d.%03d.%03d".
  std::string RowText() const { return FormatIPv4Padded(address); }
};
std::optional<DeviceArg> ParseDevice(std::string_view text, std::string& error);

// What a request for the card carries: its address as a hand-added row
// shows it, its MAC when a device file gave one, its account and password,
// as the Add button's row would give them. Nothing, with the reason, for a
// password longer than a row keeps.
std::optional<CardAccess> AccessOf(const DeviceArg& device, const std::string& password, std::string& error);

}  // namespace corvane::cli
