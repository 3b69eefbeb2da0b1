// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's network adapters with their unicast addresses.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct AdapterAddress {
  int family = 0;                       // AF_INET or AF_INET6
  std::array<std::uint8_t, 16> bytes{};  // network order; IPv4 uses the first 4
  int prefixLength = -1;                // -1: the system reports no netmask
};

struct Adapter {
  std::string name;
  bool loopback = false;
  bool upAndRunning = false;
  std::vector<AdapterAddress> addresses;  // in the system's order
};

// Adapters in the system's order; empty when the query fails.
std::vector<Adapter> ListAdapters();

}  // namespace corvane
