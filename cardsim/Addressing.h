// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which simulated card takes a request, as cards on one LAN do. A datagram
// sent to a card's own address reaches one card of that address (the PC's
// address resolution picks one); one sent to a broadcast address reaches
// every card, and each takes it only when the request names it.
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::sim {

enum class Delivery { ToItsAddress, Broadcast, NotForIt };

// How a datagram sent to `to` reaches the card of `cardIp` / `prefix`: to
// its address, to the limited or its directed broadcast, or not at all.
Delivery DeliveryTo(std::uint32_t to, std::uint32_t cardIp, int prefix);

// Whether a card takes a request that reached it by broadcast. Discover
// names no card: every card answers it. The requests that carry an address
// and a MAC (Configure, SetConfigure, Reset, SNMPv3, SetSNMPv3, ResetSNMPv3)
// are taken when the address text is the card's as the window's rule reads
// it (198.019.001.050 is 198.19.1.50) and the MAC, when the request carries
// one, is the card's (letter case aside). Any other (Upgrade) names no card
// and is not taken from a broadcast.
bool TakesBroadcast(const std::string& command, const std::vector<std::string>& fields, std::uint32_t cardIp,
                    const std::string& cardMac);

}  // namespace corvane::sim
