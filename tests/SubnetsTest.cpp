// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "operations/ProtocolEndpoint.h"
#include "operations/Subnets.h"

namespace corvane {
namespace {

using test::Ethernet;

TEST(Subnets, SkipsWhatCannotBeDiscoveredFrom) {
  Adapter down = Ethernet("down0", {{{10, 0, 0, 5}, 8}});
  down.upAndRunning = false;
  Adapter lo = Ethernet("lo", {{{127, 0, 0, 1}, 8}});
  lo.loopback = true;
  Adapter noPrefix = Ethernet("tun0", {{{10, 9, 0, 1}, -1}});
  Adapter odd = Ethernet("dummy0", {{{127, 0, 0, 1}, 8}, {{192, 168, 1, 20}, 24}});
  Adapter v6 = Ethernet("eth1", {{{172, 16, 4, 2}, 20}});
  AdapterAddress six;
  six.family = 10;  // AF_INET6
  six.prefixLength = 64;
  v6.addresses.insert(v6.addresses.begin(), six);
  Adapter empty = Ethernet("eth2", {});

  const auto table = BuildSubnetTable({down, lo, noPrefix, odd, v6, empty});
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].text, "192.168.1.20");
  EXPECT_EQ(table[1].text, "172.16.4.2");
  std::string net, mask;
  ASSERT_TRUE(DescribeSubnet(table, 0, net, mask));
  EXPECT_EQ(net, "192.168.1.0");
  EXPECT_EQ(mask, "255.255.255.0");
  ASSERT_TRUE(DescribeSubnet(table, 1, net, mask));
  // A /20 mask keeps the top four bits of the third octet: 4 & 240 is 0.
  EXPECT_EQ(net, "172.16.0.0");
  EXPECT_EQ(mask, "255.255.240.0");
  EXPECT_FALSE(DescribeSubnet(table, 2, net, mask));
  EXPECT_FALSE(DescribeSubnet(table, -1, net, mask));
}

// Zero is a valid prefix, unlike the -1 that drops an address above.
TEST(Subnets, PrefixLengthsZeroAndThirtyTwo) {
  const auto table = BuildSubnetTable({Ethernet("e", {{{10, 1, 2, 3}, 0}, {{10, 1, 2, 4}, 32}})});
  std::string net, mask;
  ASSERT_TRUE(DescribeSubnet(table, 0, net, mask));
  EXPECT_EQ(net + " " + mask, "0.0.0.0 0.0.0.0");
  ASSERT_TRUE(DescribeSubnet(table, 1, net, mask));
  EXPECT_EQ(net + " " + mask, "10.1.2.4 255.255.255.255");
}

TEST(Subnets, ListsTheFirstTwentyInTheSystemsOrder) {
  std::vector<std::pair<std::array<int, 4>, int>> many;
  for (int i = 1; i <= 25; ++i) many.push_back({{198, 18, i, 1}, 24});
  // The limit falls inside the second adapter: 12 rows from a, then 8 of the 13 from b.
  const auto table = BuildSubnetTable({Ethernet("a", {many.begin(), many.begin() + 12}),
                                       Ethernet("b", {many.begin() + 12, many.end()})});
  ASSERT_EQ(table.size(), 20u);
  EXPECT_EQ(table.front().text, "198.18.1.1");
  EXPECT_EQ(table.back().text, "198.18.20.1");
}

// The local address a card's requests are judged against, chosen per card,
// and where the classful rule then sends them. The route stands for a
// default route through eth0, and none to 203.0.113.0/24.
TEST(Subnets, TheLocalAddressIsChosenPerCard) {
  Adapter lo = Ethernet("lo", {{{127, 0, 0, 1}, 8}});
  lo.loopback = true;
  const auto table = BuildSubnetTable({lo, Ethernet("eth0", {{{198, 18, 0, 1}, 24}}),
                                       Ethernet("eth1", {{{10, 20, 0, 5}, 16}, {{172, 16, 4, 2}, 20}}),
                                       Ethernet("eth2", {{{198, 18, 0, 2}, 16}})});
  std::vector<IPv4Bytes> routed;
  const RouteSourceOf route = [&](const IPv4Bytes& card) -> std::optional<IPv4Bytes> {
    routed.push_back(card);
    if (card[0] == 203) return std::nullopt;
    return IPv4Bytes{198, 18, 0, 1};
  };
  const struct {
    const char* why;
    IPv4Bytes card;
    std::optional<IPv4Bytes> local;
    const char* destination;  // "": the limited broadcast
    bool routeAsked;
  } cases[] = {
      {"on eth0's network", {198, 18, 0, 50}, IPv4Bytes{198, 18, 0, 1}, "198.18.0.50", false},
      {"a card of another network on the link", {198, 19, 1, 50}, IPv4Bytes{198, 18, 0, 1}, "", true},
      {"class A, held by a /16", {10, 20, 9, 9}, IPv4Bytes{10, 20, 0, 5}, "10.20.9.9", false},
      {"class B, held by a /20", {172, 16, 9, 1}, IPv4Bytes{172, 16, 4, 2}, "172.16.9.1", false},
      {"class A beyond the /16: the route's", {10, 99, 0, 1}, IPv4Bytes{198, 18, 0, 1}, "", true},
      {"held by two networks: the first", {198, 18, 0, 77}, IPv4Bytes{198, 18, 0, 1}, "198.18.0.77", false},
      // The rule is classful whatever the mask says, as the window's is.
      {"in the /16 but another class C network", {198, 18, 200, 1}, IPv4Bytes{198, 18, 0, 2}, "", false},
      {"no route: straight, to be told so", {203, 0, 113, 9}, std::nullopt, "203.0.113.9", true},
  };
  for (const auto& c : cases) {
    routed.clear();
    const auto local = LocalAddressFor(c.card, table, route);
    EXPECT_EQ(local, c.local) << c.why;
    EXPECT_EQ(DeviceDestination(FormatIPv4(c.card), local ? &*local : nullptr), c.destination) << c.why;
    EXPECT_EQ(!routed.empty(), c.routeAsked) << c.why;
  }
  // Without adapters every card takes the route's address.
  EXPECT_EQ(LocalAddressFor({198, 18, 0, 50}, {}, route), (IPv4Bytes{198, 18, 0, 1}));
  EXPECT_EQ(LocalAddressFor({198, 18, 0, 50}, {}, nullptr), std::nullopt);
}

}  // namespace
}  // namespace corvane
