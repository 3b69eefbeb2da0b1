// SPDX-License-Identifier: GPL-3.0-or-later
// Which simulated card takes a request: how a datagram reaches it, and what
// a request sent to a broadcast address must name.
#include <gtest/gtest.h>

#include "cardsim/Addressing.h"

namespace corvane::sim {
namespace {

constexpr std::uint32_t kCard = 0xC6130132;  // 198.19.1.50
const std::string kMac = "00:19:C6:00:00:50";

TEST(CardDelivery, HowADatagramReachesACard) {
  const struct {
    std::uint32_t to;
    // The prefix decides which address is the directed broadcast: 24 leaves eight host bits,
    // giving 0xC61301FF, while 16 gives 0xC613FFFF, so 0xC61301FF is then an ordinary address.
    int prefix;
    Delivery want;
  } cases[] = {
      {kCard, 24, Delivery::ToItsAddress},
      {0xFFFFFFFFu, 24, Delivery::Broadcast},
      {0xC61301FFu, 24, Delivery::Broadcast},  // its directed broadcast
      {0xC61301FFu, 16, Delivery::NotForIt},   // another network's
      {0xC613FFFFu, 16, Delivery::Broadcast},
      {0xC6130133u, 24, Delivery::NotForIt},   // a neighbour's address
      {kCard, 32, Delivery::ToItsAddress},     // a /32's own address is no broadcast
      {0xFFFFFFFFu, 0, Delivery::Broadcast},
  };
  // std::hex stays in force on the stream, so std::dec must come before the prefix or 24 would
  // print as 18.
  for (const auto& c : cases) EXPECT_EQ(DeliveryTo(c.to, kCard, c.prefix), c.want) << std::hex << c.to << "/" << std::dec << c.prefix;
}

TEST(CardDelivery, ABroadcastIsTakenOnlyByTheCardItNames) {
  const struct {
    const char* why;
    std::string command;
    // In the Configure rows these are address, MAC, account and password. An empty MAC leaves the
    // choice to the address; a MAC that is given must match as well.
    std::vector<std::string> fields;
    bool taken;
  } cases[] = {
      {"Discover names no card", "Discover", {}, true},
      {"its address, no MAC", "Configure", {"198.19.1.50", "", "admin", "pw"}, true},
      {"its address as a hand-added row writes it", "Configure", {"198.019.001.050", "", "admin", "pw"}, true},
      {"its address and its MAC", "SetConfigure", {"198.19.1.50", kMac, "admin", "pw", "x"}, true},
      {"its MAC in small letters", "Reset", {"198.19.1.50", "00:19:c6:00:00:50", "admin", "pw"}, true},
      {"its address, another card's MAC", "Configure", {"198.19.1.50", "00:19:C6:00:00:51", "admin", "pw"}, false},
      {"another address", "Configure", {"198.19.1.51", "", "admin", "pw"}, false},
      {"another address with its MAC", "SNMPv3", {"198.18.0.50", kMac, "admin", "pw"}, false},
      {"SNMPv3 for it", "SNMPv3", {"198.19.1.50", "", "admin", "pw"}, true},
      {"SetSNMPv3 for it", "SetSNMPv3", {"198.19.1.50", kMac, "admin", "pw", "1"}, true},
      {"ResetSNMPv3 for another", "ResetSNMPv3", {"198.19.1.49", "", "admin", "pw"}, false},
      {"an address that is no address", "Configure", {"card", "", "admin", "pw"}, false},
      {"fields end before the MAC", "Configure", {"198.19.1.50"}, false},
      {"an Upgrade names no card", "Upgrade", {"admin", "pw", "fw.bin", "1"}, false},
      {"an unknown command", "Other", {"198.19.1.50", ""}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(TakesBroadcast(c.command, c.fields, kCard, kMac), c.taken) << c.why;
}

}  // namespace
}  // namespace corvane::sim
