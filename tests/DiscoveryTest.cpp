// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "operations/DiscoverySweep.h"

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

namespace corvane {
namespace {

// A socket whose buffer fills now and then, and a send that fails outright.
struct FakeIo : ISweepIo {
  std::vector<std::string> delivered;  // accepted by the socket, in order
  std::vector<std::string> events;     // "pause", "writable"
  int attempts = 0;
  std::string failing;  // this address fails (not would-block)
  SendResult SendDiscover(const std::string& address) override {
    ++attempts;
    if (attempts % 7 == 0) return SendResult{-1, true};  // full: try again later
    if (address == failing) return SendResult{-1, false};
    delivered.push_back(address);
    return SendResult{24, false};
  }
  void WaitWritable() override { events.push_back("writable"); }
  void WaitPause(int ms) override { events.push_back("pause" + std::to_string(ms)); }
};

TEST(SweepRunner, AFullSocketDelaysAnAddressButNeverSkipsIt) {
  FakeIo io;
  io.failing = "198.18.0.50";
  SweepRunner runner({198, 18, 0, 0}, {255, 255, 255, 0}, io);
  std::vector<std::size_t> deliveredAtPause;
  int runs = 1;
  while (!runner.Run()) {
    if (io.events.back() == "pause100") deliveredAtPause.push_back(io.delivered.size());
    ASSERT_LT(++runs, 1000);
  }
  // Every address but the failing one went out once, in order.
  ASSERT_EQ(io.delivered.size(), 254u);
  std::size_t k = 0;
  for (int d = 1; d <= 255; ++d) {
    if (d == 50) continue;
    EXPECT_EQ(io.delivered[k++], "198.18.0." + std::to_string(d));
  }
  // The pacing counts successful sends only: a pause after every 21 of them.
  std::vector<std::size_t> expected;
  for (std::size_t n = 21; n < 254; n += 21) expected.push_back(n);
  EXPECT_EQ(deliveredAtPause, expected);
  EXPECT_GT(std::count(io.events.begin(), io.events.end(), "writable"), 30);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Records every send; nothing fails.
struct RecordingIo : ISweepIo {
  std::vector<std::string> sent;
  int pauses = 0;
  SendResult SendDiscover(const std::string& address) override {
    sent.push_back(address);
    return SendResult{24, false};
  }
  void WaitWritable() override {}
  void WaitPause(int) override { ++pauses; }
};

// A network field with host bits makes sums above 255: such a text is no
// address and would go to a host-name lookup, so it is never sent.
TEST(SweepRunner, SumsAbove255AreSkippedNotSent) {
  struct Case {
    IPv4Bytes network, mask;
    std::string first, last;
    std::size_t count;
    int pauses;  // paced by the sends alone
  } cases[] = {
      {{192, 168, 1, 200}, {255, 255, 255, 0}, "192.168.1.201", "192.168.1.255", 55, 55 / 21},
      {{172, 16, 250, 0}, {255, 255, 240, 0}, "172.16.250.1", "172.16.255.254", 6 * 254, 6 * 254 / 20},
      {{10, 250, 0, 0}, {255, 240, 0, 0}, "10.250.1.1", "10.255.254.254", 6 * 254 * 254, 6 * 254 * 254 / 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatIPv4(c.network));
    RecordingIo io;
    SweepRunner runner(c.network, c.mask, io);
    for (int runs = 0; !runner.Run(); ++runs) ASSERT_LT(runs, 100000);
    ASSERT_EQ(io.sent.size(), c.count);
    EXPECT_EQ(io.sent.front(), c.first);
    EXPECT_EQ(io.sent.back(), c.last);
    EXPECT_EQ(io.pauses, c.pauses);
    for (const auto& a : io.sent) {
      IPv4Bytes b{};
      ASSERT_TRUE(ParseIPv4(a, b));
      ASSERT_EQ(FormatIPv4(b), a);  // a plain dotted quad, nothing reduced
    }
    EXPECT_EQ(runner.Sweep().Position(), runner.Sweep().Total());  // the skipped ones counted as walked
  }
}

}  // namespace
}  // namespace corvane
