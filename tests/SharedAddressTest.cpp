// SPDX-License-Identifier: GPL-3.0-or-later
// Cards that share an address: a read sent to the limited broadcast without
// a MAC reaches every card of its address, so its answer is held a moment
// for a second card's; a Discover by broadcast counts the other MACs that
// answer from the asked address.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "operations/CardIdentity.h"
#include "operations/ConfigurationOperation.h"
#include "operations/SnmpOperation.h"

namespace corvane {
namespace {

using test::Encode;

constexpr std::uint32_t kCard = 0xC6130132;   // 198.19.1.50
constexpr std::uint32_t kOther = 0xC6130133;  // 198.19.1.51
constexpr std::int64_t kListen = 500;
const std::string kMac = "00:19:C6:00:00:50";

const std::string kConfigureReply =
    "OmrikWebConfig\tConfigure\tcontact\tnew\t\t198.19.1.50\t255.255.255.0\t0.0.0.0\t0.0.0.0\t0\t1\t0\t80\t23\t0\t"
    "13\tpool.ntp.org\t\t24\t1\t1\t0\t0\t0\t";
const std::string kUsmReply = "OmrikWebConfig\tSNMPv3\t8000A1B2\t0\t0\tu1\tu2\tu3\tu4\tu5\tu6\tu7\tu8\tctx\t";
const std::string kError2 = "OmrikWebConfig\tError\t2\t";

// An endpoint whose local address puts 198.19.1.50 in or out of the PC's
// classful network, the exchanges on a clock of milliseconds, and what the
// operations tell their host and send.
struct Net : IReplySink, ConfigurationOperation::Host, IConfigurationEditor, SnmpOperation::Host, IUsmEditor {
  VirtualEventLoop loop;
  ProtocolEndpoint endpoint{loop, *this};
  std::int64_t now = 0;
  Exchanges exchanges{[this] { return now; }, 1000};
  IPv4Bytes local{198, 18, 0, 1};
  std::vector<std::string> log;             // "read at 510", "ended 1"
  std::vector<std::uint32_t> destinations;  // every datagram's

  Net() {
    endpoint.SetLocalAddress([this](const IPv4Bytes&) { return std::optional<IPv4Bytes>(local); });
    endpoint.SetTransmitter([this](std::string_view encoded, std::uint32_t ip, std::uint16_t) {
      destinations.push_back(ip);
      return SendResult{long(encoded.size())};
    });
  }
  void OnReply(ReplyCommand command, std::string_view fields, std::uint32_t sender) override {
    exchanges.Deliver(command, fields, sender);
  }
  void Answer(const std::string& text, std::uint32_t from, std::int64_t at) {
    Until(at);
    const std::string enc = Encode(text);
    endpoint.Receive(enc.data(), enc.size(), from);
  }
  void Until(std::int64_t at) {
    for (; now < at; now += 10) exchanges.Expire();
    exchanges.Expire();
  }
  void Said(const std::string& what) { log.push_back(what + " at " + std::to_string(now)); }
  void ConfigurationWaiting(bool) override {}
  void ConfigurationRead() override { Said("read"); }
  void ConfigurationAnswered(const std::string&) override {}
  void Ended(const ConfigurationOutcome& o) override { Said("ended " + std::to_string(int(o.result))); }
  ConfigurationEdit EditConfiguration(const DeviceConfig&) override { return {}; }
  void UsmWaiting(bool) override {}
  void TableRead() override { Said("read"); }
  void UsmAnswered(const std::string&) override {}
  void Ended(const UsmOutcome& o) override { Said("ended " + std::to_string(int(o.result))); }
  UsmEdit EditUsm(const UsmTable&) override { return {}; }
};

struct Reply {
  enum { First, Second, Error2, Stranger } kind;
  std::int64_t at;
};

const struct Case {
  const char* why;
  IPv4Bytes local;
  std::string mac;
  std::vector<Reply> replies;
  const char* heard;  // what the host hears; "shared" is the SharedAddress outcome
} kCases[] = {
    {"by broadcast, one card: read once the listening is over", {198, 18, 0, 1}, "", {{Reply::First, 10}},
     "read at 510"},
    {"by broadcast, a second card answers too", {198, 18, 0, 1}, "", {{Reply::First, 10}, {Reply::Second, 200}},
     "shared at 200"},
    {"by broadcast, a second card refuses the password", {198, 18, 0, 1}, "",
     {{Reply::First, 10}, {Reply::Error2, 300}}, "shared at 300"},
    {"by broadcast, the second answer comes too late", {198, 18, 0, 1}, "", {{Reply::First, 10}, {Reply::Second, 700}},
     "read at 510"},
    {"another address's answer is no sharer", {198, 18, 0, 1}, "", {{Reply::First, 10}, {Reply::Stranger, 100}},
     "read at 510"},
    {"a MAC names one card: read at once", {198, 18, 0, 1}, kMac, {{Reply::First, 10}, {Reply::Second, 20}},
     "read at 10"},
    {"to the card itself: read at once", {198, 19, 1, 1}, "", {{Reply::First, 10}, {Reply::Second, 20}},
     "read at 10"},
};

template <typename Operation>
void RunCases(const std::string& reply, int sharedResult) {
  for (const Case& c : kCases) {
    Net net;
    net.local = c.local;
    Operation operation(net.exchanges, net.endpoint, net, net, ErrorReplies::EndTheExchange);
    operation.ListenForSharers(kListen);
    operation.Start(FixedCard(CardAccess{"198.019.001.050", c.mac, "admin", "pw"}));
    EXPECT_EQ(net.destinations.front(), c.local[0] == 198 && c.local[2] == 0 ? 0xFFFFFFFFu : kCard) << c.why;
    for (const Reply& r : c.replies)
      net.Answer(r.kind == Reply::Error2 ? kError2 : reply, r.kind == Reply::Stranger ? kOther : kCard, r.at);
    net.Until(1000);
    std::string heard = c.heard;
    if (heard.rfind("shared", 0) == 0) heard = "ended " + std::to_string(sharedResult) + heard.substr(6);
    EXPECT_EQ(net.log, std::vector<std::string>{heard}) << c.why;
    EXPECT_EQ(net.destinations.size(), 1u) << c.why << ": nothing more was sent";
  }
}

TEST(SharedAddress, AConfigurationReadByBroadcastWaitsForASecondCard) {
  RunCases<ConfigurationOperation>(kConfigureReply, ConfigurationOutcome::SharedAddress);
}

TEST(SharedAddress, AnSnmpReadByBroadcastWaitsForASecondCard) {
  RunCases<SnmpOperation>(kUsmReply, UsmOutcome::SharedAddress);
}

// Without listening (the window), the first answer is taken at once.
TEST(SharedAddress, TheWindowTakesTheFirstAnswer) {
  Net net;
  ConfigurationOperation operation(net.exchanges, net.endpoint, net, net, ErrorReplies::ToController);
  operation.Start(FixedCard(CardAccess{"198.19.1.50", "", "admin", "pw"}));
  net.Answer(kConfigureReply, kCard, 10);
  net.Answer(kConfigureReply, kCard, 20);
  EXPECT_EQ(net.log, std::vector<std::string>{"read at 10"});
}

std::string DiscoverReply(const std::string& mac) {
  return "OmrikWebConfig\tDiscover\t198.19.1.50\t" + mac + "\t1.0\tQUIVA NMC\tcard\t";
}

// A card outside the PC's classful network is asked by one broadcast for
// all; the answer from its address counts, with the MAC named when one is;
// the other MACs heard there are counted.
TEST(SharedAddress, IdentityByBroadcast) {
  const struct {
    const char* why;
    std::string mac;
    std::vector<std::string> macs;  // answering from 198.19.1.50, in order
    const char* heard;
  } cases[] = {
      {"one card", "", {kMac}, "00:19:C6:00:00:50 others 0 at 510"},
      {"three cards", "", {kMac, "00:19:C6:00:00:51", "00:19:C6:00:00:52", kMac}, "00:19:C6:00:00:50 others 2 at 510"},
      {"the MAC asked, in small letters", "00:19:c6:00:00:52", {kMac, "00:19:C6:00:00:52"},
       "00:19:C6:00:00:52 others 0 at 10"},
      {"a MAC nobody has", "00:19:C6:00:00:99", {kMac}, "silent at 1000"},
  };
  for (const auto& c : cases) {
    Net net;
    std::vector<std::string> heard;
    IdentityQuestions questions(net.exchanges, net.endpoint);
    questions.ListenForSharers(kListen);
    const auto answered = [&](const std::optional<CardIdentity>& id) {
      heard.push_back((id ? id->mac + " others " + std::to_string(id->others) : std::string("silent")) + " at " +
                      std::to_string(net.now));
    };
    questions.Ask(kCard, 1, answered, {}, c.mac);
    questions.Ask(kOther, 1, [](const std::optional<CardIdentity>&) {});
    EXPECT_EQ(net.destinations, std::vector<std::uint32_t>{0xFFFFFFFFu}) << c.why << ": one broadcast for both";
    for (const std::string& mac : c.macs) net.Answer(DiscoverReply(mac), kCard, 10);
    net.Until(1000);
    EXPECT_EQ(heard, std::vector<std::string>{c.heard}) << c.why;
  }
}

// A card in the PC's classful network is asked alone, and not listened to.
TEST(SharedAddress, IdentityOfACardInTheNetworkIsAskedAlone) {
  Net net;
  net.local = {198, 19, 1, 1};
  std::vector<std::string> heard;
  IdentityQuestions questions(net.exchanges, net.endpoint);
  questions.ListenForSharers(kListen);
  questions.Ask(kCard, 1, [&](const std::optional<CardIdentity>& id) {
    heard.push_back(id ? id->mac + " at " + std::to_string(net.now) : "silent");
  });
  EXPECT_EQ(net.destinations, std::vector<std::uint32_t>{kCard});
  net.Answer(DiscoverReply(kMac), kCard, 10);
  EXPECT_EQ(heard, std::vector<std::string>{kMac + " at 10"});
}

}  // namespace
}  // namespace corvane
