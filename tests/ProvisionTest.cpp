// SPDX-License-Identifier: GPL-3.0-or-later
// Cards named by their MAC and new cards given their addresses from a plan,
// on the fake LAN and the virtual clock: the Discover round that finds them,
// each card's word as its turn ends, what went where (the cards' own logs),
// and the plan's checks as a table.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "FleetFakeLan.h"
#include "TempDir.h"
#include "fleet/BackupStore.h"
#include "fleet/ConfigJob.h"
#include "fleet/ProvisionJob.h"
#include "fleet/ProvisionPlan.h"
#include "fleet/TransferJob.h"
#include "operations/DiscoverRound.h"

namespace corvane {
namespace {

using test::FakeCard;
using test::FakeRequest;
using test::FleetFakeLan;
using enum CardOutcome;

constexpr std::int64_t kLimitMs = 30 * 60 * 1000;
constexpr std::uint32_t kFactory = 0xC6130132u;    // 198.19.1.50: outside the PC's classful network
constexpr std::uint32_t kInside = 0xC61200C8u;     // 198.18.0.200: inside it
constexpr std::uint32_t kBroadcast = 0xFFFFFFFFu;
const IPv4Bytes kLocal = {198, 18, 0, 1};

IPv4Bytes Ip(const std::string& text) { return *ParseDottedQuad(text); }

std::string Mac(int n) { return "00:19:C6:00:00:" + std::to_string(n); }

using test::TempDir;

// A LAN whose PC is 198.18.0.1 (the classful rule judges every card against
// it) with a Discover round on its network.
struct Lan {
  explicit Lan(bool local = true) {
    if (local) lan.endpoint.SetLocalAddress([](const IPv4Bytes&) { return std::optional<IPv4Bytes>(kLocal); });
    lan.network.round = &round;
  }
  // New cards 51, 52, ... sharing one address.
  void NewCards(int count, std::uint32_t at = kFactory) {
    for (int i = 0; i < count; ++i) {
      FakeCard& c = lan.AddCardAt(int(lan.Cards()), at);
      c.mac = Mac(51 + i);
      c.host = "new-" + std::to_string(i + 1);
      c.config[1] = c.host;
      c.config[2] = "shelf " + std::to_string(i + 1);  // systemLocation, its own
    }
  }
  // A fresh round, as a new command has.
  void NewRound() {
    round2 = std::make_unique<DiscoverRound>(lan.loop, lan.exchanges, lan.endpoint,
                                             std::vector<RoundSend>{{RoundSend::Limited, 0}});
    lan.network.round = round2.get();
  }
  FleetFakeLan lan;
  DiscoverRound round{lan.loop, lan.exchanges, lan.endpoint, {{RoundSend::Limited, 0}}};
  std::unique_ptr<DiscoverRound> round2;
};

FleetCard ByMac(const std::string& mac) { return FleetCard{{}, "admin", {}, mac}; }

// The row: ipAddress (when given) and hostName, as "config set" would take them.
ProvisionRow Row(std::optional<std::string> address, std::string host) {
  ProvisionRow row;
  std::optional<IPv4Bytes> target;
  if (address) target = Ip(*address);
  row.fields = {"hostName"};
  if (address) row.fields.push_back("ipAddress");
  row.want = [target, host](const DeviceConfig& read) -> Checked<DeviceConfig> {
    DeviceConfig c = read;
    c.hostName = host;
    if (target) c.ipAddress = *target;
    return c;
  };
  return row;
}

struct Ran {
  std::vector<CardResult> results;
  std::vector<std::string> Words() const {
    std::vector<std::string> w;
    for (const CardResult& r : results) w.push_back(OutcomeWord(r.outcome, r.version));
    return w;
  }
};

Ran RunJob(FleetFakeLan& lan, IFleetJob& job, std::vector<FleetCard> cards, int parallel = 3,
        std::function<void(FleetRun&)> arrange = {}) {
  FleetRun run(lan.network, job, std::move(cards), FleetRules{parallel, 0, 0});
  if (arrange) arrange(run);
  run.Start();
  while (!run.Over() && lan.loop.NowMs() < kLimitMs) lan.loop.Advance(10);
  EXPECT_TRUE(run.Over()) << "the run never ended";
  return {run.Results()};
}

ProvisionWork Work(std::vector<ProvisionRow> rows, int waitSeconds = 60) {
  ProvisionWork w;
  w.rows = std::move(rows);
  w.password = "pw";
  w.waitSeconds = waitSeconds;
  return w;
}

// The requests a card was sent besides Discover: "Configure>255.255.255.255".
std::vector<std::string> Sent(const FakeCard& c) {
  std::vector<std::string> out;
  for (const FakeRequest& r : c.requests)
    if (r.command != "Discover") out.push_back(r.command + ">" + FormatIPv4(FromHostOrder(r.to)));
  return out;
}

// ---- The round ----------------------------------------------------------------

// One round: sent twice, a second apart, to the broadcast only; every card
// heard once, whichever sender, until three seconds after it began; cards
// that share an address told apart by their MAC.
TEST(DiscoverRound, HearsEveryCardOnceFromAnySenderForThreeSeconds) {
  Lan l;
  l.NewCards(3);
  l.lan.AddCard(0).faults.replyMs = 2500;  // late, but within the round
  l.lan.AddCard(1).faults.replyMs = 3500;  // too late
  bool over = false;
  l.round.WhenOver([&] { over = true; });
  while (!over && l.lan.loop.NowMs() < 10000) l.lan.loop.Advance(10);
  ASSERT_TRUE(over);
  EXPECT_NEAR(double(l.lan.loop.NowMs()), 3000, 60);
  std::vector<std::int64_t> sent;
  for (const FakeRequest& r : l.lan.Requests()) {
    EXPECT_EQ(r.to, kBroadcast);
    sent.push_back(r.at);
  }
  EXPECT_EQ(sent, (std::vector<std::int64_t>{0, 1000}));
  EXPECT_EQ(l.round.Answers().size(), 4u);
  EXPECT_EQ(l.round.CardsAt(FromHostOrder(kFactory)), 3);
  ASSERT_EQ(l.round.WithMac("00-19-c6-00-00-52").size(), 1u);  // any writing of the MAC
  EXPECT_EQ(l.round.WithMac("00-19-c6-00-00-52")[0].identity.hostName, "new-2");
  EXPECT_TRUE(l.round.WithMac(l.lan.Card(4).mac).empty());
  // A round over already answers at once, from the loop.
  bool again = false;
  l.round.WhenOver([&] { again = true; });
  l.lan.loop.Advance(1);
  EXPECT_TRUE(again);
  EXPECT_EQ(l.lan.Requests().size(), 2u);
}

// ---- Cards named by their MAC, in any job ------------------------------------------

// Found by the round, then asked at the address it answers from, its MAC
// in every request; a MAC nobody answers for ends not found, with nothing
// sent but the round; without a round to look in, not found as well.
TEST(FleetByMac, ACardNamedByItsMacIsFoundThenAskedAsAnyOther) {
  Lan l(false);
  FakeCard& known = l.lan.AddCard(0);
  ConfigWork read;
  read.password = "pw";
  ConfigJob job(l.lan.network, read);
  const Ran ran = RunJob(l.lan, job, {ByMac("00-c0-b7-00-00-0a"), ByMac(Mac(99))});
  EXPECT_EQ(ran.Words(), (std::vector<std::string>{"read", "not found"}));
  EXPECT_EQ(ran.results[0].foundAt, FromHostOrder(known.ip));
  ASSERT_EQ(known.Requests("Configure").size(), 1u);
  EXPECT_EQ(known.Requests("Configure")[0]->to, known.ip);
  EXPECT_EQ(known.Requests("Configure")[0]->fields[1], known.mac);  // as the card writes it
  EXPECT_EQ(ran.results[1].notes, (std::vector<std::string>{"no card answered the Discover round with this MAC"}));

  FleetFakeLan bare;
  bare.AddCard(0);
  ConfigJob alone(bare.network, read);
  const Ran none = RunJob(bare, alone, {ByMac(bare.Card(0).mac)});
  EXPECT_EQ(none.Words(), (std::vector<std::string>{"not found"}));
  EXPECT_TRUE(bare.Requests().empty());
}

// Cards of one address inside the PC's network: sent to the address, a
// request reaches whichever card the PC's address resolution settled on, so
// each is asked by the broadcast that names its MAC; an Upgrade command
// names no card, so none of them is commanded.
TEST(FleetByMac, CardsThatShareAnAddressAreAskedByTheBroadcastThatNamesTheirMac) {
  Lan l(false);
  l.NewCards(3, kInside);
  ProvisionJob job(l.lan.network,
                   Work({Row("198.18.0.51", "ups-51"), Row("198.18.0.52", "ups-52"), Row("198.18.0.53", "ups-53")}));
  const Ran ran = RunJob(l.lan, job, {ByMac(Mac(51)), ByMac(Mac(52)), ByMac(Mac(53))});
  EXPECT_EQ(ran.Words(), (std::vector<std::string>{"provisioned", "provisioned", "provisioned"}));
  for (int i = 0; i < 3; ++i) {
    const FakeCard& c = l.lan.Card(i);
    SCOPED_TRACE(c.mac);
    EXPECT_EQ(c.config[1], "ups-" + std::to_string(51 + i));  // its own row's, nobody else's
    EXPECT_EQ(FormatIPv4(FromHostOrder(c.ip)), "198.18.0." + std::to_string(51 + i));
    ASSERT_EQ(c.Requests("SetConfigure").size(), 1u);
    EXPECT_EQ(c.Requests("SetConfigure")[0]->to, kBroadcast);
    EXPECT_EQ(c.Requests("SetConfigure")[0]->fields[1], c.mac);
  }

  Lan u(false);
  u.NewCards(2, kInside);
  TransferWork upgrade;
  upgrade.path = "/srv/fw.bin";
  upgrade.name = "fw.bin";
  upgrade.password = "pw";
  TransferJob transfer(u.lan.network, upgrade);
  const Ran left = RunJob(u.lan, transfer, {ByMac(Mac(51))});
  EXPECT_EQ(left.Words(), (std::vector<std::string>{"not reached"}));
  EXPECT_FALSE(u.lan.Card(0).Got("Upgrade") || u.lan.Card(1).Got("Upgrade"));
}

// Cards at one address answer from it alike, and a Configure reply does not
// say which card sent it: read at once, each would take the first reply.
// Each card's read is its own, whether the cards are named by their MAC or
// by the address and each its MAC (a device file's lines); inside the PC's
// network too, where sent to the address a request reaches one card only.
TEST(FleetByMac, CardsOfOneAddressAreReadOneAfterTheOther) {
  for (const std::uint32_t at : {kFactory, kInside}) {
    for (const bool byMac : {true, false}) {
      SCOPED_TRACE(std::string(byMac ? "by MAC at " : "by address and MAC at ") + FormatIPv4(FromHostOrder(at)));
      Lan l;
      l.NewCards(3, at);
      ConfigWork read;
      read.password = "pw";
      ConfigJob job(l.lan.network, read);
      std::vector<FleetCard> cards;
      for (const int n : {53, 51, 52}) {
        FleetCard c = ByMac(Mac(n));
        if (!byMac) c.address = FromHostOrder(at);
        cards.push_back(c);
      }
      const Ran ran = RunJob(l.lan, job, cards, 3);
      ASSERT_EQ(ran.Words(), (std::vector<std::string>{"read", "read", "read"}));
      const std::vector<std::string> hosts = {"new-3", "new-1", "new-2"};
      for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(ran.results[i].config);
        EXPECT_EQ(ran.results[i].config->hostName, hosts[i]);
      }
    }
  }
}

// A stop while the round looks for the cards: none of them is asked anything.
TEST(FleetByMac, AStopWhileTheRoundLooksLeavesTheCardsNotReached) {
  Lan l;
  l.NewCards(2);
  ProvisionJob job(l.lan.network, Work({Row("198.18.0.51", "a"), Row("198.18.0.52", "b")}));
  const Ran ran = RunJob(l.lan, job, {ByMac(Mac(51)), ByMac(Mac(52))}, 2, [&](FleetRun& run) {
    l.lan.After(500, [&run] { run.Stop(); });
  });
  EXPECT_EQ(ran.Words(), (std::vector<std::string>{"not reached", "not reached"}));
  EXPECT_TRUE(Sent(l.lan.Card(0)).empty() && Sent(l.lan.Card(1)).empty());
}

// ---- Provisioning ---------------------------------------------------------------

// Three new cards at one factory address outside the PC's network, and a
// card of the site: each new card is read and written by the broadcast
// that names its MAC, moves to its own address and is read back there; the
// other card is sent nothing but the round's broadcasts. The same plan
// again: every card unchanged, nothing written.
TEST(ProvisionJob, NewCardsAtOneAddressEachGetTheirOwnAndASecondRunWritesNothing) {
  Lan l;
  l.NewCards(3);
  const FakeCard& other = l.lan.AddCard(50);  // 198.18.0.60
  const std::vector<FleetCard> cards = {ByMac(Mac(51)), ByMac(Mac(52)), ByMac(Mac(53))};
  const auto rows = [] {
    return std::vector<ProvisionRow>{Row("198.18.0.51", "ups-51"), Row("198.18.0.52", "ups-52"),
                                     Row("198.18.0.53", "ups-53")};
  };
  ProvisionJob job(l.lan.network, Work(rows()));
  const Ran ran = RunJob(l.lan, job, cards);
  EXPECT_EQ(ran.Words(), (std::vector<std::string>{"provisioned", "provisioned", "provisioned"}));
  for (int i = 0; i < 3; ++i) {
    const FakeCard& c = l.lan.Card(i);
    SCOPED_TRACE(c.mac);
    const std::string now = "198.18.0." + std::to_string(51 + i);
    EXPECT_EQ(FormatIPv4(FromHostOrder(c.ip)), now);
    EXPECT_EQ(c.config[1], "ups-" + std::to_string(51 + i));
    EXPECT_EQ(c.config[2], "shelf " + std::to_string(i + 1));  // written back as it read it, not another card's
    EXPECT_EQ(ran.results[std::size_t(i)].foundAt, FromHostOrder(kFactory));
    // Read and written by the broadcast at the factory address, then
    // asked and read back straight at the new one.
    EXPECT_EQ(Sent(c), (std::vector<std::string>{"Configure>255.255.255.255", "SetConfigure>255.255.255.255",
                                                 "Configure>" + now}));
    for (const FakeRequest* r : c.Requests("SetConfigure")) EXPECT_EQ(r->fields[1], c.mac);
    bool askedThere = false;
    for (const FakeRequest* r : c.Requests("Discover")) askedThere = askedThere || r->to == c.ip;
    EXPECT_TRUE(askedThere);
  }
  for (const FakeRequest& r : other.requests) EXPECT_EQ(r.to, kBroadcast) << r.command;

  l.NewRound();
  ProvisionJob again(l.lan.network, Work(rows()));
  const Ran second = RunJob(l.lan, again, cards);
  EXPECT_EQ(second.Words(), (std::vector<std::string>{"unchanged", "unchanged", "unchanged"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(l.lan.Card(i).Requests("SetConfigure").size(), 1u);
}

// Each card's word as its turn ends, one new card at the factory address.
TEST(ProvisionJob, EachCardEndsWithItsWord) {
  const auto none = [](FakeCard&) {};
  const struct {
    const char* name;
    std::function<void(FakeCard&)> card;
    std::string mac;                     // the row's; empty: the card's
    std::optional<std::string> address;  // the row's ipAddress
    std::string host;
    int waitSeconds;
    bool check;
    bool judged;  // the plan's check refused the row
    std::string word;
    bool written;
  } cases[] = {
      {"moves at once", none, "", "198.18.0.51", "ups", 60, false, false, "provisioned", true},
      {"takes its address as it restarts", [](FakeCard& c) { c.faults.moveAfterMs = 20000; }, "", "198.18.0.51",
       "ups", 60, false, false, "provisioned", true},
      {"restarts longer than the wait", [](FakeCard& c) { c.faults.moveAfterMs = 90000; }, "", "198.18.0.51", "ups",
       60, false, false, "not back at 198.18.0.51", true},
      {"keeps its address", [](FakeCard& c) { c.faults.moveAfterMs = -1; }, "", "198.18.0.51", "ups", 5, false,
       false, "not back at 198.18.0.51", true},
      {"a name alone, the address kept", none, "", std::nullopt, "ups", 60, false, false, "provisioned", true},
      {"holds the values already", none, "", "198.19.1.50", "new-1", 60, false, false, "unchanged", false},
      {"silent to Configure", [](FakeCard& c) { c.faults.deaf = {"Configure"}; }, "", "198.18.0.51", "ups", 60,
       false, false, "no response", false},
      {"another password", [](FakeCard& c) { c.password = "other"; }, "", "198.18.0.51", "ups", 60, false, false,
       "refused", false},
      {"keeps nothing it is written", [](FakeCard& c) { c.faults.ignoresWrites = true; }, "", std::nullopt, "ups",
       60, false, false, "written, read back differs", true},
      {"a MAC nobody has", none, Mac(99), "198.18.0.51", "ups", 60, false, false, "not found", false},
      {"refused by the plan", none, "", "198.18.0.51", "ups", 60, false, true, "duplicate in the plan", false},
      {"checked", none, "", "198.18.0.51", "ups", 60, true, false, "differs", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lan l;
    l.NewCards(1);
    c.card(l.lan.Card(0));
    ProvisionWork work = Work({Row(c.address, c.host)}, c.waitSeconds);
    work.check = c.check;
    if (c.judged) {
      CardResult refused;
      refused.outcome = DuplicateInPlan;
      work.rows[0].judged = refused;
    }
    ProvisionJob job(l.lan.network, std::move(work));
    const Ran ran = RunJob(l.lan, job, {ByMac(c.mac.empty() ? Mac(51) : c.mac)});
    EXPECT_EQ(ran.Words(), std::vector<std::string>{c.word});
    EXPECT_EQ(l.lan.Card(0).Got("SetConfigure"), c.written);
    if (c.judged) {
      EXPECT_TRUE(l.lan.Card(0).requests.empty());  // not even looked for
    }
  }
}

// The card's configuration as read is saved before its write, under its
// address and MAC (cards of one address keep theirs apart), and only when
// a write follows; when it cannot be saved, nothing is written.
TEST(ProvisionJob, BacksUpBeforeEveryWriteAndWritesNothingWithoutIt) {
  TempDir dir;
  const BackupStore backups(dir.Path() + "/backups", [] { return std::time_t(1790000000); });
  Lan l;
  l.NewCards(2);
  ProvisionWork work = Work({Row("198.18.0.51", "ups-51"), Row(std::nullopt, "new-2")});
  work.backups = &backups;
  ProvisionJob job(l.lan.network, std::move(work));
  const Ran ran = RunJob(l.lan, job, {ByMac(Mac(51)), ByMac(Mac(52))});
  EXPECT_EQ(ran.Words(), (std::vector<std::string>{"provisioned", "unchanged"}));
  for (const CardResult& r : ran.results) EXPECT_EQ(DifferencesText(r.differences), "");
  EXPECT_EQ(ran.results[0].backup, dir.Path() + "/backups/198.19.1.50_00-19-c6-00-00-51_20260921T141320Z.json");
  std::ifstream saved(ran.results[0].backup);
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"ipAddress\": \"198.19.1.50\""), std::string::npos) << text;
  EXPECT_TRUE(ran.results[1].backup.empty());

  std::ofstream(dir.Path() + "/file") << "not a directory";
  const BackupStore nowhere(dir.Path() + "/file/backups");
  Lan n;
  n.NewCards(1);
  ProvisionWork refused = Work({Row("198.18.0.51", "ups-51")});
  refused.backups = &nowhere;
  ProvisionJob none(n.lan.network, std::move(refused));
  EXPECT_EQ(RunJob(n.lan, none, {ByMac(Mac(51))}).Words(), (std::vector<std::string>{"not reached"}));
  EXPECT_FALSE(n.lan.Card(0).Got("SetConfigure"));
}

// ---- The plan's checks ---------------------------------------------------------

// Per row, "word" or "-> target" (or both, "not found"), and the plan's
// refusals, for plans against the PC 198.18.0.1/24 and a round that heard
// three new cards at 198.19.1.50 (51, 52, 53), a card at 198.18.0.60 (60)
// and one at 198.18.0.70 (70).
TEST(ProvisionPlan, EachRuleRefusesOrJudgesWithThePlansLine) {
  struct R {
    std::string mac;
    std::optional<std::string> address;
  };
  const struct {
    const char* name;
    std::vector<R> rows;
    std::optional<std::string> range;
    bool allowUnreachable;
    std::vector<std::string> rowsWant;
    std::vector<std::string> refusals;
  } cases[] = {
      {"each its own", {{Mac(51), "198.18.0.51"}, {Mac(52), "198.18.0.52"}}, {}, false,
       {"-> 198.18.0.51", "-> 198.18.0.52"}, {}},
      {"one MAC twice, written otherwise", {{Mac(51), "198.18.0.51"}, {"00-19-c6-00-00-51", "198.18.0.52"}}, {},
       false, {"duplicate in the plan: line 2: line 3 names this MAC too",
               "duplicate in the plan: line 3: line 2 names this MAC too"}, {}},
      {"one address twice", {{Mac(51), "198.18.0.51"}, {Mac(52), "198.18.0.51"}, {Mac(53), "198.18.0.53"}}, {},
       false, {"duplicate in the plan: line 2: line 3 gives 198.18.0.51 too",
               "duplicate in the plan: line 3: line 2 gives 198.18.0.51 too", "-> 198.18.0.53"}, {}},
      {"another card's address", {{Mac(51), "198.18.0.60"}}, {}, false,
       {"address in use: line 2: 198.18.0.60 is another card's address already (MAC 00:19:C6:00:00:60)"}, {}},
      {"the address its card has already", {{Mac(60), "198.18.0.60"}}, {}, false, {"-> 198.18.0.60"}, {}},
      {"the address its card shares with others", {{Mac(51), "198.19.1.50"}}, {}, true,
       {"address in use: line 2: 198.19.1.50 is another card's address already (MAC 00:19:C6:00:00:52)"}, {}},
      {"a MAC nobody has", {{Mac(99), "198.18.0.51"}}, {}, false,
       {"not found: line 2: no card answered the Discover round with this MAC"}, {}},
      {"outside every local network", {{Mac(51), "10.1.1.1"}, {Mac(52), "198.18.0.52"}}, {}, false, {},
       {"line 2: 10.1.1.1 lies outside every local network (198.18.0.0/24): the card would be out of reach there; "
        "--allow-unreachable gives it all the same"}},
      {"outside, allowed", {{Mac(51), "10.1.1.1"}}, {}, true, {"-> 10.1.1.1"}, {}},
      {"the PC's own, the network's, its broadcast",
       {{Mac(51), "198.18.0.1"}, {Mac(52), "198.18.0.0"}, {Mac(53), "198.18.0.255"}}, {}, true, {},
       {"line 2: 198.18.0.1 is this PC's own address", "line 3: 198.18.0.0 is the address of the network 198.18.0.0/24",
        "line 4: 198.18.0.255 is the broadcast address of 198.18.0.0/24"}},
      {"a range, in the plan's order, past what is taken",
       {{Mac(51), {}}, {Mac(52), "198.18.0.61"}, {Mac(53), {}}, {Mac(70), {}}}, "198.18.0.60-198.18.0.70", false,
       {"-> 198.18.0.62", "-> 198.18.0.61", "-> 198.18.0.63", "-> 198.18.0.70"}, {}},
      {"a range that runs out", {{Mac(51), {}}, {Mac(52), {}}}, "198.18.0.59-198.18.0.60", false, {},
       {"line 3: --range 198.18.0.59-198.18.0.60 has no free address left for it"}},
      {"a range outside", {{Mac(51), {}}}, "198.18.1.1-198.18.1.9", false, {},
       {"--range: 198.18.1.1 lies outside every local network (198.18.0.0/24): the card would be out of reach there; "
        "--allow-unreachable gives it all the same",
        "--range: 198.18.1.9 lies outside every local network (198.18.0.0/24): the card would be out of reach there; "
        "--allow-unreachable gives it all the same"}},
  };
  std::vector<RoundAnswer> heard;
  for (const auto& [address, mac] : {std::pair{"198.19.1.50", 51}, {"198.19.1.50", 52}, {"198.19.1.50", 53},
                                     {"198.18.0.60", 60}, {"198.18.0.70", 70}})
    heard.push_back({Ip(address), CardIdentity{"1.0", "QUIVA NMC", Mac(mac)}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlanRules rules;
    rules.locals = {SubnetEntry{kLocal, "198.18.0.1", 24}};
    rules.allowUnreachable = c.allowUnreachable;
    std::string error;
    if (c.range) rules.range = ParseAddressRange(*c.range, error);
    std::vector<PlanRow> rows;
    for (const R& r : c.rows)
      rows.push_back({int(rows.size()) + 2, r.mac, r.address ? std::optional(Ip(*r.address)) : std::nullopt});
    PlanFindings f = CheckPlan(rows, rules);
    if (f.refusals.empty()) CheckPlanAgainst(f, rows, rules, heard);
    EXPECT_EQ(f.refusals, c.refusals);
    if (!f.refusals.empty()) continue;
    std::vector<std::string> got;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (f.judged[i]) got.push_back(OutcomeWord(f.judged[i]->outcome) + ": " + f.judged[i]->notes.at(0));
      else got.push_back(f.targets[i] ? "-> " + FormatIPv4(*f.targets[i]) : "keeps its address");
    }
    EXPECT_EQ(got, c.rowsWant);
  }
  std::string error;
  EXPECT_FALSE(ParseAddressRange("198.18.0.9-198.18.0.1", error));
  EXPECT_EQ(error, "--range 198.18.0.9-198.18.0.1: its first address comes after its last");
  EXPECT_FALSE(ParseAddressRange("198.18.0.9", error));
}

}  // namespace
}  // namespace corvane
