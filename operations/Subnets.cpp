// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/Subnets.h"

#include <sys/socket.h>

#include <algorithm>

namespace corvane {

IPv4Bytes PrefixMask(int prefixLength) {
  IPv4Bytes m{};
  for (int i = 0; i < 4; ++i) {
    // The clamp gives each byte its share of the prefix: for 20, the bytes get 8, 8, 4 and 0 bits,
    // so the mask is 255.255.240.0.
    const int bits = std::min(8, std::max(0, prefixLength - 8 * i));
    m[i] = std::uint8_t((0xFF00 >> bits) & 0xFF);
  }
  return m;
}

std::vector<SubnetEntry> BuildSubnetTable(const std::vector<Adapter>& adapters) {
  std::vector<SubnetEntry> table;
  for (const Adapter& a : adapters) {
    if (a.loopback || !a.upAndRunning || a.addresses.empty()) continue;
    for (const AdapterAddress& addr : a.addresses) {
      if (int(table.size()) >= kMaxSubnets) return table;
      if (addr.family != AF_INET || addr.prefixLength < 0 || addr.prefixLength > 32) continue;
      SubnetEntry e;
      std::copy_n(addr.bytes.begin(), 4, e.address.begin());
      e.text = FormatIPv4(e.address);
      e.prefixLength = addr.prefixLength;
      if (e.text == "127.0.0.1") continue;
      table.push_back(e);
    }
  }
  return table;
}

bool DescribeSubnet(const std::vector<SubnetEntry>& table, int index, std::string& network, std::string& mask) {
  if (index < 0 || index >= int(table.size())) return false;
  const IPv4Bytes m = PrefixMask(table[index].prefixLength);
  IPv4Bytes n{};
  for (int i = 0; i < 4; ++i) n[i] = table[index].address[i] & m[i];
  network = FormatIPv4(n);
  mask = FormatIPv4(m);
  return true;
}

bool HoldsAddress(const SubnetEntry& entry, const IPv4Bytes& address) {
  const IPv4Bytes m = PrefixMask(entry.prefixLength);
  for (int i = 0; i < 4; ++i)
    if ((entry.address[i] & m[i]) != (address[i] & m[i])) return false;
  return true;
}

std::optional<IPv4Bytes> LocalAddressFor(const IPv4Bytes& card, const std::vector<SubnetEntry>& table,
                                         const RouteSourceOf& route) {
  for (const SubnetEntry& e : table)
    if (HoldsAddress(e, card)) return e.address;
  if (route) return route(card);
  return std::nullopt;
}

}  // namespace corvane
