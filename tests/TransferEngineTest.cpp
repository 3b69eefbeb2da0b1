// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer engine: places, waits, permissions, each card's own state,
// and the three ways new cards stop being commanded, on a hand-turned clock.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "operations/TransferEngine.h"

namespace corvane {
namespace {

using R = TransferEngine::Result;

struct Port : ITransferPort {
  std::vector<std::uint32_t> sent;                  // in order
  std::map<std::uint32_t, std::string> authorized;  // what each card may fetch now
  std::map<std::uint32_t, SendError> refusedSends;  // what the system says of sends to these cards
  SendError Send(const TransferCard& card, const std::string& encoded) override {
    EXPECT_EQ(authorized.count(card.ip), 1u) << "commanded before the server knew";
    EXPECT_EQ(encoded, "CMD " + card.credentials.account);
    EXPECT_EQ(card.label, "card " + std::to_string(card.ip));
    sent.push_back(card.ip);
    const auto it = refusedSends.find(card.ip);
    return it == refusedSends.end() ? SendError::None : it->second;
  }
  void Authorize(std::uint32_t ip, const std::string& name) override { authorized[ip] = name; }
  void Revoke(std::uint32_t ip) override { authorized.erase(ip); }
};

// Cards 1..n, each with its own account; the clock starts at 0.
struct Batch {
  Port port;
  std::int64_t now = 0;
  TransferCardList list;
  TransferEngine s;
  Batch(int n, TransferPolicy o)
      : list(Cards(n)),
        s(port, list, "/files/fw.bin", "fw.bin", [](const CardCredentials& c) { return "CMD " + c.account; }, o) {
    s.Start(now);
  }
  static std::vector<TransferCard> Cards(int n) {
    std::vector<TransferCard> v;
    for (int i = 1; i <= n; ++i)
      v.push_back({std::uint32_t(i), "card " + std::to_string(i), {"user" + std::to_string(i), "pw"}});
    return v;
  }
  void Fetch(std::uint32_t ip) {
    s.OnOk(ip, now);
    s.OnAccepted(ip, "fw.bin", now);
    s.OnCompleted(ip, now);
  }
  void Pass(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += 100) s.OnTick(now += 100);
  }
  // Cards are taken from the list only when their turn comes.
  R Of(std::uint32_t ip) const { return ip <= s.Cards().size() ? s.Cards()[ip - 1].result : R::NotReached; }
  std::vector<std::uint32_t> Sent() const { return port.sent; }
};

// The command line's way: deadlines of its own, places filled at once.
TransferPolicy Opts(int parallel, int first = 0, int maxFailures = 0) {
  TransferPolicy o;
  o.parallel = parallel;
  o.first = first;
  o.maxFailures = maxFailures;
  o.waitMs = 15000;
  o.okGraceMs = kFetchStartGraceMs;
  return o;
}

TEST(TransferEngine, KeepsUpToNCardsRunningEachWithItsOwnPermission) {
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
  for (std::uint32_t ip = 6; ip <= 10; ++ip) b.Fetch(ip);
  EXPECT_TRUE(b.s.Over());
  for (std::uint32_t ip = 1; ip <= 10; ++ip) EXPECT_EQ(b.Of(ip), R::Done) << ip;
  EXPECT_TRUE(b.port.authorized.empty());
}

TEST(TransferEngine, SilenceAndBrokenTransfersStayWithTheirCard) {
  Batch b(6, Opts(3));
  b.s.OnOk(2, b.now);  // says OK, never fetches: two more seconds
  b.s.OnAccepted(3, "fw.bin", b.now);
  b.s.OnAbandoned(3, b.now);
  EXPECT_EQ(b.Of(3), R::Interrupted);
  EXPECT_EQ(b.Sent().back(), 4u) << "an interrupted card frees its place";
  b.Fetch(4);
  b.s.OnAccepted(5, "fw.bin", b.now);
  b.Pass(15000);
  EXPECT_EQ(b.Of(1), R::NoResponse);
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
  EXPECT_EQ(b.s.Stop(), TransferStop::None);
}

// The card's code goes with its refusal as the card sent it. On the command
// line's way any "Error" ends the card, one without a code too; the window's
// way acts on the first byte alone and lets one without a code pass.
TEST(TransferEngine, AnErrorCarriesItsCodeAsSent) {
  const struct {
    const char* code;
    bool endsAtOnceForTheWindow;
  } cases[] = {{"99999", false}, {"-1", false}, {"", false}, {"2x", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Batch line(1, Opts(1));
    line.s.OnError(1, c.code, line.now);
    EXPECT_EQ(line.Of(1), R::Refused);
    EXPECT_EQ(line.s.Cards()[0].codeText, c.code);
    EXPECT_EQ(line.s.Cards()[0].code, c.code[0]);

    Port port;
    TransferCardList list(Batch::Cards(1));
    TransferEngine window(port, list, "/files/fw.bin", "fw.bin", [](const CardCredentials& k) { return "CMD " + k.account; },
                          ControllerPacedPolicy());
    std::vector<std::string> told;
    window.onEvent = [&](std::size_t, const TransferEvent& e) {
      if (e.code) told.push_back(e.codeText);
    };
    ASSERT_TRUE(window.CommandNext(0));
    window.OnError(1, c.code, 0);
    EXPECT_EQ(window.Running(1), !c.endsAtOnceForTheWindow);
    window.EndWait(0);
    EXPECT_EQ(window.Cards()[0].result, *c.code ? R::Refused : R::NoResponse);
    EXPECT_EQ(told, *c.code ? std::vector<std::string>{c.code} : std::vector<std::string>{});
  }
}

TEST(TransferEngine, WhatIsNotTheRunningCardsOwnChangesNothing) {
  Batch b(3, Opts(1));
  b.s.OnOk(2, b.now);                   // not commanded yet
  b.s.OnAccepted(2, "fw.bin", b.now);
  b.s.OnAccepted(1, "other.bin", b.now);  // not what it was told to fetch
  b.s.OnCompleted(1, b.now);              // not fetching
  b.s.OnError(3, "2", b.now);
  EXPECT_EQ(b.Sent(), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(b.s.Stop(), TransferStop::None);
  b.Fetch(1);
  b.s.OnOk(1, b.now);  // a late "OK" of a card that ended
  b.s.OnError(1, "1", b.now);
  EXPECT_EQ(b.Of(1), R::Done);
  EXPECT_FALSE(b.s.Running(1));
  EXPECT_TRUE(b.s.Running(2));
}

// Ctrl-C: no new card, the running ones go on; then a second one (or
// SIGTERM) cuts them, each ending interrupted with its permission gone.
TEST(TransferEngine, AStopRequestEndsTheBatchAndACutEndsTheRunningCards) {
  Batch b(6, Opts(3));
  b.s.OnAccepted(1, "fw.bin", b.now);  // fetching
  b.s.OnOk(2, b.now);                  // said OK
  b.s.StopCommanding();
  b.Fetch(3);
  EXPECT_EQ(b.Sent(), (std::vector<std::uint32_t>{1, 2, 3})) << "a freed place is not filled";
  EXPECT_EQ(b.s.Stop(), TransferStop::Asked);
  EXPECT_FALSE(b.s.Over());
  b.s.Cut();
  EXPECT_EQ(b.Of(1), R::Interrupted);
  EXPECT_EQ(b.Of(2), R::Interrupted);
  EXPECT_EQ(b.Of(3), R::Done) << "an ended card keeps its result";
  EXPECT_TRUE(b.port.authorized.empty());
  EXPECT_TRUE(b.s.Over());
  EXPECT_EQ(b.s.Cards().size(), 3u) << "cards 4 to 6 were never taken";
  b.s.OnCompleted(1, b.now);  // a fetch that ends after the cut changes nothing
  EXPECT_EQ(b.Of(1), R::Interrupted);
}

TEST(TransferEngine, StopsCommandingNewCardsButLetsTheRunningOnesFinish) {
  struct Case {
    const char* name;
    TransferPolicy options;
    // What happens to the first cards: 'd' done, 's' silent, '2'/'1' an
    // "Error" with that code, 'i' interrupted.
    std::string fates;
    TransferStop stop;
    std::vector<std::uint32_t> commanded;
  } cases[] = {
      {"Error 2", Opts(3), "2dd", TransferStop::AccountRefused, {1, 2, 3}},
      {"Error 1 is the card's own", Opts(3), "1dddddd", TransferStop::None, {1, 2, 3, 4, 5, 6, 7}},
      {"canary fails", Opts(4, 2), "ds", TransferStop::CanaryFailed, {1, 2}},
      {"canary done", Opts(4, 2), "ddddddd", TransferStop::None, {1, 2, 3, 4, 5, 6, 7}},
      {"max failures", Opts(2, 0, 2), "sids", TransferStop::TooManyFailures, {1, 2, 3, 4}},
      {"fewer failures", Opts(2, 0, 4), "sidsddd", TransferStop::None, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Batch b(7, c.options);
    // Plays each card's fate as soon as it is commanded, in order.
    std::size_t played = 0;
    for (int guard = 0; guard < 100 && !b.s.Over(); ++guard) {
      while (played < b.Sent().size()) {
        const std::uint32_t ip = b.Sent()[played];
        const char fate = played < c.fates.size() ? c.fates[played] : 'd';
        ++played;
        if (fate == 'd') b.Fetch(ip);
        if (fate == '1' || fate == '2') b.s.OnError(ip, std::string(1, fate), b.now);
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
    EXPECT_EQ(b.s.Cards().size(), c.commanded.size()) << "a card not commanded is not even taken from the list";
    EXPECT_TRUE(b.port.authorized.empty());
  }
}

TEST(TransferEngine, ACanaryRunsAloneEvenWithFreePlaces) {
  Batch b(5, Opts(4, 2));
  EXPECT_EQ(b.Sent(), (std::vector<std::uint32_t>{1, 2}));
  b.Fetch(1);
  b.Pass(1000);
  EXPECT_EQ(b.Sent().size(), 2u) << "card 2 of the canary still runs";
  b.Fetch(2);
  EXPECT_EQ(b.Sent(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
}

TEST(TransferEngine, AnErrorWhileFetchingIsNotARefusal) {
  Batch b(2, Opts(2));
  b.s.OnAccepted(1, "fw.bin", b.now);
  b.s.OnError(1, "2", b.now);
  b.s.OnCompleted(1, b.now);
  EXPECT_EQ(b.Of(1), R::Done);
  EXPECT_EQ(b.s.Stop(), TransferStop::None);
  b.s.OnError(2, "3", b.now);
  EXPECT_EQ(b.Of(2), R::Refused);
  EXPECT_EQ(b.s.Cards()[1].code, '3');
}

// A card the system has no route to cannot answer: the command line ends
// its turn at once with the reason (a failure that frees its place and
// counts toward --max-failures); the window waits it out as for a silent
// card, and so does the command line for a failed send of another kind.
TEST(TransferEngine, ACardWithNoRouteEndsAtOnceWhereTheFrontEndWantsIt) {
  const struct {
    const char* name;
    SendError why;
    bool unsentEnds;
    R result;  // card 2's, at once or after its wait
    bool atOnce;
  } cases[] = {
      {"no route", SendError::HostUnreachable, true, R::Unsent, true},
      {"prohibited", SendError::NotPermitted, true, R::Unsent, true},
      {"another failure", SendError::Other, true, R::NoResponse, false},
      {"the window's way", SendError::HostUnreachable, false, R::NoResponse, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferPolicy p = Opts(3, 0, 2);
    p.unsentEnds = c.unsentEnds;
    Port port;
    port.refusedSends = {{2, c.why}, {4, c.why}};
    TransferCardList list(Batch::Cards(5));
    TransferEngine s(port, list, "/f", "fw.bin", [](const CardCredentials& a) { return "CMD " + a.account; }, p);
    std::vector<std::string> unsent;
    s.onEvent = [&](std::size_t, const TransferEvent& e) {
      if (e.kind == TransferEvent::Unsent) unsent.push_back(e.card + (e.unsent == c.why ? "" : " (another reason)"));
    };
    s.Start(0);
    if (c.atOnce) {
      // Cards 2 and 4 end at once, each freeing its place; the second
      // failure stops new cards before card 5.
      EXPECT_EQ(port.sent, (std::vector<std::uint32_t>{1, 2, 3, 4}));
      EXPECT_EQ(s.Cards()[1].result, c.result);
      EXPECT_EQ(s.Cards()[1].unsent, c.why);
      EXPECT_EQ(unsent, (std::vector<std::string>{"card 2", "card 4"}));
      EXPECT_EQ(s.Stop(), TransferStop::TooManyFailures);
      EXPECT_EQ(port.authorized, (std::map<std::uint32_t, std::string>{{1, "fw.bin"}, {3, "fw.bin"}}));
    } else {
      EXPECT_EQ(port.sent, (std::vector<std::uint32_t>{1, 2, 3}));
      s.OnTick(14900);
      EXPECT_EQ(s.Cards()[1].result, R::NotReached) << "still waited for";
      s.OnTick(15000);
      EXPECT_EQ(s.Cards()[1].result, c.result);
      EXPECT_TRUE(unsent.empty());
    }
  }
}


// With the events from the first one told after the first cards went out.
struct Followed : Batch {
  std::vector<std::string> events;  // "kind index[ code]"
  Followed(int n, TransferPolicy p) : Batch(n, p) {
    s.onEvent = [this](std::size_t i, const TransferEvent& e) {
      static const char* kinds[] = {"commanded", "accepted", "completed",  "unanswered", "refused",
                                    "abandoned", "released", "other name", "unconfirmed", "unsent"};
      events.push_back(std::string(kinds[e.kind]) + " " + std::to_string(i) + (e.code ? std::string(" ") + e.code : ""));
      EXPECT_EQ(e.card, "card " + std::to_string(i + 1));
    };
  }
};

TEST(TransferEngine, TheWindowsWayCommandsOnlyWhenAskedAndWaitsUntilTold) {
  // Built without Start: nothing goes out until the first step.
  Port port;
  TransferCardList list(Batch::Cards(4));
  TransferEngine s(port, list, "/files/fw.bin", "fw.bin", [](const CardCredentials& c) { return "CMD " + c.account; },
                   ControllerPacedPolicy());
  EXPECT_TRUE(port.sent.empty());
  EXPECT_TRUE(s.CommandNext(0));
  EXPECT_FALSE(s.CommandNext(0)) << "one place";
  s.OnTick(600000);
  EXPECT_TRUE(s.Running(1)) << "no deadline of its own";
  s.OnError(1, "1", 0);  // told, but the wait goes on
  EXPECT_TRUE(s.Running(1));
  s.EndWait(0);
  EXPECT_EQ(s.Cards()[0].result, R::Refused);
  EXPECT_EQ(s.Cards()[0].code, '1');
  EXPECT_TRUE(port.authorized.empty());
  EXPECT_EQ(port.sent.size(), 1u) << "the next card waits for the next step";
  // "OK" holds the place past any number of ended waits, until the fetch.
  EXPECT_TRUE(s.CommandNext(0));
  s.OnOk(2, 0);
  s.EndWait(0);
  s.OnTick(600000);
  EXPECT_TRUE(s.Running(2));
  EXPECT_FALSE(s.CommandNext(0));
  s.OnAccepted(2, "fw.bin", 0);
  s.OnCompleted(2, 0);
  EXPECT_EQ(s.Cards()[1].result, R::Done);
  // "Error" 2 ends the turn at once and the transfer with it.
  EXPECT_TRUE(s.CommandNext(0));
  s.OnError(3, "2", 0);
  EXPECT_EQ(s.Cards()[2].result, R::Refused);
  EXPECT_EQ(s.Stop(), TransferStop::AccountRefused);
  EXPECT_FALSE(s.CommandNext(0));
  EXPECT_TRUE(s.Over());
  EXPECT_EQ(port.sent, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_TRUE(port.authorized.empty());
}

// The server may serve a card only what it was told to fetch, only while
// its turn runs, and from the path the transfer was started with.
TEST(TransferEngine, ServesEachRunningCardItsOwnNameFromTheStartedPath) {
  Batch b(2, Opts(1));
  EXPECT_EQ(b.s.Path(), "/files/fw.bin");
  EXPECT_TRUE(b.s.Serves(1, "fw.bin"));
  EXPECT_FALSE(b.s.Serves(1, "other.bin"));
  EXPECT_FALSE(b.s.Serves(2, "fw.bin")) << "not commanded yet";
  EXPECT_EQ(b.port.authorized, (std::map<std::uint32_t, std::string>{{1, "fw.bin"}}));
  b.Fetch(1);
  EXPECT_FALSE(b.s.Serves(1, "fw.bin"));
  EXPECT_TRUE(b.s.Serves(2, "fw.bin"));
}

// A newer transfer takes over: the card still waited for is served nothing
// more; the one fetching finishes and its completion is still told.
TEST(TransferEngine, ReleaseEndsTheWaitsButLetsFetchesFinish) {
  Followed b(4, Opts(2));
  b.s.OnAccepted(1, "fw.bin", b.now);
  b.s.Release();
  EXPECT_FALSE(b.s.Running(2));
  EXPECT_EQ(b.port.authorized, (std::map<std::uint32_t, std::string>{{1, "fw.bin"}}));
  EXPECT_FALSE(b.s.Over());
  b.s.OnCompleted(1, b.now);
  EXPECT_TRUE(b.s.Over());
  EXPECT_FALSE(b.s.CommandNext(b.now));
  b.Pass(30000);
  EXPECT_EQ(b.Sent(), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(b.events, (std::vector<std::string>{"accepted 0", "released 1", "completed 0"}));
  EXPECT_EQ(b.Of(1), R::Done);
}

// Whatever a transfer authorised ends with it.
TEST(TransferEngine, NothingAuthorisedOutlivesTheEngine) {
  Port port;
  {
    TransferCardList list(Batch::Cards(3));
    TransferEngine s(port, list, "/f", "fw.bin", [](const CardCredentials& c) { return "CMD " + c.account; }, Opts(2));
    s.Start(0);
    s.OnAccepted(1, "fw.bin", 0);
    EXPECT_EQ(port.authorized.size(), 2u);
  }
  EXPECT_TRUE(port.authorized.empty());
}

}  // namespace
}  // namespace corvane
