// SPDX-License-Identifier: GPL-3.0-or-later
// Requests the system will not send, and cards that refuse: the reason kept
// typed from the send to the card's line, and no wait for an answer that
// cannot come.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <deque>

#include "cli/Outcomes.h"
#include "cli/FleetRunner.h"
#include "fleet/ConfigJob.h"
#include "operations/CardIdentity.h"
#include "operations/ConfigurationOperation.h"
#include "operations/SnmpOperation.h"
#include "platform/VirtualEventLoop.h"

namespace corvane::cli {
namespace {

constexpr std::uint32_t kCard = 0xC6120501;  // 198.18.5.1
const CardAccess kAccess{"198.18.5.1", "", "admin", "pw"};

// A Configure reply with every field of a card.
const std::string kConfigureReply =
    "contact\tups-lab\track 4\t198.18.5.1\t255.255.255.0\t198.18.5.254\t198.18.5.53\t0\t1\t0\t80\t23\t1\t27\t"
    "pool.ntp.org\t\t11\t02\t28\t23\t59\t07\t3\tfe80::1\t64\tfe80::fe\t2001:db8::53\t0\t";
const std::string kUsmReply = "8000A1B2\t0\t0\tu1\tu2\tu3\tu4\tu5\tu6\tu7\tu8\tctx\t";

// One endpoint whose sends the system answers as `says` tells, in order
// (then they leave), and the exchanges on a hand-turned clock; what the
// operations tell their host is logged.
struct Net : IReplySink, ConfigurationOperation::Host, IConfigurationEditor, SnmpOperation::Host, IUsmEditor {
  VirtualEventLoop loop;
  ProtocolEndpoint endpoint{loop, *this};
  std::int64_t now = 0;
  Exchanges exchanges{[this] { return now; }, 1000};
  std::deque<SendError> says;
  std::vector<std::string> log;
  std::optional<ConfigurationOutcome> configuration;
  std::optional<UsmOutcome> usm;

  Net() {
    endpoint.SetTransmitter([this](std::string_view encoded, std::uint32_t ip, std::uint16_t) {
      EXPECT_EQ(ip, kCard);
      const SendError e = says.empty() ? SendError::None : says.front();
      if (!says.empty()) says.pop_front();
      return e == SendError::None ? SendResult{long(encoded.size())} : SendResult{-1, false, e};
    });
  }
  void OnReply(ReplyCommand, std::string_view, std::uint32_t) override {}
  void ConfigurationWaiting(bool write) override { log.push_back(write ? "waits for the write" : "waits"); }
  void ConfigurationRead() override { log.push_back("read"); }
  void ConfigurationAnswered(const std::string&) override {}
  void Ended(const ConfigurationOutcome& o) override {
    log.push_back("ended");
    configuration = o;
  }
  ConfigurationEdit EditConfiguration(const DeviceConfig& read) override { return {ConfigurationEdit::Write, read}; }
  void UsmWaiting(bool write) override { log.push_back(write ? "waits for the write" : "waits"); }
  void TableRead() override { log.push_back("read"); }
  void UsmAnswered(const std::string&) override {}
  void Ended(const UsmOutcome& o) override {
    log.push_back("ended");
    usm = o;
  }
  UsmEdit EditUsm(const UsmTable& read) override { return {UsmEdit::Context, read}; }
};

// The system's reasons, from errno to the words of the card's line.
TEST(Unsent, EachReasonIsToldAtOnceInItsOwnWords) {
  const struct {
    int error;
    SendError why;
    const char* word;  // the card's line; none: told as any failed send
  } cases[] = {
      {ENETUNREACH, SendError::NetworkUnreachable, "network unreachable"},
      {EHOSTUNREACH, SendError::HostUnreachable, "no route to host"},
      {EACCES, SendError::NotPermitted, "sending not permitted"},
      {EPERM, SendError::NotPermitted, "sending not permitted"},
      {EMSGSIZE, SendError::Other, nullptr},
      {EINVAL, SendError::Other, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(SendErrorOf(c.error), c.why);
    EXPECT_EQ(Unreachable(c.why), c.word != nullptr);
    // The card's line: its reason's word, or no response for another failure.
    const std::string said = c.word ? c.word : "no response";

    Net configure;
    configure.says = {c.why};
    ConfigurationOperation read(configure.exchanges, configure.endpoint, configure, configure,
                                ErrorReplies::EndTheExchange);
    EXPECT_FALSE(read.Start(FixedCard(kAccess)));
    ASSERT_TRUE(configure.configuration);
    EXPECT_EQ(configure.configuration->result, ConfigurationOutcome::NotSent);
    EXPECT_EQ(configure.configuration->unsent, c.why);
    EXPECT_EQ(configure.exchanges.Count(), 0u) << "nothing is waited for";
    EXPECT_EQ(CardWord(ConfigurationFailure(*configure.configuration)), said);

    Net snmp;
    snmp.says = {c.why};
    SnmpOperation usm(snmp.exchanges, snmp.endpoint, snmp, snmp, ErrorReplies::EndTheExchange);
    EXPECT_FALSE(usm.Start(FixedCard(kAccess)));
    ASSERT_TRUE(snmp.usm);
    EXPECT_EQ(snmp.usm->unsent, c.why);
    EXPECT_EQ(OutcomeWord(UnsentOutcome(snmp.usm->unsent)), said);
  }
}

// A write after a read that went out: with no route it ends at once, after
// its wait was announced (the window's countdown goes on from there); a
// failure of another kind, or one of SetSNMPv3's two sends leaving, leaves
// the wait as it was.
TEST(Unsent, AWriteWithNoRouteEndsOnceItsWaitWasAnnounced) {
  // SetConfigure goes out once (first); SetSNMPv3 twice, by the classful
  // rule (first), then straight to the card (second).
  const struct {
    const char* name;
    SendError first, second;
    bool endsAtOnce;
  } cases[] = {
      {"no route", SendError::HostUnreachable, SendError::HostUnreachable, true},
      {"prohibited", SendError::NotPermitted, SendError::NotPermitted, true},
      {"another failure", SendError::Other, SendError::Other, false},
      {"one of two left", SendError::HostUnreachable, SendError::None, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.first == c.second) {
      Net net;
      ConfigurationOperation op(net.exchanges, net.endpoint, net, net, ErrorReplies::EndTheExchange);
      ASSERT_TRUE(op.Start(FixedCard(kAccess)));
      net.exchanges.Deliver(ReplyCommand::Configure, kConfigureReply, kCard);
      ASSERT_EQ(net.log, (std::vector<std::string>{"waits", "read"}));
      net.says = {c.first};
      op.Edit();
      if (!c.endsAtOnce) {
        EXPECT_EQ(net.log.back(), "waits for the write");
        net.now = 10000;
        net.exchanges.Expire();
      }
      EXPECT_EQ(net.log, (std::vector<std::string>{"waits", "read", "waits for the write", "ended"}));
      EXPECT_EQ(net.configuration->result,
                c.endsAtOnce ? ConfigurationOutcome::NotSent : ConfigurationOutcome::WriteUnanswered);
      EXPECT_EQ(net.configuration->unsent, c.endsAtOnce ? c.first : SendError::None);
    }
    Net net;
    SnmpOperation op(net.exchanges, net.endpoint, net, net, ErrorReplies::EndTheExchange);
    ASSERT_TRUE(op.Start(FixedCard(kAccess)));
    net.exchanges.Deliver(ReplyCommand::SNMPv3, kUsmReply, kCard);
    ASSERT_EQ(net.log, (std::vector<std::string>{"waits", "read"}));
    net.says = {c.first, c.second};
    op.Edit();
    EXPECT_EQ(net.log.back(), c.endsAtOnce ? "ended" : "waits for the write");
    EXPECT_EQ(net.exchanges.Count(), c.endsAtOnce ? 0u : 1u);
    if (c.endsAtOnce) {
      EXPECT_EQ(net.usm->result, UsmOutcome::NotSent);
      EXPECT_EQ(net.usm->unsent, c.first);
    }
  }
}

// A card's Discover with no route: the asker that wants to know hears why
// at once and no answer; one that does not (the checks before and after an
// upgrade) waits as for a silent card.
TEST(Unsent, AnIdentityQuestionWithNoRouteIsToldAtOnceToWhoeverAsks) {
  for (const bool wantsToKnow : {true, false}) {
    SCOPED_TRACE(wantsToKnow ? "told" : "silent");
    Net net;
    IdentityQuestions questions(net.exchanges, net.endpoint);
    std::vector<std::string> heard;
    net.says = {SendError::NetworkUnreachable};
    questions.Ask(
        kCard, 1, [&](const std::optional<CardIdentity>& id) { heard.push_back(id ? "answer" : "silent"); },
        wantsToKnow ? IdentityQuestions::Unsent([&](SendError why) {
          heard.push_back(OutcomeWord(UnsentOutcome(why)));
        })
                    : IdentityQuestions::Unsent());
    EXPECT_EQ(heard, wantsToKnow ? std::vector<std::string>{"network unreachable"} : std::vector<std::string>{});
    net.now = 1000;
    net.exchanges.Expire();
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.back(), wantsToKnow ? "network unreachable" : "silent");
  }
}

// The command line's operations end at once on any "Error", one without a
// code too, and keep the code as the card sent it; the window's leave every
// "Error" to its controller.
TEST(Refused, AnErrorEndsTheCommandLinesExchangeAtOnceWithItsCode) {
  const struct {
    const char* fields;
    const char* code;
    const char* line;  // the card's line
  } cases[] = {
      {"-1\t", "-1", "refused (Error -1)"},
      {"99999\t", "99999", "refused (Error 99999)"},
      {"2\t", "2", "refused (Error 2: account or password)"},
      {"\t", "", "refused (Error ?)"},
      {"", "", "refused (Error ?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    for (const ErrorReplies errors : {ErrorReplies::EndTheExchange, ErrorReplies::ToController}) {
      const bool line = errors == ErrorReplies::EndTheExchange;
      Net configure;
      ConfigurationOperation read(configure.exchanges, configure.endpoint, configure, configure, errors);
      ASSERT_TRUE(read.Start(FixedCard(kAccess)));
      configure.exchanges.Deliver(ReplyCommand::Error, c.fields, kCard);
      EXPECT_EQ(configure.exchanges.Count(), line ? 0u : 1u) << "no wait after it";
      ASSERT_EQ(configure.configuration.has_value(), line);
      if (line) {
        EXPECT_EQ(configure.configuration->result, ConfigurationOutcome::Refused);
        EXPECT_EQ(configure.configuration->codeText, c.code);
        EXPECT_EQ(configure.configuration->code, c.code[0]);
        EXPECT_EQ(CardWord(ConfigurationFailure(*configure.configuration)), c.line);
      }

      Net snmp;
      SnmpOperation usm(snmp.exchanges, snmp.endpoint, snmp, snmp, errors);
      ASSERT_TRUE(usm.Start(FixedCard(kAccess)));
      snmp.exchanges.Deliver(ReplyCommand::Error, c.fields, kCard);
      EXPECT_EQ(snmp.exchanges.Count(), line ? 0u : 1u);
      ASSERT_EQ(snmp.usm.has_value(), line);
      if (line) {
        EXPECT_EQ(snmp.usm->codeText, c.code);
      }
    }
  }
}

// A card's "Error" answer in the lines people read: the code as the card
// sent it (escaped, at most 8 characters), its meaning where the window's
// first byte gives one; bare where JSON and CSV have always carried it. The
// report keeps its number; a code that is no number, its first byte's value.
TEST(Refused, TheCodeAsTheCardSentItBesideItsMeaning) {
  const struct {
    std::string code;
    const char* explained;
    const char* bare;
    int number;          // in the report
    nlohmann::json json; // in upgrade --json
  } cases[] = {
      {"1", "refused (Error 1: packet format)", "refused (Error 1)", 1, 1},
      {"2", "refused (Error 2: account or password)", "refused (Error 2)", 2, 2},
      {"3", "refused (Error 3)", "refused (Error 3)", 3, 3},
      {"-1", "refused (Error -1)", "refused (Error -1)", -1, -1},
      {"99999", "refused (Error 99999)", "refused (Error 99999)", 99999, 99999},
      {"21", "refused (Error 21: account or password)", "refused (Error 21)", 21, 21},
      {"x", "refused (Error x)", "refused (Error x)", 'x', "x"},
      {"1a", "refused (Error 1a: packet format)", "refused (Error 1a)", '1', "1a"},
      {"", "refused (Error ?)", "refused (Error ?)", 0, ""},
      {"\x1b[2J0123456789", "refused (Error \\x1b[2J0123)", "refused (Error \\x1b[2J0123)", 0x1b, "\x1b[2J0123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(RefusedText(c.code), c.explained);
    EXPECT_EQ(RefusedText(c.code, false), c.bare);
    // A card's line, its JSON, and the report's number.
    CardResult result;
    result.outcome = CardOutcome::Refused;
    result.code = c.code.empty() ? char(0) : c.code[0];
    result.codeText = c.code;
    EXPECT_EQ(CardWord(result), c.explained);
    EXPECT_EQ(CardWordPlain(result), c.bare);
    EXPECT_EQ(ReportedError(c.code), c.number);
    EXPECT_EQ(nlohmann::json::parse(CardJson(FleetCard{}, result).dump())["error"], c.json);
  }
}

}  // namespace
}  // namespace corvane::cli
