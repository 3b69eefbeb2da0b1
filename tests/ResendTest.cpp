// SPDX-License-Identifier: GPL-3.0-or-later
// Telling a card again: when a request or an Upgrade command that got no
// answer goes out once more, when never, and how the resends are counted,
// on a hand-turned clock of milliseconds.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "operations/CardIdentity.h"
#include "operations/ConfigurationOperation.h"
#include "operations/Exchanges.h"
#include "operations/SnmpOperation.h"
#include "operations/TransferEngine.h"
#include "platform/VirtualEventLoop.h"

namespace corvane {
namespace {

// Holds the same address as kAccess below, first octet in the top byte. The two must agree:
// operations are started from kAccess, while Net::Reply gives this number as the sender of each
// answer.
constexpr std::uint32_t kCard = 0xC6120501;  // 198.18.5.1
const CardAccess kAccess{"198.18.5.1", "", "admin", "pw"};
using Times = std::vector<std::int64_t>;

// The wait before resend n is 250 doubled n times and held at 4000: n = 3 gives 2000, n = 4 gives
// 4000, and n = 5 would give 8000 but stays at 4000. A schedule left at its defaults means no
// resends at all.
TEST(ResendSchedule, DoublesUpToItsLongestWait) {
  EXPECT_FALSE(ResendSchedule{}.Resends());
  const ResendSchedule s{250, 4000};
  Times waits;
  for (int n = 0; n < 7; ++n) waits.push_back(s.Wait(n));
  EXPECT_EQ(waits, (Times{250, 500, 1000, 2000, 4000, 4000, 4000}));
}

// The exchanges on a clock the test turns in steps of 10 ms, as the command
// line's loop ticks them.
struct Clock {
  std::int64_t now = 0;
  // The callback reads now through this, so a Clock must stay where it was built; a copy's
  // exchanges would go on reading the first one's time. The 1000 is the length of one tick in
  // milliseconds.
  Exchanges exchanges{[this] { return now; }, 1000};
  // Expire runs after every step, so whatever falls due is seen at its own time and not at the end
  // of a jump. Times that are not multiples of 10 are overshot to the next one; a time already
  // reached does nothing.
  void Until(std::int64_t t) {
    while (now < t) {
      now += 10;
      exchanges.Expire();
    }
  }
};

TEST(ExchangeResends, ARequestIsToldAgainUntilItsCardAnswersOrItsWaitEnds) {
  // The resent times are running sums of the waits: 250, then 250 + 500 = 750, then 750 + 1000 =
  // 1750. The next, 3750, lies past a wait of 3 ticks. With 15 ticks it goes on to 3750, 7750 and
  // 11750, and 15750 would be too late.
  const struct {
    const char* what;
    ResendSchedule schedule;
    bool resendable;        // the exchange was opened with a way to resend
    int ticks;
    std::int64_t replyAt;   // 0: none
    ReplyCommand reply;
    Times resent;
  } cases[] = {
      {"silence: within a Configure's 3 s, three times", kCommandLineResend, true, 3, 0, ReplyCommand::Configure,
       {250, 750, 1750}},
      {"within an Upgrade command's 15 s, six times", kCommandLineResend, true, 15, 0, ReplyCommand::Configure,
       {250, 750, 1750, 3750, 7750, 11750}},
      {"an answer stops it", kCommandLineResend, true, 3, 500, ReplyCommand::Configure, {250}},
      {"so does any reply of the card that reaches the exchange, even an Error", kCommandLineResend, true, 3, 300,
       ReplyCommand::Error, {250}},
      {"the window's: no schedule, never", {}, true, 3, 0, ReplyCommand::Configure, {}},
      {"a request opened without a way to resend it, never", kCommandLineResend, false, 3, 0,
       ReplyCommand::Configure, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clock clock;
    clock.exchanges.SetResend(c.schedule);
    Times resent;
    bool expired = false;
    const auto resend = [&] { resent.push_back(clock.now); };
    // The reply handler returns false, which keeps the exchange open after an answer. That
    // separates the two effects of a reply: the resends stop, yet the wait still runs out and sets
    // expired.
    clock.exchanges.Open(
        {kCard}, {ReplyCommand::Configure}, c.ticks, [](ReplyCommand, FieldReader&, std::uint32_t) { return false; },
        [&] { expired = true; }, c.resendable ? Exchanges::Resend(resend) : Exchanges::Resend());
    if (c.replyAt) {
      clock.Until(c.replyAt);
      // Deliver reports the reply as taken even though the handler did not end the exchange, and
      // also for an Error, which is not among the commands the exchange was opened for.
      EXPECT_TRUE(clock.exchanges.Deliver(c.reply, "2\t", kCard));
    }
    // Runs 5 s past the end of the wait, so that a resend after expiry would show up in the list.
    clock.Until(c.ticks * 1000 + 5000);
    EXPECT_EQ(resent, c.resent);
    EXPECT_EQ(clock.exchanges.Resent(), c.resent.size());
    EXPECT_TRUE(expired) << "a reply that does not end the exchange leaves its wait as it was";
  }
}

// What went out to the card, decoded: the command word of each request.
struct Net : IReplySink, ConfigurationOperation::Host, IConfigurationEditor, SnmpOperation::Host, IUsmEditor {
  // The loop stands before the endpoint because the endpoint is built with it; members are built
  // in the order they are declared.
  VirtualEventLoop loop;
  ProtocolEndpoint endpoint{loop, *this};
  Clock clock;
  std::vector<std::pair<std::int64_t, std::string>> sent;  // (time, command word)
  std::vector<std::string> ended;

  Net() {
    clock.exchanges.SetResend(kCommandLineResend);
    // Records each request with the clock's time in place of sending it on. The command word is
    // the second field, between the first and the second tab.
    endpoint.SetTransmitter([this](std::string_view encoded, std::uint32_t, std::uint16_t) {
      const std::string text = test::Decode(std::string(encoded));
      const auto a = text.find('\t'), b = text.find('\t', a + 1);
      sent.emplace_back(clock.now, text.substr(a + 1, b - a - 1));
      return SendResult{long(encoded.size())};
    });
  }
  // The answer passes through the endpoint, OnReply and the exchanges to the waiting operation
  // before this returns, so a test can look at ended straight after it.
  void Reply(const std::string& text) {
    const std::string enc = test::Encode("OmrikWebConfig\t" + text);
    endpoint.Receive(enc.data(), enc.size(), kCard);
  }
  std::vector<std::int64_t> TimesOf(const std::string& word) const {
    std::vector<std::int64_t> t;
    // Compares the whole word, so asking for Configure does not count SetConfigure.
    for (const auto& [at, w] : sent)
      if (w == word) t.push_back(at);
    return t;
  }
  void OnReply(ReplyCommand command, std::string_view fields, std::uint32_t sender) override {
    clock.exchanges.Deliver(command, fields, sender);
  }
  void ConfigurationWaiting(bool) override {}
  void ConfigurationRead() override { ended.push_back("read"); }
  void ConfigurationAnswered(const std::string&) override {}
  void Ended(const ConfigurationOutcome& o) override { ended.push_back("configuration " + std::to_string(o.result)); }
  // Hands back what was read, unchanged, and asks for it to be written, so Edit() leads straight
  // to a write request with no user in between.
  ConfigurationEdit EditConfiguration(const DeviceConfig& read) override { return {ConfigurationEdit::Write, read}; }
  void UsmWaiting(bool) override {}
  void TableRead() override { ended.push_back("read"); }
  void UsmAnswered(const std::string&) override {}
  void Ended(const UsmOutcome& o) override { ended.push_back("usm " + std::to_string(o.result)); }
  UsmEdit EditUsm(const UsmTable& read) override { return {UsmEdit::Context, read}; }
};

const std::string kConfigureReply =
    "Configure\tcontact\tups-lab\track 4\t198.18.5.1\t255.255.255.0\t198.18.5.254\t198.18.5.53\t0\t1\t0\t80\t23\t1\t"
    "27\tpool.ntp.org\t\t11\t02\t28\t23\t59\t07\t3\tfe80::1\t64\tfe80::fe\t2001:db8::53\t0\t";

// Each operation tells its card again what it asked, the same request, and
// counts it: a read and then a write, each with its own wait.
TEST(OperationResends, ConfigurationAndSnmpRequestsAreToldAgainAndCounted) {
  Net net;
  ConfigurationOperation configuration(net.clock.exchanges, net.endpoint, net, net, ErrorReplies::EndTheExchange);
  ASSERT_TRUE(configuration.Start(FixedCard(kAccess)));
  net.clock.Until(800);
  net.Reply(kConfigureReply);  // after two resends
  ASSERT_EQ(net.ended, std::vector<std::string>{"read"});
  configuration.Edit();        // SetConfigure at 800, never answered
  net.clock.Until(12000);
  EXPECT_EQ(net.TimesOf("Configure"), (Times{0, 250, 750}));
  // The write starts a schedule of its own at 800: 800 + 250 = 1050, then 1550, 2550, 4550 and
  // 8550. The one after that would be at 12550, after the wait has ended.
  EXPECT_EQ(net.TimesOf("SetConfigure"), (Times{800, 1050, 1550, 2550, 4550, 8550}));
  // Two resends of the read and five of the write; the first sending of each is not counted.
  EXPECT_EQ(configuration.Resends(), 7);
  EXPECT_EQ(net.ended.back(), "configuration " + std::to_string(ConfigurationOutcome::WriteUnanswered));

  // A write goes out twice each time (by the classful rule and straight):
  // one resend all the same.
  net.sent.clear();
  SnmpOperation snmp(net.clock.exchanges, net.endpoint, net, net, ErrorReplies::EndTheExchange);
  ASSERT_TRUE(snmp.Start(FixedCard(kAccess)));
  const std::int64_t start = net.clock.now;
  // The table arrives at the very moment it was asked for, so the read adds no resend to the count
  // below.
  net.Reply("SNMPv3\t8000A1B2\t0\t0\tu1\tu2\tu3\tu4\tu5\tu6\tu7\tu8\tctx\t");
  snmp.Edit();
  net.clock.Until(start + 300);
  net.Reply("SetSNMPv3\tOK\t");
  net.clock.Until(start + 6000);
  // The OK at start + 300 comes before the next pair would be due, at start + 750.
  EXPECT_EQ(net.TimesOf("SetSNMPv3"), (Times{start, start, start + 250, start + 250}));
  // Counts this operation alone, though it shares its exchanges with the configuration above,
  // which had seven.
  EXPECT_EQ(snmp.Resends(), 1);
  EXPECT_EQ(net.ended.back(), "usm " + std::to_string(UsmOutcome::Written));
}

// The Discover that asks a card its model and version before an upgrade or
// after it is told again too.
TEST(OperationResends, AnIdentityQuestionIsToldAgainUntilTheCardAnswers) {
  Net net;
  IdentityQuestions questions(net.clock.exchanges, net.endpoint);
  std::optional<CardIdentity> answer;
  questions.Ask(kCard, 1, [&](const std::optional<CardIdentity>& id) { answer = id; });
  net.clock.Until(900);
  net.Reply("Discover\t198.18.5.1\tmac\t1.7\tQUIVA NMC\thost\t");
  net.clock.Until(3000);
  // The answer at 900 comes before the next resend would be due, at 1750.
  EXPECT_EQ(net.TimesOf("Discover"), (Times{0, 250, 750}));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->version, "1.7");
}

// ---- The Upgrade command ---------------------------------------------------

struct Port : ITransferPort {
  // Points at the test's own time and must be set before the engine starts, since Send reads it.
  std::int64_t* now;
  std::vector<std::int64_t> sent;
  SendError says = SendError::None;
  SendError Send(const TransferCard&, const std::string& encoded) override {
    EXPECT_EQ(encoded, "CMD");
    // Noted before the result is given, so a sending that fails is listed too.
    sent.push_back(*now);
    return says;
  }
  void Authorize(std::uint32_t, const std::string&) override {}
  void Revoke(std::uint32_t) override {}
};

TransferPolicy CommandLine() {
  TransferPolicy p;
  p.waitMs = 15000;
  p.okGraceMs = kFetchStartGraceMs;
  // A command that cannot be sent ends the card's turn as Unsent instead of using up the wait.
  p.unsentEnds = true;
  p.resend = kCommandLineResend;
  return p;
}

TEST(CommandResends, AnUpgradeCommandIsToldAgainOnlyWhileTheCardHasSaidAndFetchedNothing) {
  using R = TransferEngine::Result;
  enum Event { None, Ok, Fetch, Error1, NoRoute };
  const struct {
    const char* what;
    TransferPolicy policy;
    Event event;
    // Compared for equality with a time that moves in steps of 50, so it must be a multiple of 50
    // or the event never happens.
    std::int64_t at;
    Times sent;
    R result;
  } cases[] = {
      {"silence: six more times within the 15 s wait, then no response", CommandLine(), None, 0,
       {0, 250, 750, 1750, 3750, 7750, 11750}, R::NoResponse},
      {"the card answered: never again", CommandLine(), Ok, 300, {0, 250}, R::NoResponse},
      {"its OK lost, but it began fetching: never again", CommandLine(), Fetch, 800, {0, 250, 750}, R::Done},
      {"it answered Error: its turn ended", CommandLine(), Error1, 100, {0}, R::Refused},
      {"no route to it: told once, ended at once", CommandLine(), NoRoute, 0, {0}, R::Unsent},
      {"the window's way: never", ControllerPacedPolicy(), None, 0, {0}, R::NoResponse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::int64_t now = 0;
    Port port;
    port.now = &now;
    if (c.event == NoRoute) port.says = SendError::HostUnreachable;
    TransferCardList list({{kCard, "card", {"admin", "pw"}}});
    TransferEngine engine(port, list, "/fw.bin", "fw.bin", [](const CardCredentials&) { return "CMD"; }, c.policy);
    engine.Start(now);
    for (; now < 20000; now += 50) {
      // Events are given before the tick of the same moment. An OK alone is no success: with no
      // fetch after it, the card ends as NoResponse.
      if (now == c.at && c.event == Ok) engine.OnOk(kCard, now);
      if (now == c.at && c.event == Error1) engine.OnError(kCard, "1", now);
      if (now == c.at && c.event == Fetch) engine.OnAccepted(kCard, "fw.bin", now);
      // The fetch begins at 800 and ends at 1800, with a resend otherwise due at 1750 between
      // them, so this case shows that the start of the fetch is what stops the resends.
      if (now == c.at + 1000 && c.event == Fetch) engine.OnCompleted(kCard, now);
      engine.OnTick(now);
      // A policy with waitMs 0 has no time limit of its own in the engine, so the test ends the
      // wait from outside, as its controller would.
      if (now == 15000 && c.policy.waitMs == 0) engine.EndWait(now);  // the window's countdown
    }
    EXPECT_EQ(port.sent, c.sent);
    ASSERT_EQ(engine.Cards().size(), 1u);
    EXPECT_EQ(engine.Cards()[0].result, c.result);
    EXPECT_EQ(engine.Cards()[0].resends, int(c.sent.size()) - 1);
  }
}

}  // namespace
}  // namespace corvane
