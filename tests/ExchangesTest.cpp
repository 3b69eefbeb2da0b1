// SPDX-License-Identifier: GPL-3.0-or-later
// The exchanges (who may answer what, and until when) and the endpoint
// that decodes datagrams into replies.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "operations/Exchanges.h"
#include "operations/ProtocolEndpoint.h"
#include "platform/UdpSocket.h"

namespace corvane {
namespace {

using test::Encode;
using C = ReplyCommand;

constexpr std::uint32_t kCard = 0xC6120014;   // 198.18.0.20
constexpr std::uint32_t kOther = 0xC6120063;  // 198.18.0.99

const char* Name(C c) {
  switch (c) {
    case C::Discover: return "Discover";
    case C::Configure: return "Configure";
    case C::SetConfigure: return "SetConfigure";
    case C::Upgrade: return "Upgrade";
    case C::SNMPv3: return "SNMPv3";
    case C::SetSNMPv3: return "SetSNMPv3";
    case C::Error: return "Error";
  }
  return "?";
}

std::string Describe(C command, FieldReader& r) {
  std::string s = Name(command);
  std::string_view f;
  while (r.Next(f)) s += "|" + std::string(f);
  return s;
}

// Exchanges on a clock of milliseconds, a tick being 1000 of them.
struct ExchangesFixture : ::testing::Test {
  std::int64_t now = 0;
  Exchanges x{[this] { return now; }, 1000};
  std::vector<std::string> heard;  // "name: command|fields"
  std::vector<std::string> expired;

  Exchanges::Id Open(const std::string& name, std::vector<std::uint32_t> peers, std::vector<C> commands, int ticks,
                     bool endsOnReply = false) {
    return x.Open(
        std::move(peers), std::move(commands), ticks,
        [this, name, endsOnReply](C c, FieldReader& r, std::uint32_t) {
          heard.push_back(name + ": " + Describe(c, r));
          return endsOnReply;
        },
        [this, name] { expired.push_back(name); });
  }
  bool Deliver(C command, const std::string& fields, std::uint32_t from) { return x.Deliver(command, fields, from); }
};

// A reply reaches the exchanges of its sender that expect its command word,
// in the order they were opened; "Error" reaches every exchange of its sender.
TEST_F(ExchangesFixture, RepliesReachOnlyTheExchangesOfTheirSenderThatExpectThem) {
  Open("settings", {kCard}, {C::Configure}, 3);
  Open("usm", {kCard}, {C::SNMPv3, C::SetSNMPv3}, 5);
  Open("transfer", {kOther}, {C::Upgrade}, 15);
  const struct {
    C command;
    std::string fields;
    std::uint32_t from;
    std::vector<std::string> heard;
  } cases[] = {
      {C::Configure, "a\t", kCard, {"settings: Configure|a"}},
      {C::Configure, "a\t", kOther, {}},  // another host cannot answer for the card
      {C::SetSNMPv3, "OK\t", kCard, {"usm: SetSNMPv3|OK"}},
      {C::Upgrade, "OK\t", kCard, {}},    // nothing of the card expects it
      {C::Upgrade, "OK\t", kOther, {"transfer: Upgrade|OK"}},
      {C::Error, "2\t", kCard, {"settings: Error|2", "usm: Error|2"}},
      {C::Error, "1\t", kOther, {"transfer: Error|1"}},
      {C::Error, "2\t", 0x0A000001, {}},
      {C::Discover, "x\t", kCard, {}},    // no exchange takes a Discover
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(Name(k.command)) + " from " + std::to_string(k.from));
    heard.clear();
    EXPECT_EQ(Deliver(k.command, k.fields, k.from), !k.heard.empty());
    EXPECT_EQ(heard, k.heard);
  }
  EXPECT_EQ(x.Count(), 3u);  // none of the handlers ended its exchange
  EXPECT_TRUE(x.Expects(kCard));
  EXPECT_FALSE(x.Expects(0x0A000001));
}

// A question that names no card (a Discover round looking for a MAC) hears
// its command from any sender until its deadline, never an "Error", and
// makes no sender expected: an "Error" from anyone still goes nowhere.
TEST_F(ExchangesFixture, AQuestionThatNamesNoCardHearsItsCommandFromAnySender) {
  Open("settings", {kCard}, {C::Configure}, 3);
  x.OpenFromAnyone({C::Discover}, 3000, [this](C c, FieldReader& r, std::uint32_t from) {
    heard.push_back("round: " + Describe(c, r) + " from " + std::to_string(from & 0xFF));
    return false;
  }, [this] { expired.push_back("round"); });
  EXPECT_TRUE(Deliver(C::Discover, "a\t", kOther));
  EXPECT_TRUE(Deliver(C::Discover, "b\t", kCard));
  EXPECT_FALSE(Deliver(C::Error, "2\t", kOther));
  EXPECT_FALSE(Deliver(C::Configure, "c\t", kOther));
  EXPECT_EQ(heard, (std::vector<std::string>{"round: Discover|a from 99", "round: Discover|b from 20"}));
  EXPECT_FALSE(x.Expects(kOther));
  now = 3000;
  x.Expire();
  EXPECT_EQ(expired, (std::vector<std::string>{"settings", "round"}));
}

// A handler's true ends its exchange: a second reply goes nowhere. A card
// that may answer from two addresses is heard at both.
TEST_F(ExchangesFixture, AHandlerEndsItsExchangeAndPeersCanBeSeveral) {
  const auto id = Open("write", {kCard, kOther}, {C::SetConfigure}, 10, true);
  EXPECT_TRUE(Deliver(C::SetConfigure, "OK\t", kOther));
  EXPECT_FALSE(x.IsOpen(id));
  EXPECT_FALSE(Deliver(C::SetConfigure, "OK\t", kCard));
  EXPECT_EQ(heard, std::vector<std::string>{"write: SetConfigure|OK"});
  EXPECT_TRUE(expired.empty());  // an answered exchange does not expire
  now = 60000;
  x.Expire();
  EXPECT_TRUE(expired.empty());
}

// A handler may close another exchange that the same reply would have
// reached: that one hears nothing.
TEST_F(ExchangesFixture, AHandlerClosingAnotherExchangeKeepsTheReplyFromIt) {
  Exchanges::Id second = 0;
  x.Open({kCard}, {C::Configure}, 3, [&](C, FieldReader&, std::uint32_t) {
    heard.push_back("first");
    x.Close(second);
    return false;
  });
  second = Open("second", {kCard}, {C::Configure}, 3);
  EXPECT_TRUE(Deliver(C::Configure, "a\t", kCard));
  EXPECT_EQ(heard, std::vector<std::string>{"first"});
  EXPECT_EQ(x.Count(), 1u);
  // Opening one from a handler: it takes only later replies.
  x.CloseAll();
  x.Open({kCard}, {C::Configure}, 3, [&](C, FieldReader&, std::uint32_t) {
    heard.push_back("opener");
    Open("opened", {kCard}, {C::Configure}, 3);
    return true;
  });
  heard.clear();
  Deliver(C::Configure, "a\t", kCard);
  Deliver(C::Configure, "b\t", kCard);
  EXPECT_EQ(heard, (std::vector<std::string>{"opener", "opened: Configure|b"}));
}

// Each exchange has its own deadline, in ticks of the owner's clock; each
// ends once, with its OnExpired.
TEST_F(ExchangesFixture, EachExchangeExpiresOnItsOwnDeadline) {
  Open("three", {kCard}, {C::Configure}, 3);
  now = 500;
  Open("one", {kOther}, {C::Upgrade}, 1);
  EXPECT_EQ(x.NextDeadline(), 1500);
  now = 1499;
  x.Expire();
  EXPECT_TRUE(expired.empty());
  now = 1500;
  x.Expire();
  EXPECT_EQ(expired, std::vector<std::string>{"one"});
  EXPECT_FALSE(Deliver(C::Upgrade, "OK\t", kOther));  // its wait is over
  EXPECT_EQ(x.NextDeadline(), 3000);
  now = 3000;
  x.Expire();
  x.Expire();
  EXPECT_EQ(expired, (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(x.Count(), 0u);
  // ExpireAll ends every exchange now, whatever its deadline.
  Open("a", {kCard}, {C::Configure}, 10);
  Open("b", {kCard}, {C::SNMPv3}, 5);
  x.ExpireAll();
  EXPECT_EQ(expired, (std::vector<std::string>{"one", "three", "a", "b"}));
  // Closing is not expiring.
  const auto id = Open("closed", {kCard}, {C::Configure}, 1);
  x.Close(id);
  now = 100000;
  x.Expire();
  EXPECT_EQ(expired.size(), 4u);
}

// ---- The endpoint -----------------------------------------------------------

struct Recorder : IReplySink {
  std::vector<std::string> calls;
  std::vector<std::uint32_t> senders;
  void OnReply(C command, std::string_view fields, std::uint32_t sender) override {
    FieldReader r(fields);
    calls.push_back(Describe(command, r));
    senders.push_back(sender);
  }
};

TEST(Endpoint, DecodesByTagAndCommandWord) {
  VirtualEventLoop loop;
  Recorder rec;
  ProtocolEndpoint endpoint(loop, rec);
  struct Case {
    std::string text;
    std::string handled;  // empty: dropped
  } cases[] = {
      {"OmrikWebConfig\tDiscover\t1.2.3.4\tmac\t", "Discover|1.2.3.4|mac"},
      {"OmrikWebConfig\tSetConfigure\tOK\t", "SetConfigure|OK"},
      {"OmrikWebConfig\tSNMPv3\t", "SNMPv3"},
      {"OmrikWebConfig\tSetSNMPv3\tOK\t", "SetSNMPv3|OK"},
      {"OmrikWebConfig\tUpgrade\tOK\t", "Upgrade|OK"},
      {"OmrikWebConfig\tError\t2\t", "Error|2"},
      {"OmrikWebConfig\tConfigure", "Configure"},  // command runs to the end of the text
      {"omrikwebconfig\tDiscover\t1.2.3.4\t", ""},  // tag is case-sensitive
      {"OmrikWebConfig\tdiscover\t", ""},
      {"OmrikWebConfig\tReboot\t", ""},             // unknown command
      {"OmrikWebConfig", ""},                       // no tab at all
      {"Corvane\tDiscover\t", ""},                  // a request, not a reply
  };
  for (const auto& c : cases) {
    rec.calls.clear();
    const std::string enc = Encode(c.text);
    endpoint.Receive(enc.data(), enc.size(), kCard);
    if (c.handled.empty()) EXPECT_TRUE(rec.calls.empty()) << c.text;
    else EXPECT_EQ(rec.calls, std::vector<std::string>{c.handled}) << c.text;
  }
  EXPECT_EQ(rec.senders, std::vector<std::uint32_t>(7, kCard));
}

TEST(Endpoint, UndecodableAndOverlongDatagramsAreDropped) {
  VirtualEventLoop loop;
  Recorder rec;
  ProtocolEndpoint endpoint(loop, rec);
  const std::string bad = "V7q+" + Encode("OmrikWebConfig\tDiscover\t1\t2\t3\t4\t");
  endpoint.Receive(bad.data(), bad.size(), kCard);
  std::string longOne = Encode("OmrikWebConfig\tDiscover\t1\t2\t3\t4\t" + std::string(400, 'x') + "\t");
  ASSERT_GT(longOne.size(), kMaxDatagram);
  endpoint.Receive(longOne.data(), longOne.size(), kCard);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(endpoint.DatagramsReceived(), 2u);
}

// A handler that shows a message runs a loop in which the next datagram is
// read into the endpoint's buffers: the fields it was handed stay its own.
TEST(Endpoint, TheFieldsOutliveTheNextDatagram) {
  VirtualEventLoop loop;
  struct Nested : IReplySink {
    ProtocolEndpoint* endpoint = nullptr;
    std::vector<std::string> seen;
    bool nested = false;
    void OnReply(C, std::string_view fields, std::uint32_t) override {
      if (!nested) {
        nested = true;
        const std::string next = Encode("OmrikWebConfig\tSetConfigure\tsecond\t");
        endpoint->Receive(next.data(), next.size(), kCard);
      }
      seen.emplace_back(fields);
    }
  } sink;
  ProtocolEndpoint endpoint(loop, sink);
  sink.endpoint = &endpoint;
  const std::string first = Encode("OmrikWebConfig\tSetConfigure\tfirst\t");
  endpoint.Receive(first.data(), first.size(), kCard);
  EXPECT_EQ(sink.seen, (std::vector<std::string>{"second\t", "first\t"}));
}

TEST(SendToDevice, PicksTheCardOrTheBroadcastByTheClassfulRule) {
  const IPv4Bytes classA{10, 200, 0, 1}, classB{172, 16, 0, 1};
  EXPECT_EQ(DeviceDestination("10.1.2.3", &classA), "10.1.2.3");
  EXPECT_EQ(DeviceDestination("10.1.2.3", &classB), "");  // limited broadcast
  EXPECT_EQ(DeviceDestination("192.168.001.020", nullptr), "192.168.1.20");  // no subnet: straight
  EXPECT_EQ(DeviceDestination("not an address", &classA), std::nullopt);
}

// What the operations send, as the transmitter sees it: by the classful
// rule, or straight to the card whatever the rule says.
TEST(SendToDevice, RuleAndStraightSends) {
  VirtualEventLoop loop;
  Recorder rec;
  ProtocolEndpoint endpoint(loop, rec);
  std::vector<std::pair<std::uint32_t, std::uint16_t>> to;
  endpoint.SetTransmitter([&](std::string_view encoded, std::uint32_t ip, std::uint16_t port) {
    to.emplace_back(ip, port);
    return SendResult{long(encoded.size())};
  });
  IPv4Bytes local{172, 16, 0, 1};
  std::vector<IPv4Bytes> asked;  // the local address is chosen per card
  endpoint.SetLocalAddress([&](const IPv4Bytes& card) {
    asked.push_back(card);
    return std::optional<IPv4Bytes>(local);
  });
  EXPECT_EQ(endpoint.SendToDevice("x", "010.001.002.003"), SendError::None);
  EXPECT_TRUE(endpoint.Broadcasts("010.001.002.003"));
  EXPECT_EQ(endpoint.SendStraight("x", "010.001.002.003"), SendError::None);
  local = {10, 9, 9, 9};
  EXPECT_EQ(endpoint.SendToDevice("x", "010.001.002.003"), SendError::None);
  EXPECT_FALSE(endpoint.Broadcasts("010.001.002.003"));
  EXPECT_EQ(endpoint.SendToDevice("x", "card"), SendError::Other);
  EXPECT_FALSE(endpoint.Broadcasts("card"));
  EXPECT_EQ(endpoint.SendStraight("x", "card"), SendError::Other);
  EXPECT_EQ(to, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{
                    {0xFFFFFFFFu, kDevicePort}, {0x0A010203u, kDevicePort}, {0x0A010203u, kDevicePort}}));
  EXPECT_EQ(asked.front(), (IPv4Bytes{10, 1, 2, 3}));
}

// The endpoint on loopback: every waiting datagram is handled in one
// notification, in arrival order, with its sender; an over-long one is
// skipped.
TEST(Endpoint, ReadsEveryWaitingDatagramInOrder) {
  VirtualEventLoop loop;
  Recorder rec;
  ProtocolEndpoint endpoint(loop, rec);
  ASSERT_EQ(endpoint.Open(), ProtocolEndpoint::OpenResult::Ok);

  UdpSocket card;
  ASSERT_TRUE(card.Open(0, 0x7F000001));
  const std::string a = Encode("OmrikWebConfig\tDiscover\t10.0.0.1\tm1\tv\tp\t");
  const std::string huge(600, '.');
  const std::string b = Encode("OmrikWebConfig\tUpgrade\tOK\t");
  for (const auto* d : {&a, &huge, &b}) card.SendTo(d->data(), d->size(), 0x7F000001, endpoint.LocalPort());

  endpoint.OnReceive();
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"Discover|10.0.0.1|m1|v|p", "Upgrade|OK"}));
  EXPECT_EQ(rec.senders, (std::vector<std::uint32_t>{0x7F000001, 0x7F000001}));
  EXPECT_EQ(endpoint.DatagramsReceived(), 3u);
}

TEST(Endpoint, SendsToADottedQuadAndToAHostName) {
  VirtualEventLoop loop;
  Recorder rec;
  ProtocolEndpoint endpoint(loop, rec);
  ASSERT_EQ(endpoint.Open(), ProtocolEndpoint::OpenResult::Ok);
  UdpSocket card;
  ASSERT_TRUE(card.Open(0, 0x7F000001));
  const std::string dotted = "127.0.0.1", name = "localhost";
  RequestBuilder req("Discover");
  const std::string enc(req.Encode());
  EXPECT_GT(endpoint.SendToHost(enc, &dotted, card.LocalPort()).sent, 0);
  EXPECT_GT(endpoint.SendToHost(enc, &name, card.LocalPort()).sent, 0);
  char buf[600];
  for (int i = 0; i < 2; ++i) {
    const RecvResult r = card.Receive(buf, sizeof buf);
    ASSERT_EQ(r.length, long(enc.size()));
    EXPECT_EQ(test::Decode(std::string(buf, r.length)).substr(0, 17), "Corvane\tDiscover\t");
  }
}

}  // namespace
}  // namespace corvane
