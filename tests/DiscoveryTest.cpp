#include <gtest/gtest.h>

#include "protocol/Discovery.h"

namespace corvane {
namespace {

struct Plan {
  std::vector<std::string> addresses;
  std::vector<std::size_t> pausesAfter;  // counts of sends after which a pause came
};

Plan Walk(IPv4Bytes n, IPv4Bytes m, std::size_t limit = 100000) {
  Plan p;
  DiscoverySweep s(n, m);
  while (!s.Done() && p.addresses.size() < limit) {
    p.addresses.push_back(s.Current());
    if (s.CountSent()) p.pausesAfter.push_back(p.addresses.size());
    s.Advance();
  }
  return p;
}

TEST(DiscoverySweep, ClassCNetworkSweepsEveryHostAndTheBroadcast) {
  DiscoverySweep s({192, 168, 1, 0}, {255, 255, 255, 0});
  EXPECT_EQ(FormatIPv4(s.DirectedBroadcast()), "192.168.1.255");
  const Plan p = Walk({192, 168, 1, 0}, {255, 255, 255, 0});
  ASSERT_EQ(p.addresses.size(), 255u);
  EXPECT_EQ(p.addresses.front(), "192.168.1.1");
  EXPECT_EQ(p.addresses.back(), "192.168.1.255");
  // A pause after every 21 successful sends.
  std::vector<std::size_t> expected;
  for (std::size_t k = 21; k <= 255; k += 21) expected.push_back(k);
  EXPECT_EQ(p.pausesAfter, expected);
}

TEST(DiscoverySweep, MaskOfTwentyBitsSweepsSixteenThirdBytes) {
  const Plan p = Walk({172, 16, 0, 0}, {255, 255, 240, 0});
  ASSERT_EQ(p.addresses.size(), 16u * 254);
  EXPECT_EQ(p.addresses[0], "172.16.0.1");
  EXPECT_EQ(p.addresses[253], "172.16.0.254");
  EXPECT_EQ(p.addresses[254], "172.16.1.1");
  EXPECT_EQ(p.addresses.back(), "172.16.15.254");
  EXPECT_EQ(p.pausesAfter.front(), 20u);  // this case pauses after every 20
  EXPECT_EQ(p.pausesAfter[1], 40u);
  EXPECT_EQ(p.pausesAfter.size(), 16u * 254 / 20);
}

TEST(DiscoverySweep, SmallAndSingleHostMasks) {
  const Plan half = Walk({10, 0, 0, 128}, {255, 255, 255, 128});
  ASSERT_EQ(half.addresses.size(), 128u);
  EXPECT_EQ(half.addresses.front(), "10.0.0.128");
  EXPECT_EQ(half.addresses.back(), "10.0.0.255");
  const Plan one = Walk({198, 18, 0, 7}, {255, 255, 255, 255});
  EXPECT_EQ(one.addresses, std::vector<std::string>{"198.18.0.7"});
  EXPECT_TRUE(one.pausesAfter.empty());
}

TEST(DiscoverySweep, SumsAreWrittenUnreduced) {
  const Plan p = Walk({192, 168, 1, 200}, {255, 255, 255, 0});
  EXPECT_EQ(p.addresses.front(), "192.168.1.201");
  EXPECT_EQ(p.addresses.back(), "192.168.1.455");
}

TEST(DiscoverySweep, WideMasksUseTheOuterLoops) {
  DiscoverySweep b({172, 16, 0, 0}, {255, 255, 0, 0});
  EXPECT_EQ(b.Case(), 2);
  EXPECT_EQ(b.Total(), 255u * 254);
  EXPECT_EQ(b.Current(), "172.16.1.1");  // third byte from 1 when M2 is 0
  DiscoverySweep a({10, 0, 0, 0}, {255, 0, 0, 0});
  EXPECT_EQ(a.Case(), 1);
  EXPECT_EQ(a.Total(), 255u * 254 * 254);
  const Plan p = Walk({10, 0, 0, 0}, {255, 0, 0, 0}, 300);
  EXPECT_EQ(p.addresses[0], "10.1.1.1");
  EXPECT_EQ(p.addresses[254], "10.1.2.1");
  EXPECT_EQ(p.pausesAfter.front(), 21u);
}

}  // namespace
}  // namespace corvane
