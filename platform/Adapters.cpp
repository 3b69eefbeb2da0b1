// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Adapters.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <bit>
#include <cstring>

namespace corvane {

namespace {
// Builds the adapter list from getifaddrs, which reports one entry per address, by merging entries
// of the same name into one Adapter. PrefixOf turns an entry's netmask into its prefix length. The
// system's list is freed once, after the names, flags and addresses have been copied out of it.
int PrefixOf(const sockaddr* mask) {
  if (!mask) return -1;
  int bits = 0;
  if (mask->sa_family == AF_INET) {
    const auto* m = reinterpret_cast<const sockaddr_in*>(mask);
    const auto* b = reinterpret_cast<const unsigned char*>(&m->sin_addr);
    for (int i = 0; i < 4; ++i) bits += std::popcount(unsigned(b[i]));
    return bits;
  }
  if (mask->sa_family == AF_INET6) {
    const auto* m = reinterpret_cast<const sockaddr_in6*>(mask);
    for (int i = 0; i < 16; ++i) bits += std::popcount(unsigned(m->sin6_addr.s6_addr[i]));
    return bits;
  }
  return -1;
}
}  // namespace

std::vector<Adapter> ListAdapters() {
  std::vector<Adapter> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_name) continue;
    Adapter* a = nullptr;
    for (auto& x : out)
      if (x.name == i->ifa_name) a = &x;
    // Adding an adapter may move the others in memory, so the pointer is looked up afresh for each
    // entry.
    if (!a) {
      out.push_back(Adapter{});
      a = &out.back();
      a->name = i->ifa_name;
    }
    a->loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    a->upAndRunning = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
    // An adapter without an address stays listed, with its name and flags.
    if (!i->ifa_addr) continue;
    AdapterAddress addr;
    addr.family = i->ifa_addr->sa_family;
    if (addr.family == AF_INET) {
      std::memcpy(addr.bytes.data(), &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, 4);
    } else if (addr.family == AF_INET6) {
      std::memcpy(addr.bytes.data(), &reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr, 16);
    } else {
      continue;  // link-layer entries carry no address for us
    }
    addr.prefixLength = PrefixOf(i->ifa_netmask);
    a->addresses.push_back(addr);
  }
  ::freeifaddrs(list);
  return out;
}

}  // namespace corvane
