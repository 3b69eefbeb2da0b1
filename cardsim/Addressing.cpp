// SPDX-License-Identifier: GPL-3.0-or-later
#include "cardsim/Addressing.h"

#include <cctype>

#include "wire/Address.h"

namespace corvane::sim {

namespace {

bool NamesCard(const std::string& command) {
  for (const char* c : {"Configure", "SetConfigure", "Reset", "SNMPv3", "SetSNMPv3", "ResetSNMPv3"})
    if (command == c) return true;
  return false;
}

// The casts to unsigned char are needed because std::tolower is undefined for a negative char
// other than EOF.
bool SameLetters(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

Delivery DeliveryTo(std::uint32_t to, std::uint32_t cardIp, int prefix) {
  // This test comes first because with prefix 32 the directed broadcast equals the card's own
  // address.
  if (to == cardIp) return Delivery::ToItsAddress;
  const std::uint32_t mask = prefix <= 0 ? 0 : prefix >= 32 ? ~0u : ~0u << (32 - prefix);
  if (to == 0xFFFFFFFFu || to == (cardIp | ~mask)) return Delivery::Broadcast;
  return Delivery::NotForIt;
}

bool TakesBroadcast(const std::string& command, const std::vector<std::string>& fields, std::uint32_t cardIp,
                    const std::string& cardMac) {
  if (command == "Discover") return true;
  if (!NamesCard(command) || fields.size() < 2) return false;
  IPv4Bytes named{};
  if (!ParseIPv4(fields[0], named) || ToHostOrder(named) != cardIp) return false;
  // Without a MAC the address alone decides, so several cards that share it may all take the
  // request.
  return fields[1].empty() || SameLetters(fields[1], cardMac);
}

}  // namespace corvane::sim
