// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "TestSupport.h"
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
  EXPECT_EQ(net, "172.16.0.0");
  EXPECT_EQ(mask, "255.255.240.0");
  EXPECT_FALSE(DescribeSubnet(table, 2, net, mask));
  EXPECT_FALSE(DescribeSubnet(table, -1, net, mask));
}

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
  const auto table = BuildSubnetTable({Ethernet("a", {many.begin(), many.begin() + 12}),
                                       Ethernet("b", {many.begin() + 12, many.end()})});
  ASSERT_EQ(table.size(), 20u);
  EXPECT_EQ(table.front().text, "198.18.1.1");
  EXPECT_EQ(table.back().text, "198.18.20.1");
}

}  // namespace
}  // namespace corvane
