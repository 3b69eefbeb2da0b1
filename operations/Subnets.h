// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The PC's own IPv4 addresses, as listed in the main window's "LAN" group.
#include <functional>
#include <optional>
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

// Whether the entry's network (its address under its prefix) holds `address`.
bool HoldsAddress(const SubnetEntry& entry, const IPv4Bytes& address);

// Where the system's routes would send from: the local address of the route
// to a card, or none when there is no route to it.
using RouteSourceOf = std::function<std::optional<IPv4Bytes>(const IPv4Bytes& card)>;

// The PC's own address that the classful rule judges a request for `card`
// against, as the window's selected subnet entry is for every card: the
// address of the first entry whose network holds the card; else the address
// the route to the card leaves from (`route` is asked only then); else none,
// and the request goes straight to the card (which then has no route either).
std::optional<IPv4Bytes> LocalAddressFor(const IPv4Bytes& card, const std::vector<SubnetEntry>& table,
                                         const RouteSourceOf& route);

}  // namespace corvane
