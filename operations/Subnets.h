// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The PC's own IPv4 addresses, as listed in the main window's "LAN" group.
#include <string>
#include <vector>

#include "platform/Adapters.h"
#include "wire/Address.h"

namespace corvane {

inline constexpr int kMaxSubnets = 20;

struct SubnetEntry {
  IPv4Bytes address{};
  std::string text;  // dotted decimal, as shown in the combo box
  int prefixLength = 0;
};

// Usable entries from the system's adapters: skips loopback adapters,
// adapters not up and running, addresses without a netmask, non-IPv4
// addresses and the text 127.0.0.1; at most 20, in the system's order.
std::vector<SubnetEntry> BuildSubnetTable(const std::vector<Adapter>& adapters);

// The network address and mask of an entry; false for an index not held.
bool DescribeSubnet(const std::vector<SubnetEntry>& table, int index, std::string& network, std::string& mask);

IPv4Bytes PrefixMask(int prefixLength);

}  // namespace corvane
