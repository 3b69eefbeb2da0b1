// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Addresses and cards named on the command line. The window's ParseIPv4 is
// lax (each piece modulo 256, trailing text ignored); arguments are checked
// strictly so that a typo is refused before anything is sent.
#include <optional>
#include <string>
#include <string_view>

#include "devices/DeviceList.h"
#include "fleet/FleetCard.h"
#include "wire/Framing.h"
#include "wire/Address.h"

namespace corvane::cli {

// Exactly four dot-separated decimal numbers of 1 to 3 digits, each 0 to 255.
using corvane::ParseDottedQuad;
// A dotted quad whose one bits are contiguous from the left, at least 8 of
// them (the sweep never varies the first byte); error says why not.
std::optional<IPv4Bytes> ParseNetmask(std::string_view text, std::string& error);

// DEVICE: ADDRESS, MAC, ACCOUNT@ADDRESS or ACCOUNT@MAC (split at the last
// @); a card named by its MAC (six pairs of hex digits apart by ":" or "-")
// is found by a Discover round. A card of a device file (cli/DeviceSources.h)
// may bring its host name and MAC too.
using DeviceArg = FleetCard;
using corvane::AccessOf;
std::optional<DeviceArg> ParseDevice(std::string_view text, std::string& error);

}  // namespace corvane::cli
