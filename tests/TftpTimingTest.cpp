// SPDX-License-Identifier: GPL-3.0-or-later
// When the TFTP server sends a block again: RFC 6298's estimate of each
// transfer's round trips, Karn's rule, the doubling and the carried
// back-off on a hand-turned clock; and the socket's own timer at the
// server's next deadline on the virtual loop.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "TestSupport.h"
#include "tftp/TftpServer.h"
#include "tftp/TftpSocket.h"

namespace corvane {
namespace {

constexpr std::uint32_t kCard = 0x7F000001;

// RFC 6298 (2.2, 2.3): the first sample sets SRTT = R and RTTVAR = R/2;
// each later one RTTVAR = 3/4 RTTVAR + 1/4 |SRTT - R|, then SRTT = 7/8 SRTT
// + 1/8 R; the wait is SRTT + max(G, 4 RTTVAR), G one unit, within the
// floor and the ceiling.
TEST(RoundTripEstimate, FollowsRfc6298WithinTheFloorAndTheCeiling) {
  const TftpTiming wide{500, 1, 100000, 15000};
  const struct {
    std::vector<std::int64_t> samples;
    double srtt, rttvar;
    std::int64_t timeout;
  } cases[] = {
      {{}, 0, 0, 500},  // before any: the first wait
      {{100}, 100, 50, 300},
      {{100, 200}, 112.5, 62.5, 363},  // 112.5 + 250, rounded up
      {{100, 100, 100}, 100, 28.125, 213},
      {{0}, 0, 0, 1},  // a round trip under the clock's step: G
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.samples));
    RoundTripEstimate e;
    for (const auto s : c.samples) e.Sample(s);
    EXPECT_EQ(e.Measured(), !c.samples.empty());
    EXPECT_DOUBLE_EQ(e.Smoothed(), c.srtt);
    EXPECT_DOUBLE_EQ(e.Variation(), c.rttvar);
    EXPECT_EQ(e.Timeout(wide), c.timeout);
  }
  RoundTripEstimate lan, slow;
  lan.Sample(1);
  slow.Sample(900);
  EXPECT_EQ(lan.Timeout(kCommandLineTftpTiming), kCommandLineTftpTiming.floor);
  EXPECT_EQ(slow.Timeout(kCommandLineTftpTiming), kCommandLineTftpTiming.ceiling);
  EXPECT_EQ(RoundTripEstimate().Timeout(kCommandLineTftpTiming), kCommandLineTftpTiming.initial);
  // The window's: one wait whatever is measured.
  EXPECT_EQ(lan.Timeout(kWindowTftpTiming), 30);
  EXPECT_EQ(slow.Timeout(kWindowTftpTiming), 30);
}

struct MemoryFile : ITftpFile {
  std::string content;
  bool Open(const std::string&) override { return true; }
  void Close() override {}
  std::int64_t Size() override { return std::int64_t(content.size()); }
  std::int64_t ReadAt(std::int64_t off, std::uint8_t* buf, std::size_t n) override {
    if (off >= std::int64_t(content.size())) return 0;
    const std::size_t got = std::min(n, content.size() - std::size_t(off));
    std::memcpy(buf, content.data() + off, got);
    return std::int64_t(got);
  }
};

// The server on a clock that jumps from deadline to deadline, as the
// command line's loop sleeps to them; what it sends is logged with the time.
struct Clocked : ITftpSender {
  MemoryFile file;
  TftpServer server;
  std::int64_t now = 0;
  std::vector<std::pair<std::int64_t, int>> sent;  // (time, DATA block)
  TftpEffects effects;

  explicit Clocked(const TftpTiming& timing, std::size_t size = 3000)
      : server(file, [](std::uint32_t, std::string_view) { return std::optional<std::string>("/fw.bin"); }, timing) {
    file.content.assign(size, 'x');
    server.Authorize(kCard, "fw.bin");
    const std::string rrq("\0\1fw.bin\0octet\0", 15);
    server.OnDatagram(reinterpret_cast<const std::uint8_t*>(rrq.data()), rrq.size(), kCard, 2000, now, *this,
                      effects);
  }
  void Send(std::uint32_t, std::uint16_t, const std::uint8_t* d, std::size_t n) override {
    ASSERT_GE(n, 4u);
    ASSERT_EQ(d[1], 3);
    sent.emplace_back(now, (d[2] << 8) | d[3]);
  }
  void Until(std::int64_t t) {
    for (auto next = server.NextDeadline(); next && *next <= t; next = server.NextDeadline()) {
      now = std::max(now, *next);
      server.OnTimer(now, *this, effects);
    }
    now = t;
  }
  void Ack(int block) {
    const std::uint8_t ack[4] = {0, 4, std::uint8_t(block >> 8), std::uint8_t(block)};
    server.OnDatagram(ack, sizeof ack, kCard, 2000, now, *this, effects);
  }
  bool Abandoned() const {
    for (const auto& e : effects)
      if (e.kind == TftpEffect::Abandoned) return true;
    return false;
  }
};

TEST(TftpResends, EachBlockWaitsAsTheRoundTripsSay) {
  using Sends = std::vector<std::pair<std::int64_t, int>>;
  const struct {
    const char* what;
    TftpTiming timing;
    std::vector<std::pair<std::int64_t, int>> acks;  // (time, block)
    std::int64_t until;
    Sends sent;
  } cases[] = {
      {"nothing measured: the first wait, doubled with each resend",
       kCommandLineTftpTiming, {}, 1000, {{0, 1}, {200, 1}, {600, 1}}},
      {"round trips of 2 ms: the floor, doubled with each resend",
       kCommandLineTftpTiming, {{2, 1}, {4, 2}}, 100, {{0, 1}, {2, 2}, {4, 3}, {14, 3}, {34, 3}, {74, 3}}},
      {"a slow card's round trips of 150 ms: a longer wait, its own",
       kCommandLineTftpTiming, {{150, 1}}, 700, {{0, 1}, {150, 2}, {600, 2}}},
      {"Karn: the acknowledgement of a resent block measures nothing",
       kCommandLineTftpTiming, {{210, 1}}, 500, {{0, 1}, {200, 1}, {210, 2}, {410, 2}}},
      {"a duplicate acknowledgement sends nothing",
       kCommandLineTftpTiming, {{2, 1}, {3, 1}, {4, 1}}, 15, {{0, 1}, {2, 2}, {12, 2}}},
      {"four blocks in a row resent: the fifth starts with the backed-off wait",
       kCommandLineTftpTiming, {{201, 1}, {402, 2}, {603, 3}, {804, 4}}, 1300,
       {{0, 1}, {200, 1}, {201, 2}, {401, 2}, {402, 3}, {602, 3}, {603, 4}, {803, 4}, {804, 5}, {1204, 5}}},
      {"the window's ticks: every 30, whatever the round trips",
       kWindowTftpTiming, {{1, 1}, {2, 2}}, 70, {{0, 1}, {1, 2}, {2, 3}, {32, 3}, {62, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clocked t(c.timing);
    for (const auto& [at, block] : c.acks) {
      t.Until(at);
      t.Ack(block);
    }
    t.Until(c.until);
    EXPECT_EQ(t.sent, c.sent);
    EXPECT_FALSE(t.Abandoned());
  }
}

// However the waits grow, a transfer is given up after the same silence:
// 15 s after its last progress, the ceiling keeping a resend at least every
// second until then.
TEST(TftpResends, ASilentClientIsGivenUpFifteenSecondsAfterItsLastProgress) {
  for (const std::int64_t lastAck : {std::int64_t(-1), std::int64_t(5000)}) {
    SCOPED_TRACE(lastAck);
    Clocked t(kCommandLineTftpTiming);
    if (lastAck >= 0) {
      t.Until(lastAck);
      t.Ack(1);
    }
    const std::int64_t progress = std::max<std::int64_t>(0, lastAck);
    t.Until(progress + 14999);
    EXPECT_FALSE(t.Abandoned());
    for (std::size_t i = 1; i < t.sent.size(); ++i) EXPECT_LE(t.sent[i].first - t.sent[i - 1].first, 1000);
    EXPECT_GE(t.sent.back().first, progress + 14000) << "resent up to the end";
    t.Until(progress + 15000);
    EXPECT_TRUE(t.Abandoned());
    EXPECT_FALSE(t.server.NextDeadline());
  }
}

// On the command line nobody ticks: the socket sets a timer at the server's
// next deadline, and the loop sleeps to it.
TEST(TftpSocketTimer, TheLoopSleepsToTheNextDeadline) {
  test::TempDir dir;
  std::ofstream(dir.File("fw.bin")) << std::string(1000, 'f');
  struct Host : ITftpHost {
    std::string path;
    std::vector<TftpEffect::Kind> effects;
    void OnTftpEffect(const TftpEffect& e) override { effects.push_back(e.kind); }
    std::optional<std::string> ServedPath(std::uint32_t, std::string_view) override { return path; }
  } host;
  host.path = dir.File("fw.bin");
  VirtualEventLoop loop;
  TftpSocket tftp(loop, host);
  ASSERT_TRUE(tftp.Open(0));
  tftp.TimeByLoop(kCommandLineTftpTiming);
  tftp.Server().Authorize(kCard, "fw.bin");
  EXPECT_EQ(loop.RunningTimers(), 0u) << "no transfer, no timer";

  UdpSocket card;
  ASSERT_TRUE(card.Open(0, kCard));
  const auto blocks = [&] {
    std::vector<int> got;
    std::uint8_t b[600];
    for (RecvResult r; (r = card.Receive(b, sizeof b)).length >= 4;) got.push_back((b[2] << 8) | b[3]);
    return got;
  };
  const std::string rrq("\0\1fw.bin\0octet\0", 15);
  card.SendTo(rrq.data(), rrq.size(), kCard, tftp.LocalPort());
  loop.Drain();
  EXPECT_EQ(blocks(), std::vector<int>{1});
  EXPECT_EQ(loop.RunningTimers(), 1u);
  loop.Advance(kCommandLineTftpTiming.initial - 1);
  EXPECT_TRUE(blocks().empty());
  loop.Advance(1);
  EXPECT_EQ(blocks(), std::vector<int>{1}) << "resent at its deadline";
  const std::uint8_t ack1[4] = {0, 4, 0, 1}, ack2[4] = {0, 4, 0, 2};
  card.SendTo(ack1, 4, kCard, tftp.LocalPort());
  loop.Drain();
  EXPECT_EQ(blocks(), std::vector<int>{2});
  card.SendTo(ack2, 4, kCard, tftp.LocalPort());
  loop.Drain();
  EXPECT_EQ(host.effects, (std::vector<TftpEffect::Kind>{TftpEffect::Accepted, TftpEffect::Progress,
                                                         TftpEffect::Completed}));
  EXPECT_EQ(loop.RunningTimers(), 0u) << "the last transfer ended: the timer too";
  loop.Advance(60000);
  EXPECT_TRUE(blocks().empty());
}

}  // namespace
}  // namespace corvane
