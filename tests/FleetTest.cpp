// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of every many-card command, one table of cases per rule, on the
// fake LAN and the virtual clock: small fleets run by FleetRun with a job,
// each card's outcome, which cards were asked or commanded (the cards' own
// logs) and, where a rule is about order, when.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "FleetFakeLan.h"
#include "TempDir.h"
#include "fleet/BackupStore.h"
#include "fleet/ConfigJob.h"
#include "fleet/IdentifyJob.h"
#include "fleet/Report.h"
#include "fleet/TransferJob.h"
#include "fleet/UsmJob.h"
#include "operations/UsmChoice.h"

namespace corvane {
namespace {

using test::FakeCard;
using test::FakeRequest;
using test::FleetFakeLan;
using enum CardOutcome;

// No run of these tests takes longer than this on the virtual clock.
constexpr std::int64_t kLimitMs = 30 * 60 * 1000;

using test::TempDir;

// ---- The cards' faults, for the tables ------------------------------------------

using CardSetup = std::function<void(FakeCard&)>;
const CardSetup Fine = [](FakeCard&) {};
const CardSetup Silent = [](FakeCard& c) { c.faults.silent = true; };
CardSetup Refuses(const std::string& code) {
  return [code](FakeCard& c) { c.faults.error = code; };
}
const CardSetup WrongPassword = [](FakeCard& c) { c.password = "other"; };
const CardSetup NeverFetches = [](FakeCard& c) { c.faults.neverFetches = true; };
CardSetup StallsAfter(int block) {
  return [block](FakeCard& c) { c.faults.stallAfter = block; };
}
const CardSetup GoneAfterFetch = [](FakeCard& c) { c.faults.goneAfterFetch = true; };
const CardSetup KeepsVersion = [](FakeCard& c) { c.faults.keepsVersion = true; };
const CardSetup IgnoresWrites = [](FakeCard& c) { c.faults.ignoresWrites = true; };
const CardSetup Unreadable = [](FakeCard& c) { c.faults.unreadable = true; };
CardSetup Deaf(const std::string& command) {
  return [command](FakeCard& c) { c.faults.deaf.push_back(command); };
}
CardSetup Runs(const std::string& version) {
  return [version](FakeCard& c) { c.version = version; };
}
CardSetup Model(const std::string& model) {
  return [model](FakeCard& c) { c.model = model; };
}
CardSetup Account(const std::string& account) {
  return [account](FakeCard& c) { c.account = account; };
}
CardSetup Slow(int ms) {
  return [ms](FakeCard& c) { c.faults.replyMs = ms; };
}
CardSetup Location(const std::string& location) {
  return [location](FakeCard& c) { c.config[2] = location; };
}
// The values of config set are not for it (as IPv6 values are not for a
// card whose DHCPv6 client is on).
const CardSetup NotForIt = [](FakeCard& c) { c.config[0] = "keep out"; };
CardSetup Unsent(SendError why) {
  return [why](FakeCard& c) { c.faults.unsent = why; };
}
CardSetup Context(const std::string& context) {
  return [context](FakeCard& c) { c.context = context; };
}
CardSetup Both(CardSetup a, CardSetup b) {
  return [a, b](FakeCard& c) {
    a(c);
    b(c);
  };
}

// A LAN of these cards, 198.18.0.10 onwards.
std::unique_ptr<FleetFakeLan> Lan(const std::vector<CardSetup>& cards) {
  auto lan = std::make_unique<FleetFakeLan>();
  for (std::size_t i = 0; i < cards.size(); ++i) cards[i](lan->AddCard(int(i)));
  return lan;
}

// ---- The jobs ------------------------------------------------------------------

// An image of QUIVA-1 version 2.10; the cards run 2.00.
TransferWork UpgradeWork(std::optional<int> verifySeconds = 20) {
  TransferWork w;
  w.firmware = true;
  w.path = "/srv/images/fw.bin";
  w.name = "fw.bin";
  w.reportedFile = "images/fw.bin";
  w.checksum = -123456;
  w.password = "pw";
  w.image = {"QUIVA-1", "2.10"};
  w.verifySeconds = verifySeconds;
  return w;
}

TransferWork UploadWork(const BackupStore* backups) {
  TransferWork w;
  w.firmware = false;
  w.path = "/srv/config.txt";
  w.name = "config.txt";
  w.reportedFile = "config.txt";
  w.password = "pw";
  w.backups = backups;
  return w;
}

// systemLocation=LOCATION.
ConfigWork WriteWork(const std::string& location, const BackupStore* backups = nullptr,
                     ConfigWork::Mode mode = ConfigWork::Mode::Write) {
  ConfigWork w;
  w.mode = mode;
  w.fields = {"systemLocation"};
  w.want = [location](const DeviceConfig& read) -> Checked<DeviceConfig> {
    if (read.systemContact == "keep out")
      return Refusal{"not for this card", "", NoticeIcon::Warning, "systemLocation"};
    DeviceConfig c = read;
    c.systemLocation = location;
    return c;
  };
  w.backups = backups;
  w.password = "pw";
  return w;
}

ConfigWork ReadWork() {
  ConfigWork w;
  w.password = "pw";
  return w;
}

// snmpv3 set-context NAME.
UsmWork ContextWork(const std::string& name) {
  UsmWork w;
  w.edit = [name](const UsmTable& t) -> std::variant<UsmEdit, std::string> {
    if (t.contextName == name) return UsmEdit{UsmEdit::Cancel, t};
    return UsmEdit{UsmEdit::Context, ChooseContext(t, name)};
  };
  w.shows = [name](const UsmTable& t) { return t.contextName == name; };
  w.readBack = [](const UsmTable& t) { return t.contextName; };
  w.password = "pw";
  return w;
}

// snmpv3 set-user: user 2 "nms" with keys, which cannot be read back.
UsmWork UserWork() {
  UsmWork w;
  w.edit = [](const UsmTable& t) -> std::variant<UsmEdit, std::string> {
    UsmTable edited = t;
    edited.editedUser = 2;
    edited.editedLevel = kAuthPriv;
    edited.users[2].userName = "nms";
    edited.authKey.fill(0x09);  // tabs among the key bytes
    edited.privKey.fill(0x41);
    return UsmEdit{UsmEdit::User, edited};
  };
  w.password = "pw";
  return w;
}

UsmWork UsmReadWork() {
  UsmWork w;
  w.password = "pw";
  return w;
}

enum class Job { Upgrade, Upload, ConfigRead, ConfigWrite, UsmRead, UsmWrite, Identify };

const char* JobName(Job j) {
  switch (j) {
    case Job::Upgrade: return "upgrade";
    case Job::Upload: return "upload-config";
    case Job::ConfigRead: return "config get";
    case Job::ConfigWrite: return "config set";
    case Job::UsmRead: return "snmpv3 get";
    case Job::UsmWrite: return "snmpv3 set-context";
    case Job::Identify: return "identify";
  }
  return "";
}

std::unique_ptr<IFleetJob> MakeJob(Job j, FleetNetwork& n, const BackupStore* backups = nullptr) {
  switch (j) {
    case Job::Upgrade: return std::make_unique<TransferJob>(n, UpgradeWork());
    case Job::Upload: return std::make_unique<TransferJob>(n, UploadWork(backups));
    case Job::ConfigRead: return std::make_unique<ConfigJob>(n, ReadWork());
    case Job::ConfigWrite: return std::make_unique<ConfigJob>(n, WriteWork("rack 9", backups));
    case Job::UsmRead: return std::make_unique<UsmJob>(n, UsmReadWork());
    case Job::UsmWrite: return std::make_unique<UsmJob>(n, ContextWork("ops"));
    case Job::Identify: return std::make_unique<IdentifyJob>(n);
  }
  return nullptr;
}

// What a job's success is called.
CardOutcome SuccessOf(Job j) {
  switch (j) {
    case Job::Upgrade: return Verified;
    case Job::Upload: return Done;
    case Job::ConfigRead:
    case Job::UsmRead: return Read;
    case Job::ConfigWrite:
    case Job::UsmWrite: return Verified;
    case Job::Identify: return Answered;
  }
  return Done;
}

// ---- A run ------------------------------------------------------------------------

std::vector<std::string> Words(const std::vector<CardOutcome>& outcomes) {
  std::vector<std::string> w;
  for (CardOutcome o : outcomes) w.push_back(OutcomeWord(o, "2.10"));
  return w;
}

struct Ran {
  std::vector<CardResult> results;
  std::vector<CardReport> reports;    // each card's line of the report
  std::vector<std::int64_t> endedAt;  // loop time of each card's end
  std::int64_t overAt = -1;
  FleetStop stopped = FleetStop::None;

  std::vector<std::string> Words() const {
    std::vector<std::string> w;
    for (const CardResult& r : results) w.push_back(OutcomeWord(r.outcome, r.version));
    return w;
  }
};

struct Hooks {
  // Before the start: a stop at a chosen time, a report.
  std::function<void(FleetRun&)> arrange;
  // Once it is over.
  std::function<void(const FleetRun&)> over;
  // Each card's end, as it ends (the run's report already rewritten).
  std::function<void(std::size_t index)> ended;
};

// Runs the job over the LAN's cards as a front end would, until the run is
// over.
Ran RunFleet(FleetFakeLan& lan, IFleetJob& job, FleetRules rules, const Hooks& hooks = {}) {
  FleetRun run(lan.network, job, lan.Fleet(), rules);
  Ran ran;
  ran.endedAt.assign(run.Cards().size(), -1);
  run.onCardEnded = [&](std::size_t i) {
    EXPECT_EQ(ran.endedAt[i], -1) << "card " << i << " ended twice";
    ran.endedAt[i] = lan.loop.NowMs();
    if (hooks.ended) hooks.ended(i);
  };
  run.onOver = [&] {
    EXPECT_EQ(ran.overAt, -1) << "over twice";
    ran.overAt = lan.loop.NowMs();
  };
  if (hooks.arrange) hooks.arrange(run);
  run.Start();
  while (!run.Over() && lan.loop.NowMs() < kLimitMs) lan.loop.Advance(10);
  EXPECT_TRUE(run.Over()) << "the run never ended";
  for (std::size_t i = 0; i < ran.endedAt.size(); ++i) EXPECT_GE(ran.endedAt[i], 0) << "card " << i << " never ended";
  ran.results = run.Results();
  for (std::size_t i = 0; i < run.Cards().size(); ++i) ran.reports.push_back(run.ReportOf(i));
  ran.stopped = run.Stopped();
  if (hooks.over) hooks.over(run);
  return ran;
}

// What each card was sent: '-' nothing, 'q' questions and reads only, 'c'
// a command or a write (Upgrade, SetConfigure, SetSNMPv3).
std::string Asked(const FleetFakeLan& lan) {
  std::string out;
  for (std::size_t i = 0; i < lan.Cards(); ++i) {
    const FakeCard& c = lan.Card(int(i));
    if (c.Got("Upgrade") || c.Got("SetConfigure") || c.Got("SetSNMPv3")) out += 'c';
    else out += c.requests.empty() ? '-' : 'q';
  }
  return out;
}

// ---- a. The canary ---------------------------------------------------------------

// The first cards' whole turn, verification included, ends before any other
// card is asked anything; when one of them fails at any stage, no other card
// is asked at all; a card skipped, or not reached (the values not for it),
// does not count and the next takes its place.
TEST(FleetCanary, EndsWholeBeforeAnyOtherCardAndAFailureStopsTheRest) {
  const struct {
    const char* name;
    Job job;
    int canary, parallel;
    std::vector<CardSetup> cards;
    std::vector<CardOutcome> outcomes;
    std::string asked;
    std::size_t canaryCards;  // the cards (skipped ones too) that end before the others are asked
  } cases[] = {
      {"verified", Job::Upgrade, 1, 3, {Fine, Fine, Fine, Fine}, {Verified, Verified, Verified, Verified}, "cccc", 1},
      {"silent to the question before", Job::Upgrade, 1, 3, {Silent, Fine, Fine, Fine},
       {NoResponse, NotReached, NotReached, NotReached}, "q---", 1},
      {"refused", Job::Upgrade, 1, 3, {Refuses("1"), Fine, Fine, Fine},
       {Refused, NotReached, NotReached, NotReached}, "c---", 1},
      {"never fetched", Job::Upgrade, 1, 3, {NeverFetches, Fine, Fine, Fine},
       {NeverFetched, NotReached, NotReached, NotReached}, "c---", 1},
      {"stalled", Job::Upgrade, 1, 3, {StallsAfter(2), Fine, Fine, Fine},
       {Stalled, NotReached, NotReached, NotReached}, "c---", 1},
      {"not back", Job::Upgrade, 1, 3, {GoneAfterFetch, Fine, Fine, Fine},
       {NotBack, NotReached, NotReached, NotReached}, "c---", 1},
      {"back unchanged", Job::Upgrade, 1, 3, {KeepsVersion, Fine, Fine, Fine},
       {BackUnchanged, NotReached, NotReached, NotReached}, "c---", 1},
      {"read back differs", Job::ConfigWrite, 1, 3, {IgnoresWrites, Fine, Fine},
       {ReadBackDiffers, NotReached, NotReached}, "c--", 1},
      {"SNMPv3 read back differs", Job::UsmWrite, 1, 3, {IgnoresWrites, Fine, Fine},
       {ReadBackDiffers, NotReached, NotReached}, "c--", 1},
      {"skipped: the next takes its place", Job::Upgrade, 1, 3, {Runs("2.10"), Fine, Fine, Fine},
       {SkippedAlreadyAtVersion, Verified, Verified, Verified}, "qccc", 2},
      {"skipped, then the next fails", Job::Upgrade, 1, 3, {Model("QUIVA-9"), GoneAfterFetch, Fine, Fine},
       {SkippedOtherProduct, NotBack, NotReached, NotReached}, "qc--", 2},
      {"two first, one at a time", Job::Upgrade, 2, 1, {Fine, Fine, Fine, Fine},
       {Verified, Verified, Verified, Verified}, "cccc", 2},
      {"two first, side by side, the second fails", Job::Upgrade, 2, 4, {Fine, KeepsVersion, Fine, Fine},
       {Verified, BackUnchanged, NotReached, NotReached}, "cc--", 2},
      {"two first, a skip among them", Job::Upgrade, 2, 4, {Fine, Runs("2.20"), Fine, Fine, Fine},
       {Verified, SkippedNewerVersion, Verified, Verified, Verified}, "cqccc", 3},
      {"configuration written and read back", Job::ConfigWrite, 1, 3, {Fine, Fine, Fine},
       {Verified, Verified, Verified}, "ccc", 1},
      {"values not for it: the next takes its place", Job::ConfigWrite, 1, 3, {NotForIt, IgnoresWrites, Fine},
       {NotReached, ReadBackDiffers, NotReached}, "qc-", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto lan = Lan(c.cards);
    auto job = MakeJob(c.job, lan->network);
    const Ran ran = RunFleet(*lan, *job, {c.parallel, c.canary, 0});
    EXPECT_EQ(ran.Words(), Words(c.outcomes));
    EXPECT_EQ(Asked(*lan), c.asked);
    std::int64_t canaryEnd = 0;
    for (std::size_t i = 0; i < c.canaryCards; ++i) canaryEnd = std::max(canaryEnd, ran.endedAt[i]);
    for (std::size_t i = c.canaryCards; i < lan->Cards(); ++i) {
      const std::int64_t first = lan->Card(int(i)).FirstRequestAt();
      if (first >= 0) {
        EXPECT_GE(first, canaryEnd) << "card " << i << " was asked before the first ones ended";
      }
    }
    const bool failed = std::count(c.outcomes.begin() + 1, c.outcomes.end(), NotReached) > 0;
    EXPECT_EQ(ran.stopped, failed ? FleetStop::CanaryFailed : FleetStop::None);
  }
}

// ---- Cards at once -----------------------------------------------------------------

// No more cards run than asked, nor more than the job can serve at once (a
// transfer: the server's sessions); the others wait for a place.
TEST(FleetParallel, RunsNoMoreCardsAtOnceThanAskedOrServed) {
  const struct {
    Job job;
    int parallel, cards, mostAtOnce;
  } cases[] = {
      {Job::Upgrade, 3, 7, 3},   {Job::Upgrade, 12, 12, 10}, {Job::Upload, 15, 12, 10},
      {Job::ConfigRead, 12, 12, 12}, {Job::Identify, 1, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(JobName(c.job)) + " --parallel " + std::to_string(c.parallel));
    auto lan = Lan(std::vector<CardSetup>(std::size_t(c.cards), Fine));
    auto job = MakeJob(c.job, lan->network);
    int most = 0;
    Hooks hooks;
    hooks.arrange = [&](FleetRun& run) {
      lan->After(5, [&] { most = std::max(most, run.Running()); });
    };
    const Ran ran = RunFleet(*lan, *job, {c.parallel, 0, 0}, hooks);
    EXPECT_EQ(ran.Words(), std::vector<std::string>(std::size_t(c.cards), OutcomeWord(SuccessOf(c.job))));
    EXPECT_EQ(most, c.mostAtOnce);
  }
}

// ---- b. The failure limit ---------------------------------------------------------

// Every failure counts, a card silent to the question before its command
// too; skips do not; the cards under way when the limit is reached end on
// their own, and no other card is asked.
TEST(FleetFailureLimit, CountsEveryFailureTheQuestionBeforeIncluded) {
  const struct {
    const char* name;
    Job job;
    int maxFailures, parallel;
    std::vector<CardSetup> cards;
    std::vector<CardOutcome> outcomes;
    std::string asked;
  } cases[] = {
      {"silent to the question before", Job::Upgrade, 1, 1, {Silent, Fine, Fine},
       {NoResponse, NotReached, NotReached}, "q--"},
      {"two of two kinds", Job::Upgrade, 2, 1, {Silent, Refuses("1"), Fine, Fine},
       {NoResponse, Refused, NotReached, NotReached}, "qc--"},
      {"not back, then stalled", Job::Upgrade, 2, 1, {GoneAfterFetch, StallsAfter(1), Fine},
       {NotBack, Stalled, NotReached}, "cc-"},
      {"skips are no failures", Job::Upgrade, 1, 1, {Runs("2.10"), Model("QUIVA-9"), Runs("3.0"), Runs("2.x"), Fine},
       {SkippedAlreadyAtVersion, SkippedOtherProduct, SkippedNewerVersion, SkippedUnorderedVersion, Verified},
       "qqqqc"},
      {"below the limit", Job::Upgrade, 3, 1, {Silent, NeverFetches, Fine}, {NoResponse, NeverFetched, Verified},
       "qcc"},
      {"no limit", Job::Upgrade, 0, 1, {Silent, Silent, Fine}, {NoResponse, NoResponse, Verified}, "qqc"},
      {"the cards under way end", Job::Upgrade, 1, 2, {Silent, Fine, Fine}, {NoResponse, Verified, NotReached},
       "qc-"},
      {"config set: silent, then unreadable", Job::ConfigWrite, 2, 1, {Silent, Unreadable, Fine},
       {NoResponse, UnreadableReply, NotReached}, "qq-"},
      {"config set: read back differs", Job::ConfigWrite, 1, 1, {IgnoresWrites, Fine},
       {ReadBackDiffers, NotReached}, "c-"},
      {"config set: values not for a card are no failure", Job::ConfigWrite, 1, 1, {NotForIt, Fine, Fine},
       {NotReached, Verified, Verified}, "qcc"},
      {"snmpv3 set: refused", Job::UsmWrite, 1, 1, {Refuses("1"), Fine}, {Refused, NotReached}, "q-"},
      {"identify: silent", Job::Identify, 1, 1, {Silent, Fine}, {NoResponse, NotReached}, "q-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto lan = Lan(c.cards);
    auto job = MakeJob(c.job, lan->network);
    const Ran ran = RunFleet(*lan, *job, {c.parallel, 0, c.maxFailures});
    EXPECT_EQ(ran.Words(), Words(c.outcomes));
    EXPECT_EQ(Asked(*lan), c.asked);
    const bool stopped = std::count(c.outcomes.begin() + 1, c.outcomes.end(), NotReached) > 0;
    EXPECT_EQ(ran.stopped, stopped ? FleetStop::TooManyFailures : FleetStop::None);
  }
}

// ---- c. Verification ----------------------------------------------------------------

// The watch ends when the card answers with the image's version, else at
// its wait, with the card's state then; an answer to a question sent before
// the card's transfer ended says nothing of its restart.
TEST(FleetVerification, EndsVerifiedOrAtItsWaitWithTheCardsStateThen) {
  const struct {
    const char* name;
    CardSetup card;
    int verifySeconds;
    CardOutcome outcome;
    bool atItsWait;  // else before it
    std::string imageVersion = "2.10";  // what the card runs once back
    MatchRule match = {};
  } cases[] = {
      {"back with the image's version", Fine, 20, Verified, false},
      {"back late in its wait", [](FakeCard& c) { c.restartMs = 17000; }, 20, Verified, false},
      {"back with the version written otherwise", Fine, 20, Verified, false, "V2.10 "},
      {"the final acknowledgement lost, back", [](FakeCard& c) { c.faults.loseFinalAck = true; }, 20, Verified,
       false},
      {"back with its old version", KeepsVersion, 20, BackUnchanged, true},
      {"silent after its fetch", GoneAfterFetch, 20, NotBack, true},
      {"back after its wait", [](FakeCard& c) { c.restartMs = 25000; }, 20, NotBack, true},
      {"back at once with its old version", Both(KeepsVersion, [](FakeCard& c) { c.restartMs = 0; }), 20,
       BackUnchanged, true},
      {"back with its old version late in its wait", Both(KeepsVersion, [](FakeCard& c) { c.restartMs = 15000; }),
       20, BackUnchanged, true},
      {"back with its old version, then silent", Both(KeepsVersion, [](FakeCard& c) {
         c.restartMs = 0;
         c.faults.goneLaterMs = 8000;
       }),
       20, NotBack, true},
      // The card answers every question 1.5 s late: the answer to the
      // second question before its command comes after its fetch.
      {"slow, silent after its fetch, a short wait", Both(Slow(1500), GoneAfterFetch), 3, NotBack, true},
      {"slow, silent after its fetch", Both(Slow(1500), GoneAfterFetch), 20, NotBack, true},
      {"slow, back with its old version", Both(Slow(1500), Both(KeepsVersion, [](FakeCard& c) { c.restartMs = 0; })),
       20, BackUnchanged, true},
      {"slow, back with the image's version", Slow(1500), 20, Verified, false},
      {"reinstalled, slow, silent after its fetch", Both(Runs("2.10"), Both(Slow(1500), GoneAfterFetch)), 20, NotBack,
       true, "2.10", {false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto lan = Lan({c.card});
    lan->imageVersion = c.imageVersion;
    TransferWork work = UpgradeWork(c.verifySeconds);
    work.match = c.match;
    TransferJob job(lan->network, work);
    const Ran ran = RunFleet(*lan, job, {1, 0, 0});
    EXPECT_EQ(ran.Words(), Words({c.outcome}));
    const FakeCard& card = lan->Card(0);
    ASSERT_GE(card.fetchedAt, 0);
    // The transfer ends with the server's word on it.
    const std::int64_t transferEnd = card.fetchedAt + (card.faults.loseFinalAck ? card.giveUpMs : 0);
    if (c.atItsWait) {
      EXPECT_EQ(ran.endedAt[0], transferEnd + c.verifySeconds * 1000);
    } else {
      EXPECT_LT(ran.endedAt[0], transferEnd + c.verifySeconds * 1000);
      EXPECT_GE(ran.endedAt[0], transferEnd + card.restartMs);
    }
  }
}

// ---- d. Skips -------------------------------------------------------------------------

// A card that does not fit the image is left out before anything is sent to
// it: no failure (the limit of one failure stops nothing), a good end, and
// --retry-from leaves it out; what lets it through commands it.
TEST(FleetSkips, AreNoFailuresAndNotRetried) {
  const struct {
    const char* name;
    CardSetup card;
    MatchRule match;
    CardOutcome outcome;
    std::string word;
  } cases[] = {
      {"another product", Model("QUIVA-9"), {}, SkippedOtherProduct, "skipped: other product"},
      {"a later version", Runs("2.20"), {}, SkippedNewerVersion, "skipped: newer version"},
      {"a version not comparable", Runs("2.10rc1"), {}, SkippedUnorderedVersion, "skipped: version not comparable"},
      {"already at the version", Runs("2.10"), {}, SkippedAlreadyAtVersion, "skipped: already at version 2.10"},
      {"already at the version, written otherwise", Runs(" v2.10"), {}, SkippedAlreadyAtVersion,
       "skipped: already at version v2.10"},
      {"already at the version, reinstalled", Runs("2.10"), {false, false, true}, Verified, "verified"},
      {"another product, let through", Model("QUIVA-9"), {true, false, false}, Verified, "verified"},
      {"a later version, let through", Runs("2.20"), {false, true, false}, Verified, "verified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto lan = Lan({c.card, GoneAfterFetch, Fine});
    TransferWork work = UpgradeWork();
    work.match = c.match;
    TransferJob job(lan->network, work);
    const Ran ran = RunFleet(*lan, job, {1, 0, 2});
    EXPECT_EQ(ran.Words(), (std::vector<std::string>{c.word, "not back", "verified"}));
    EXPECT_EQ(ran.results[0].outcome, c.outcome);
    const bool skipped = ClassOf(c.outcome) == OutcomeClass::Skipped;
    EXPECT_EQ(Asked(*lan), skipped ? "qcc" : "ccc");
    EXPECT_TRUE(EndedWell(c.outcome));
    EXPECT_EQ(ran.reports[0].Word(), c.word);
    const std::vector<FleetCard> retry = CardsToRetry(ran.reports);
    ASSERT_EQ(retry.size(), 1u);
    EXPECT_EQ(retry[0].address, lan->Fleet()[1].address);
  }
}

// ---- e. Stops -----------------------------------------------------------------------------

// Stop: no new card; a card not yet commanded (or not yet written) ends not
// reached; transfers, watches and writes under way end on their own. Cut:
// what is under way ends now (a fetch interrupted, a watch fetched, not
// verified). A fine card's upgrade: asked at 0, commanded at 20 ms,
// fetching from 120 ms, fetched at 520 ms, back at 3.5 s.
TEST(FleetStop, StopBeginsNothingNewAndCutEndsWhatRuns) {
  enum Act { Stop, Cut, StopThenCut };
  const struct {
    const char* name;
    Job job;
    Act act;
    int atMs;
    std::vector<CardOutcome> outcomes;  // of 4 cards, 2 at once
    std::string asked;
    bool endsAtOnce;
  } cases[] = {
      {"stop before any answer", Job::Upgrade, Stop, 10, {NotReached, NotReached, NotReached, NotReached}, "qq--",
       true},
      {"stop while the command waits", Job::Upgrade, Stop, 50, {Verified, Verified, NotReached, NotReached}, "cc--",
       false},
      {"stop while fetching", Job::Upgrade, Stop, 300, {Verified, Verified, NotReached, NotReached}, "cc--", false},
      {"stop while watched", Job::Upgrade, Stop, 1000, {Verified, Verified, NotReached, NotReached}, "cc--", false},
      {"cut before any answer", Job::Upgrade, Cut, 10, {NotReached, NotReached, NotReached, NotReached}, "qq--", true},
      {"cut while the command waits", Job::Upgrade, Cut, 50, {Interrupted, Interrupted, NotReached, NotReached},
       "cc--", true},
      {"cut while fetching", Job::Upgrade, Cut, 300, {Interrupted, Interrupted, NotReached, NotReached}, "cc--", true},
      {"cut while watched", Job::Upgrade, Cut, 1000,
       {FetchedNotVerified, FetchedNotVerified, NotReached, NotReached}, "cc--", true},
      {"stop while fetching, cut while watched", Job::Upgrade, StopThenCut, 300,
       {FetchedNotVerified, FetchedNotVerified, NotReached, NotReached}, "cc--", false},
      {"config set: stop while reading", Job::ConfigWrite, Stop, 10, {NotReached, NotReached, NotReached, NotReached},
       "qq--", true},
      {"config set: stop while the write waits", Job::ConfigWrite, Stop, 30,
       {Verified, Verified, NotReached, NotReached}, "cc--", false},
      {"config get: stop while reading", Job::ConfigRead, Stop, 10, {Read, Read, NotReached, NotReached}, "qq--",
       false},
      {"snmpv3 set: stop while reading", Job::UsmWrite, Stop, 10, {NotReached, NotReached, NotReached, NotReached},
       "qq--", true},
      {"upload-config: stop while fetching", Job::Upload, Stop, 300, {Done, Done, NotReached, NotReached}, "cc--",
       false},
      {"upload-config: cut while fetching", Job::Upload, Cut, 300, {Interrupted, Interrupted, NotReached, NotReached},
       "cc--", true},
      {"identify: stop", Job::Identify, Stop, 10, {Answered, Answered, NotReached, NotReached}, "qq--", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto lan = Lan({Fine, Fine, Fine, Fine});
    auto job = MakeJob(c.job, lan->network);
    FleetFakeLan& l = *lan;
    const Ran ran = RunFleet(l, *job, {2, 0, 0}, {[&](FleetRun& run) {
                                if (c.act == StopThenCut) {
                                  l.After(c.atMs, [&run] { run.Stop(); });
                                  l.After(1000, [&run] { run.Cut(); });
                                } else {
                                  l.After(c.atMs, [&run, act = c.act] { act == Stop ? run.Stop() : run.Cut(); });
                                }
                              },
                              {},
                              {}});
    EXPECT_EQ(ran.Words(), Words(c.outcomes));
    EXPECT_EQ(Asked(*lan), c.asked);
    EXPECT_EQ(ran.stopped, FleetStop::Asked);
    if (c.endsAtOnce) {
      EXPECT_EQ(ran.overAt, c.atMs);
    } else {
      EXPECT_GT(ran.overAt, c.atMs);
    }
    // Nothing more reaches a card once its turn is over.
    for (std::size_t i = 0; i < lan->Cards(); ++i)
      for (const auto& r : lan->Card(int(i)).requests)
        EXPECT_LE(r.at, ran.endedAt[i]) << "card " << i << ": " << r.command;
  }
}

// ---- f. "Error" 2 --------------------------------------------------------------------

// The account or password refused: no later card is asked with the same,
// whatever the job.
TEST(FleetAccountRefused, StopsEveryJob) {
  const Job jobs[] = {Job::Upgrade, Job::Upload, Job::ConfigRead, Job::ConfigWrite, Job::UsmRead, Job::UsmWrite};
  for (const Job j : jobs) {
    for (const std::size_t refusing : {std::size_t(0), std::size_t(1)}) {
      SCOPED_TRACE(std::string(JobName(j)) + ", card " + std::to_string(refusing));
      std::vector<CardSetup> cards = {Fine, Fine, Fine};
      cards[refusing] = WrongPassword;
      auto lan = Lan(cards);
      TempDir dir;
      const BackupStore backups(dir.Path());
      auto job = MakeJob(j, lan->network, j == Job::Upload ? &backups : nullptr);
      const Ran ran = RunFleet(*lan, *job, {1, 0, 0});
      std::vector<CardOutcome> outcomes = {SuccessOf(j), Refused, NotReached};
      if (refusing == 0) outcomes = {Refused, NotReached, NotReached};
      EXPECT_EQ(ran.Words(), Words(outcomes));
      EXPECT_EQ(ran.results[refusing].code, '2');
      EXPECT_EQ(ran.reports[refusing].error, 2);
      EXPECT_EQ(ran.stopped, FleetStop::AccountRefused);
      for (std::size_t i = refusing + 1; i < lan->Cards(); ++i)
        EXPECT_TRUE(lan->Card(int(i)).requests.empty()) << "card " << i << " was asked";
    }
  }
}

// A card whose turn had begun, still at its question before the command
// (which carries no password), is not commanded with the refused password.
TEST(FleetAccountRefused, CommandsNoCardWhoseTurnHadBegun) {
  auto lan = Lan({WrongPassword, Slow(500), Fine});
  TransferJob job(lan->network, UpgradeWork());
  const Ran ran = RunFleet(*lan, job, {2, 0, 0});
  EXPECT_EQ(ran.Words(), Words({Refused, NotReached, NotReached}));
  EXPECT_EQ(Asked(*lan), "cq-");
  EXPECT_EQ(ran.stopped, FleetStop::AccountRefused);
}

// ---- g. The words -----------------------------------------------------------------------

TEST(FleetWords, SayHowEachCardEnded) {
  using MakeJobFn = std::function<std::unique_ptr<IFleetJob>(FleetNetwork&)>;
  const auto upgrade = [](std::optional<int> verify) -> MakeJobFn {
    return [verify](FleetNetwork& n) { return std::make_unique<TransferJob>(n, UpgradeWork(verify)); };
  };
  const auto of = [](Job j) -> MakeJobFn { return [j](FleetNetwork& n) { return MakeJob(j, n); }; };
  const struct {
    const char* name;
    MakeJobFn job;
    CardSetup card;
    CardOutcome outcome;
    std::string word;
    std::optional<int> block;
  } cases[] = {
      {"fetched", upgrade(std::nullopt), Fine, Done, "done", {}},
      {"no answer to the command", upgrade(20), Deaf("Upgrade"), NoResponse, "no response", {}},
      {"answered, never fetched", upgrade(20), NeverFetches, NeverFetched, "never fetched", {}},
      {"stalled after block 3", upgrade(20), StallsAfter(3), Stalled, "stalled", 3},
      {"stalled at the first block", upgrade(20), StallsAfter(0), Stalled, "stalled", 0},
      {"refused", upgrade(20), Refuses("1"), Refused, "refused", {}},
      {"asked for another file", upgrade(20), [](FakeCard& c) { c.faults.fetchName = "other.bin"; }, OtherName,
       "refused the file name", {}},
      {"the final acknowledgement lost", upgrade(std::nullopt), [](FakeCard& c) { c.faults.loseFinalAck = true; },
       Unconfirmed, "unconfirmed", {}},
      {"config get: unreadable", of(Job::ConfigRead), Unreadable, UnreadableReply, "unreadable reply", {}},
      {"config get: silent", of(Job::ConfigRead), Silent, NoResponse, "no response", {}},
      {"snmpv3 get: unreadable", of(Job::UsmRead), Unreadable, UnreadableReply, "unreadable reply", {}},
      {"identify: silent", of(Job::Identify), Silent, NoResponse, "no response", {}},
      {"snmpv3 set-user: keys cannot be read back",
       [](FleetNetwork& n) { return std::make_unique<UsmJob>(n, UserWork()); }, Fine, Written, "written", {}},
      {"upgrade: no route", upgrade(20), Unsent(SendError::HostUnreachable), NoRoute, "no route to host", {}},
      {"config get: network unreachable", of(Job::ConfigRead), Unsent(SendError::NetworkUnreachable),
       NetworkUnreachable, "network unreachable", {}},
      {"snmpv3 get: not permitted", of(Job::UsmRead), Unsent(SendError::NotPermitted), NotPermitted,
       "sending not permitted", {}},
      {"identify: no route", of(Job::Identify), Unsent(SendError::HostUnreachable), NoRoute, "no route to host", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto lan = Lan({c.card});
    auto job = c.job(lan->network);
    const Ran ran = RunFleet(*lan, *job, {1, 0, 0});
    EXPECT_EQ(ran.results[0].outcome, c.outcome) << ran.Words()[0];
    EXPECT_EQ(ran.Words()[0], c.word);
    EXPECT_EQ(ran.results[0].block, c.block);
    EXPECT_EQ(ran.reports[0].block, c.block);
    EXPECT_EQ(ran.reports[0].Word(), c.word);
  }
}

// ---- h. Reports ---------------------------------------------------------------------

// A card's line as a run starts it: not reached.
CardReport NotReachedYet(const FleetCard& c) {
  CardReport r;
  r.address = c.address;
  r.account = c.account;
  return r;
}

std::string ReportText(const CardReport& c) {
  std::ostringstream o;
  o << FormatIPv4(c.address) << " [" << c.account << "] " << c.Word() << " error " << c.error << " [" << c.file << "] "
    << (c.checksum ? std::to_string(*c.checksum) : "-") << " "
    << (c.start ? std::to_string(c.start->time_since_epoch().count()) : "-") << " "
    << (c.end ? std::to_string(c.end->time_since_epoch().count()) : "-") << " block "
    << (c.block ? std::to_string(*c.block) : "-");
  return o.str();
}

// Every word the vocabulary has is written and read back by both formats,
// with texts that a spreadsheet or a CSV reader could take apart.
TEST(FleetReport, EveryOutcomeWordRoundTripsInJsonAndCsv) {
  // Every outcome has a word that reads back as itself.
  for (int i = 0; i <= int(NotReached); ++i) {
    const auto o = CardOutcome(i);
    std::string version;
    ASSERT_FALSE(OutcomeWord(o, "2.10").empty()) << i;
    EXPECT_EQ(OutcomeFromWord(OutcomeWord(o, "2.10"), &version), o) << OutcomeWord(o, "2.10");
    // The help's list names it (the version as V, the address as ADDRESS).
    const std::string listed = o == SkippedAlreadyAtVersion ? OutcomeWord(o, "V")
                               : o == NotBackAt             ? OutcomeWord(o, "ADDRESS")
                                                            : OutcomeWord(o);
    EXPECT_NE(("\n" + OutcomeWordList()).find("\n" + listed + "\n"), std::string::npos) << listed;
  }
  const std::string accounts[] = {"ops,east", "say \"hi\"", "a;b", "=cmd", "'q", "caf\xE9", "", "admin"};
  const std::string files[] = {"fw,v2.bin", "my \"fw\".bin", "a;b.bin", "=HYPERLINK(1).bin", "/srv/caf\xE9.bin", "",
                               "+1.bin"};
  std::vector<CardReport> cards;
  for (int i = 0; i <= int(NotReached); ++i) {
    CardReport c;
    c.address = {198, 18, 1, std::uint8_t(i + 1)};
    c.account = accounts[std::size_t(i) % std::size(accounts)];
    c.outcome = CardOutcome(i);
    if (c.outcome == SkippedAlreadyAtVersion) c.version = "v2.10 beta";
    if (c.outcome == NotBackAt) c.version = "198.18.0.51";
    if (c.outcome == Refused) c.error = 17;
    if (c.outcome == Stalled) c.block = 65535;
    c.file = files[std::size_t(i) % std::size(files)];
    c.checksum = i % 3 == 0 ? std::nullopt : std::optional<std::int32_t>(i % 2 ? -2147483647 - 1 : 2147483647);
    if (c.outcome != NotReached) {
      c.start = FleetFakeLan::WallAt(i * 1000 + 7);
      c.end = FleetFakeLan::WallAt(i * 1000 + 61234);
    }
    cards.push_back(c);
  }
  for (const ReportFormat format : {ReportFormat::Json, ReportFormat::Csv}) {
    SCOPED_TRACE(format == ReportFormat::Json ? "JSON" : "CSV");
    const std::string text = FormatReport(cards, format);
    std::string error;
    const auto back = ParseReport(text, format, error);
    ASSERT_TRUE(back) << error << "\n" << text;
    ASSERT_EQ(back->size(), cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
      CardReport want = cards[i];
      if (format == ReportFormat::Csv) want.block.reset();  // JSON only
      EXPECT_EQ(ReportText((*back)[i]), ReportText(want));
    }
    // --retry-from takes exactly the cards that did not end well.
    const auto retry = CardsToRetry(*back);
    std::vector<std::string> taken, wanted;
    for (const FleetCard& c : retry) taken.push_back(FormatIPv4(c.address) + " " + c.account);
    for (const CardReport& c : cards)
      if (!EndedWell(c.outcome)) wanted.push_back(FormatIPv4(c.address) + " " + c.account);
    EXPECT_EQ(taken, wanted);
  }
}

// A line break in a file's name leaves each card on its own record.
TEST(FleetReport, ALineBreakInAFileNameKeepsTheRecordWhole) {
  CardReport c;
  c.address = {198, 18, 0, 10};
  c.account = "admin";
  c.outcome = Done;
  c.file = "fw\r\nnew,\"x\".bin";
  CardReport d = c;
  d.address = {198, 18, 0, 11};
  d.outcome = NotBack;
  for (const ReportFormat format : {ReportFormat::Json, ReportFormat::Csv}) {
    SCOPED_TRACE(format == ReportFormat::Json ? "JSON" : "CSV");
    std::string error;
    const auto back = ParseReport(FormatReport({c, d}, format), format, error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[1].outcome, NotBack);
    // CSV shows control bytes escaped, as every text from outside.
    EXPECT_EQ((*back)[0].file, format == ReportFormat::Json ? c.file : "fw\\x0d\\x0anew,\"x\".bin");
  }
}

// A path the report cannot be written to is found out before anything is
// sent.
TEST(FleetReport, CreateRefusesAPathItCannotWrite) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("taken.json"));
  std::ofstream(dir.File("file")) << "x";
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"a missing directory", dir.File("no/such/report.json")},
      {"a directory by that name", dir.File("taken.json")},
      {"under a file", dir.File("file/report.csv")},
      {"neither .json nor .csv", dir.File("report.txt")},
      {"no name", ""},
  };
  const std::vector<CardReport> cards = {NotReachedYet(FleetCard{{198, 18, 0, 10}, "admin", {}, {}})};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(ReportFile::Create(c.path, cards, error));
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  ASSERT_TRUE(ReportFile::Create(dir.File("Report.CSV"), cards, error)) << error;
  const auto back = ReadReport(dir.File("Report.CSV"), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->at(0).outcome, NotReached);
}

// The report is rewritten as each card ends: read back while the run goes
// on, it holds every card that ended, the others not reached.
TEST(FleetReport, IsRewrittenAsEachCardEnds) {
  for (const char* name : {"report.json", "report.csv"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    auto lan = Lan({Fine, GoneAfterFetch, Runs("2.10"), Silent});
    TransferJob job(lan->network, UpgradeWork(20));
    std::vector<CardReport> initial;
    for (const FleetCard& c : lan->Fleet()) initial.push_back(NotReachedYet(c));
    std::string error;
    auto report = ReportFile::Create(dir.File(name), initial, error);
    ASSERT_TRUE(report) << error;
    std::vector<std::vector<std::string>> seen;  // the file's words after each card's end
    Hooks hooks;
    hooks.arrange = [&](FleetRun& run) { run.KeepReport(&*report); };
    hooks.ended = [&](std::size_t) {
      std::string why;
      const auto now = ReadReport(dir.File(name), why);
      ASSERT_TRUE(now) << why;
      std::vector<std::string> words;
      for (const CardReport& c : *now) words.push_back(c.Word());
      seen.push_back(words);
    };
    const Ran ran = RunFleet(*lan, job, {1, 0, 0}, hooks);
    EXPECT_EQ(ran.Words(), (std::vector<std::string>{"verified", "not back", "skipped: already at version 2.10",
                                                     "no response"}));
    const std::vector<std::vector<std::string>> wanted = {
        {"verified", "not reached", "not reached", "not reached"},
        {"verified", "not back", "not reached", "not reached"},
        {"verified", "not back", "skipped: already at version 2.10", "not reached"},
        {"verified", "not back", "skipped: already at version 2.10", "no response"},
    };
    EXPECT_EQ(seen, wanted);
    const auto last = ReadReport(dir.File(name), error);
    ASSERT_TRUE(last) << error;
    for (std::size_t i = 0; i < last->size(); ++i) {
      EXPECT_EQ(ReportText((*last)[i]), ReportText(ran.reports[i]));
      EXPECT_EQ((*last)[i].file, "images/fw.bin");
      EXPECT_EQ((*last)[i].checksum, -123456);
      ASSERT_TRUE((*last)[i].start && (*last)[i].end);
      EXPECT_EQ(*(*last)[i].end, FleetFakeLan::WallAt(ran.endedAt[i]));
    }
    EXPECT_TRUE(CardsToRetry(*last).size() == 2u);
  }
}

// A report that can no longer be written stops no card: the run goes on
// and says why.
TEST(FleetReport, ARewriteThatFailsIsToldAndTheRunGoesOn) {
  TempDir dir;
  const std::string folder = dir.File("reports");
  std::filesystem::create_directory(folder);
  auto lan = Lan({Fine, Fine, Fine});
  ConfigJob job(lan->network, ReadWork());
  std::vector<CardReport> initial;
  for (const FleetCard& c : lan->Fleet()) initial.push_back(NotReachedYet(c));
  std::string error;
  auto report = ReportFile::Create(folder + "/report.json", initial, error);
  ASSERT_TRUE(report) << error;
  std::string told;
  Hooks hooks;
  hooks.arrange = [&](FleetRun& run) { run.KeepReport(&*report); };
  hooks.ended = [&](std::size_t i) {
    if (i == 0) std::filesystem::remove_all(folder);
  };
  hooks.over = [&](const FleetRun& run) { told = run.ReportError(); };
  const Ran ran = RunFleet(*lan, job, {1, 0, 0}, hooks);
  EXPECT_EQ(ran.Words(), Words({Read, Read, Read}));
  EXPECT_NE(told.find(folder + "/report.json"), std::string::npos) << told;
}

// ---- i. Configuration writes ------------------------------------------------------

std::vector<std::string> BackupFiles(const TempDir& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each card is read; its configuration is saved only when a write follows;
// it is written only when a field differs, with the card's other values as
// read; then read back.
TEST(FleetConfigWrites, ReadBackUpOnlyBeforeAWriteThenReadBack) {
  const struct {
    const char* name;
    CardSetup card;
    CardOutcome set, check;
    int reads, writes;
  } cases[] = {
      {"differs", Fine, Verified, Differs, 2, 1},
      {"holds the value already", Location("rack 9"), Unchanged, Matches, 1, 0},
      {"ignores the write", IgnoresWrites, ReadBackDiffers, Differs, 2, 1},
      {"refuses", Refuses("1"), Refused, Refused, 1, 0},
      {"silent", Silent, NoResponse, NoResponse, 1, 0},
      {"unreadable", Unreadable, UnreadableReply, UnreadableReply, 1, 0},
  };
  std::vector<CardSetup> cards;
  for (const auto& c : cases) cards.push_back(c.card);
  for (const auto mode : {ConfigWork::Mode::Write, ConfigWork::Mode::Check}) {
    const bool write = mode == ConfigWork::Mode::Write;
    SCOPED_TRACE(write ? "config set" : "config check");
    TempDir dir;
    const BackupStore backups(dir.Path());
    auto lan = Lan(cards);
    ConfigJob job(lan->network, WriteWork("rack 9", &backups, mode));
    const Ran ran = RunFleet(*lan, job, {3, 0, 0});
    std::vector<std::string> backedUp;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const auto& c = cases[i];
      SCOPED_TRACE(c.name);
      const FakeCard& card = lan->Card(int(i));
      const CardResult& r = ran.results[i];
      EXPECT_EQ(OutcomeWord(r.outcome), OutcomeWord(write ? c.set : c.check));
      EXPECT_EQ(card.Requests("Configure").size(), std::size_t(write ? c.reads : 1));
      EXPECT_EQ(card.Requests("SetConfigure").size(), std::size_t(write ? c.writes : 0));
      EXPECT_EQ(!r.backup.empty(), write && c.writes > 0);
      if (r.backup.empty()) continue;
      backedUp.push_back(std::filesystem::path(r.backup).filename().string());
      // The backup holds the card as read, before the write.
      std::string error;
      const auto saved = ReadBackup(FileText(r.backup), error);
      ASSERT_TRUE(saved) << error;
      ASSERT_TRUE(r.config);
      EXPECT_EQ(saved->fields, BackupOf(*r.config).fields);
      EXPECT_EQ(r.config->systemLocation, "rack 4");
      // What was written: the card's values as read, the one field changed.
      const FakeRequest& set = *card.Requests("SetConfigure")[0];
      std::string fields;
      for (std::size_t f = 4; f < set.fields.size(); ++f) fields += set.fields[f] + "\t";
      DeviceConfig written;
      FieldReader reader(fields);
      ASSERT_TRUE(ReadConfigureReply(reader, written));
      DeviceConfig wanted = *r.config;
      wanted.systemLocation = "rack 9";
      EXPECT_EQ(written, wanted);
    }
    std::sort(backedUp.begin(), backedUp.end());
    EXPECT_EQ(BackupFiles(dir), backedUp) << "a backup for every write and no other";
  }
}

// A card whose configuration cannot be saved, or whose values the job
// refuses, is not written.
TEST(FleetConfigWrites, NothingIsWrittenWithoutItsBackupOrForACardTheValuesAreNotFor) {
  TempDir dir;
  std::ofstream(dir.File("file")) << "x";
  const BackupStore nowhere(dir.File("file/backups"));
  const BackupStore backups(dir.File("backups"));
  const struct {
    const char* name;
    const BackupStore* store;
    bool refuseValues;
    std::string note;  // begins the card's first note
  } cases[] = {
      {"no backup", &nowhere, false, "not changed: its configuration could not be backed up"},
      {"values not for the card", &backups, true, "not changed: not for this card"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto lan = Lan({Fine, Fine});
    ConfigWork work = WriteWork("rack 9", c.store);
    if (c.refuseValues)
      work.want = [](const DeviceConfig& read) -> Checked<DeviceConfig> {
        if (read.hostName == "ups-10") return Refusal{"not for this card", "", NoticeIcon::Warning, "ipv6Address"};
        DeviceConfig d = read;
        d.systemLocation = "rack 9";
        return d;
      };
    ConfigJob job(lan->network, work);
    const Ran ran = RunFleet(*lan, job, {1, 0, 0});
    EXPECT_EQ(ran.results[0].outcome, NotReached);
    ASSERT_FALSE(ran.results[0].notes.empty());
    EXPECT_EQ(ran.results[0].notes[0].substr(0, c.note.size()), c.note);
    EXPECT_FALSE(lan->Card(0).Got("SetConfigure"));
    EXPECT_EQ(ran.results[0].backup, "");
    EXPECT_EQ(ran.results[1].outcome, c.refuseValues ? Verified : NotReached);
  }
}

// The SNMPv3 tables and the configuration files a card fetches follow the
// same order: read, change only where it differs (a backup first), read back.
TEST(FleetConfigWrites, SnmpWritesAndUploadsFollowTheSameOrder) {
  {
    SCOPED_TRACE("snmpv3 set-context");
    auto lan = Lan({Fine, Context("ops"), IgnoresWrites});
    UsmJob job(lan->network, ContextWork("ops"));
    const Ran ran = RunFleet(*lan, job, {1, 0, 0});
    EXPECT_EQ(ran.Words(), Words({Verified, Unchanged, ReadBackDiffers}));
    EXPECT_EQ(Asked(*lan), "cqc");
    EXPECT_EQ(lan->Card(2).Requests("SNMPv3").size(), 2u);
    EXPECT_EQ(ran.results[2].notes, (std::vector<std::string>{"reads back public"}));
  }
  {
    SCOPED_TRACE("upload-config");
    TempDir dir;
    const BackupStore backups(dir.Path());
    auto lan = Lan({Fine, Deaf("Configure"), Fine});
    TransferJob job(lan->network, UploadWork(&backups));
    const Ran ran = RunFleet(*lan, job, {1, 0, 0});
    // A card that could not be read first is never told to fetch the file.
    EXPECT_EQ(ran.Words(), Words({Done, NotReached, Done}));
    EXPECT_EQ(Asked(*lan), "cqc");
    EXPECT_EQ(BackupFiles(dir).size(), 2u);
    // Each backup before its card's command.
    for (const std::size_t i : {std::size_t(0), std::size_t(2)})
      EXPECT_LT(lan->Card(int(i)).FirstRequestAt({"Configure"}), lan->Card(int(i)).FirstRequestAt({"Upgrade"}));
  }
}

// ---- j. Accounts ------------------------------------------------------------------

// Every request for a card carries its own account (the Discover carries
// none).
TEST(FleetAccounts, EachCardIsServedWithItsOwnAccount) {
  const Job jobs[] = {Job::Upgrade, Job::Upload, Job::ConfigRead, Job::ConfigWrite, Job::UsmRead, Job::UsmWrite};
  for (const Job j : jobs) {
    SCOPED_TRACE(JobName(j));
    auto lan = Lan({Account("admin"), Account("ops"), Account("nms")});
    TempDir dir;
    const BackupStore backups(dir.Path());
    auto job = MakeJob(j, lan->network, &backups);
    const Ran ran = RunFleet(*lan, *job, {2, 0, 0});
    EXPECT_EQ(ran.Words(), Words({SuccessOf(j), SuccessOf(j), SuccessOf(j)}));
    for (std::size_t i = 0; i < lan->Cards(); ++i) {
      const FakeCard& card = lan->Card(int(i));
      for (const FakeRequest& r : card.requests) {
        if (r.command == "Discover") continue;
        const std::size_t at = r.command == "Upgrade" ? 0 : 2;
        ASSERT_GT(r.fields.size(), at + 1);
        EXPECT_EQ(r.fields[at], card.account) << r.command;
        EXPECT_EQ(r.fields[at + 1], "pw");
      }
    }
  }
}

// ---- s. One card is a fleet of one --------------------------------------------------

// A card alone ends as it would among others, in its result, its report
// line and the closing count.
TEST(FleetOfOne, EndsAsTheSameCardAmongOthers) {
  const struct {
    Job job;
    CardSetup failing;
  } cases[] = {
      {Job::Upgrade, KeepsVersion}, {Job::Upload, NeverFetches}, {Job::ConfigRead, Silent},
      {Job::ConfigWrite, IgnoresWrites}, {Job::UsmRead, Unreadable}, {Job::UsmWrite, IgnoresWrites},
      {Job::Identify, Silent},
  };
  for (const auto& c : cases) {
    for (const CardSetup& setup : {Fine, c.failing}) {
      SCOPED_TRACE(JobName(c.job));
      TempDir dir;
      const BackupStore backups(dir.Path());
      auto many = Lan({setup, Fine, Fine});
      auto manyJob = MakeJob(c.job, many->network, &backups);
      const Ran among = RunFleet(*many, *manyJob, {1, 1, 1});

      auto one = Lan({setup});
      auto oneJob = MakeJob(c.job, one->network, &backups);
      std::string error;
      auto report = ReportFile::Create(dir.File("one.json"), {NotReachedYet(one->Fleet()[0])}, error);
      ASSERT_TRUE(report) << error;
      std::string summary;
      Hooks hooks;
      hooks.arrange = [&](FleetRun& run) { run.KeepReport(&*report); };
      hooks.over = [&](const FleetRun& run) { summary = run.Summary(1.0); };
      const Ran alone = RunFleet(*one, *oneJob, {1, 1, 1}, hooks);

      const std::string word = among.Words()[0];
      EXPECT_EQ(alone.Words(), std::vector<std::string>{word});
      EXPECT_EQ(summary, "1 card in 1.0 s: 1 " + word);
      const auto read = ReadReport(dir.File("one.json"), error);
      ASSERT_TRUE(read) << error;
      ASSERT_EQ(read->size(), 1u);
      CardReport a = read->at(0), b = among.reports[0];
      a.start = b.start = std::nullopt;
      a.end = b.end = std::nullopt;
      EXPECT_EQ(ReportText(a), ReportText(b));
    }
  }
}

// ---- The closing count -----------------------------------------------------------------

TEST(FleetSummary, CountsEachOutcomeInTheVocabularysOrderAndTheTime) {
  const struct {
    std::vector<CardSetup> cards;
    FleetRules rules;
    double seconds;
    std::string line;
  } cases[] = {
      {{Fine, Runs("2.10"), GoneAfterFetch, Model("QUIVA-9"), Fine}, {5, 0, 0}, 41.2,
       "5 cards in 41 s: 2 verified, 2 skipped, 1 not back"},
      {{Silent}, {1, 0, 0}, 2.04, "1 card in 2.0 s: 1 no response"},
      {{Refuses("1"), Fine, Fine}, {1, 1, 0}, 0.04, "3 cards in 0.0 s: 1 refused, 2 not reached"},
      {{NeverFetches, StallsAfter(1), KeepsVersion, Fine}, {4, 0, 0}, 7.3,
       "4 cards in 7.3 s: 1 verified, 1 never fetched, 1 stalled, 1 back but version unchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto lan = Lan(c.cards);
    TransferJob job(lan->network, UpgradeWork(20));
    std::string line;
    Hooks hooks;
    hooks.over = [&](const FleetRun& run) { line = run.Summary(c.seconds); };
    RunFleet(*lan, job, c.rules, hooks);
    EXPECT_EQ(line, c.line);
  }
}

}  // namespace
}  // namespace corvane
