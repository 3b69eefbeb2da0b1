// The parallel batch: places, waits, permissions, and the three ways new
// cards stop being commanded, on a hand-turned clock.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "operations/TransferScheduler.h"

namespace corvane {
namespace {

using R = TransferScheduler::Result;

// Tests drive a TransferScheduler by hand through Batch, with Port recording what it commands and
// which cards may fetch. Start commands the first cards; a test then reports OK, acceptance,
// completion, errors or abandonment for a card, and a card that ends may free its place for the
// next. Port checks at each Send that Authorize came first for that card, so every test covers
// that order. Time moves only in Pass, so events reported between two calls share one timestamp.
struct Port : ISchedulerPort {
  std::vector<std::uint32_t> sent;                  // in order
  std::map<std::uint32_t, std::string> authorized;  // what each card may fetch now
  void Send(std::uint32_t ip, const std::string& encoded) override {
    EXPECT_EQ(authorized.count(ip), 1u) << "commanded before the server knew";
    EXPECT_EQ(encoded, "CMD");
    sent.push_back(ip);
  }
  void Authorize(std::uint32_t ip, const std::string& name) override { authorized[ip] = name; }
  void Revoke(std::uint32_t ip) override { authorized.erase(ip); }
};

// Cards 1..n; the clock starts at 0.
struct Batch {
  // Declared before the scheduler because members are built in this order and the scheduler's
  // constructor is handed the port.
  Port port;
  std::int64_t now = 0;
  TransferScheduler s;
  Batch(int n, SchedulerOptions o) : s(port, o, Cards(n), "fw.bin", "CMD") { s.Start(now); }
  static std::vector<std::uint32_t> Cards(int n) {
    std::vector<std::uint32_t> v;
    for (int i = 1; i <= n; ++i) v.push_back(std::uint32_t(i));
    return v;
  }
  // A whole successful transfer at one instant. The order matters: a completion for a card that is
  // not fetching is ignored. When it frees a place, the next card is commanded before this
  // returns.
  void Fetch(std::uint32_t ip) {
    s.OnOk(ip, now);
    s.OnAccepted(ip, "fw.bin", now);
    s.OnCompleted(ip, now);
  }
  // Advances in 100 ms steps, moving the clock before each tick, so Pass(15000) makes 150 ticks
  // and the last one sees the full wait elapsed.
  void Pass(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += 100) s.OnTick(now += 100);
  }
  // Cards are numbered from 1 but stored from 0; an ip of 0 would index out of range.
  R Of(std::uint32_t ip) const { return s.Cards()[ip - 1].result; }
  std::vector<std::uint32_t> Sent() const { return port.sent; }
};

// Zero for first means no canary, and zero for maxFailures means no limit: the silence test below
// collects four failures and still ends with no stop reason.
SchedulerOptions Opts(int parallel, int first = 0, int maxFailures = 0) {
  SchedulerOptions o;
  o.parallel = parallel;
  o.first = first;
  o.maxFailures = maxFailures;
  o.waitMs = 15000;
  return o;
}

TEST(TransferScheduler, KeepsUpToNCardsRunningEachWithItsOwnPermission) {
  Batch b(10, Opts(4));
  EXPECT_EQ(b.Sent(), (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(b.port.authorized.size(), 4u);
  // Card 3 fetching does not hold card 1; card 1 ending frees one place.
  b.s.OnAccepted(3, "fw.bin", b.now);
  b.Fetch(1);
  EXPECT_EQ(b.Of(1), R::Done);
  EXPECT_EQ(b.port.authorized.count(1), 0u) << "a finished card may fetch nothing more";
  EXPECT_EQ(b.Sent().back(), 5u);
  for (std::uint32_t ip : {2u, 3u, 4u, 5u}) b.Fetch(ip);
  // Ending cards 2 to 5 has commanded 6 to 9, and ending 6 commands 10, so each card is already
  // running when its turn comes.
  for (std::uint32_t ip = 6; ip <= 10; ++ip) b.Fetch(ip);
  EXPECT_TRUE(b.s.Over());
  for (std::uint32_t ip = 1; ip <= 10; ++ip) EXPECT_EQ(b.Of(ip), R::Done) << ip;
  EXPECT_TRUE(b.port.authorized.empty());
}

TEST(TransferScheduler, SilenceAndBrokenTransfersStayWithTheirCard) {
  Batch b(6, Opts(3));
  b.s.OnOk(2, b.now);  // says OK, never fetches: two more seconds
  b.s.OnAccepted(3, "fw.bin", b.now);
  b.s.OnAbandoned(3, b.now);
  EXPECT_EQ(b.Of(3), R::Interrupted);
  EXPECT_EQ(b.Sent().back(), 4u) << "an interrupted card frees its place";
  b.Fetch(4);
  b.s.OnAccepted(5, "fw.bin", b.now);
  // Card 1 times out at 15000 and its place goes to card 6, whose own wait starts only then and
  // runs out during the 60000 below.
  b.Pass(15000);
  EXPECT_EQ(b.Of(1), R::NoResponse);
  // NotReached is also what a card still running reports, not just one never commanded.
  EXPECT_EQ(b.s.Cards()[1].result, R::NotReached) << "card 2 answered OK: its wait is longer";
  b.Pass(2000);
  EXPECT_EQ(b.Of(2), R::NoResponse);
  // A fetch that outlasts the wait is not cut off.
  b.Pass(60000);
  EXPECT_EQ(b.Of(5), R::NotReached);
  b.s.OnCompleted(5, b.now);
  EXPECT_EQ(b.Of(5), R::Done);
  EXPECT_EQ(b.Of(6), R::NoResponse);
  EXPECT_TRUE(b.s.Over());
  EXPECT_EQ(b.s.Stop(), SchedulerStop::None);
}

TEST(TransferScheduler, WhatIsNotTheRunningCardsOwnChangesNothing) {
  Batch b(3, Opts(1));
  b.s.OnOk(2, b.now);                   // not commanded yet
  b.s.OnAccepted(2, "fw.bin", b.now);
  b.s.OnAccepted(1, "other.bin", b.now);  // not what it was told to fetch
  b.s.OnCompleted(1, b.now);              // not fetching
  // Code 2 from a running card would stop the batch, so this shows that a card not yet commanded
  // cannot do so.
  b.s.OnError(3, '2', b.now);
  EXPECT_EQ(b.Sent(), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(b.s.Stop(), SchedulerStop::None);
  b.Fetch(1);
  b.s.OnOk(1, b.now);  // a late "OK" of a card that ended
  b.s.OnError(1, '1', b.now);
  EXPECT_EQ(b.Of(1), R::Done);
  EXPECT_FALSE(b.s.Running(1));
  EXPECT_TRUE(b.s.Running(2));
}

TEST(TransferScheduler, StopsCommandingNewCardsButLetsTheRunningOnesFinish) {
  struct Case {
    const char* name;
    SchedulerOptions options;
    // What happens to the first cards: 'd' done, 's' silent, '2'/'1' an
    // "Error" with that code, 'i' interrupted.
    std::string fates;
    SchedulerStop stop;
    std::vector<std::uint32_t> commanded;
  } cases[] = {
      {"Error 2", Opts(3), "2dd", SchedulerStop::AccountRefused, {1, 2, 3}},
      {"Error 1 is the card's own", Opts(3), "1dddddd", SchedulerStop::None, {1, 2, 3, 4, 5, 6, 7}},
      {"canary fails", Opts(4, 2), "ds", SchedulerStop::CanaryFailed, {1, 2}},
      {"canary done", Opts(4, 2), "ddddddd", SchedulerStop::None, {1, 2, 3, 4, 5, 6, 7}},
      {"max failures", Opts(2, 0, 2), "sids", SchedulerStop::TooManyFailures, {1, 2, 3, 4}},
      {"fewer failures", Opts(2, 0, 4), "sidsddd", SchedulerStop::None, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Batch b(7, c.options);
    // Plays each card's fate as soon as it is commanded, in order.
    std::size_t played = 0;
    // The guard bounds a batch that never ends to 100 rounds of one second, well beyond the
    // 15-second waits the silent cards need.
    for (int guard = 0; guard < 100 && !b.s.Over(); ++guard) {
      // Sent is read again each time because playing one fate can command further cards. With
      // "sids" and two places, card 2's interruption brings in 3, and 3's completion brings in 4,
      // all at time 0; card 1's silence is then the second failure and stops the batch before 5.
      while (played < b.Sent().size()) {
        const std::uint32_t ip = b.Sent()[played];
        const char fate = played < c.fates.size() ? c.fates[played] : 'd';
        ++played;
        // A silent card matches none of these branches; the passing time below ends it.
        if (fate == 'd') b.Fetch(ip);
        if (fate == '1' || fate == '2') b.s.OnError(ip, fate, b.now);
        if (fate == 'i') {
          b.s.OnAccepted(ip, "fw.bin", b.now);
          b.s.OnAbandoned(ip, b.now);
        }
      }
      b.Pass(1000);
    }
    EXPECT_TRUE(b.s.Over());
    EXPECT_EQ(b.s.Stop(), c.stop);
    EXPECT_EQ(b.Sent(), c.commanded);
    for (std::uint32_t ip = std::uint32_t(c.commanded.size()) + 1; ip <= 7; ++ip) EXPECT_EQ(b.Of(ip), R::NotReached);
    EXPECT_TRUE(b.port.authorized.empty());
  }
}

TEST(TransferScheduler, ACanaryRunsAloneEvenWithFreePlaces) {
  Batch b(5, Opts(4, 2));
  EXPECT_EQ(b.Sent(), (std::vector<std::uint32_t>{1, 2}));
  b.Fetch(1);
  // Ticks alone must not fill the two free places while the canary is undecided.
  b.Pass(1000);
  EXPECT_EQ(b.Sent().size(), 2u) << "card 2 of the canary still runs";
  b.Fetch(2);
  EXPECT_EQ(b.Sent(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
}

TEST(TransferScheduler, AnErrorWhileFetchingIsNotARefusal) {
  Batch b(2, Opts(2));
  b.s.OnAccepted(1, "fw.bin", b.now);
  // The same code before the fetch began would end the card and stop the batch as AccountRefused;
  // here the fetch goes on and can still complete.
  b.s.OnError(1, '2', b.now);
  b.s.OnCompleted(1, b.now);
  EXPECT_EQ(b.Of(1), R::Done);
  EXPECT_EQ(b.s.Stop(), SchedulerStop::None);
  b.s.OnError(2, '3', b.now);
  EXPECT_EQ(b.Of(2), R::Refused);
  EXPECT_EQ(b.s.Cards()[1].code, '3');
}

}  // namespace
}  // namespace corvane
