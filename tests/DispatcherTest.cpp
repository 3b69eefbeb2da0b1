/*
 * Checks which reply datagrams reach a handler and where requests are sent. The dispatcher tests
 * pass encoded text straight to Dispatch with a chosen sender address, and a recorder turns each
 * handler call into one string to compare. The endpoint tests run the same path over real loopback
 * sockets, where the sender address comes from the socket. Replies other than Discover need their
 * sender registered first, so most tests call ExpectFrom before they deliver anything.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/UdpSocket.h"
#include "operations/ProtocolEndpoint.h"

namespace corvane {
namespace {

using test::Encode;

// The first octet sits in the high byte: 0xC6 is 198 and 0x14 is 20.
constexpr std::uint32_t kCard = 0xC6120014;   // 198.18.0.20
constexpr std::uint32_t kOther = 0xC6120063;  // 198.18.0.99

struct Recorder : IReplyHandlers {
  std::vector<std::string> calls;
  void Record(const char* name, FieldReader& r) {
    std::string s = name;
    std::string_view f;
    while (r.Next(f)) s += "|" + std::string(f);
    calls.push_back(s);
  }
  void OnDiscoverReply(FieldReader& r, std::uint32_t) override { Record("Discover", r); }
  void OnConfigureReply(FieldReader& r, std::uint32_t) override { Record("Configure", r); }
  void OnSetConfigureReply(FieldReader& r, std::uint32_t) override { Record("SetConfigure", r); }
  void OnUpgradeReply(FieldReader& r, std::uint32_t) override { Record("Upgrade", r); }
  void OnUsmReply(FieldReader& r, std::uint32_t) override { Record("SNMPv3", r); }
  void OnSetUsmReply(FieldReader& r, std::uint32_t) override { Record("SetSNMPv3", r); }
  void OnErrorReply(FieldReader& r, std::uint32_t) override { Record("Error", r); }
};

TEST(Dispatcher, RoutesByTagAndCommandWord) {
  Recorder rec;
  ReplyDispatcher d(rec);
  // Without this the replies other than Discover would be dropped for their sender, whatever their
  // text. Registration goes by address, not by command: the Upgrade case below is heard although
  // the card is registered as the Settings peer.
  d.ExpectFrom(Peer::Settings, kCard);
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
    d.Dispatch(enc.data(), enc.size(), kCard);
    if (c.handled.empty()) EXPECT_TRUE(rec.calls.empty()) << c.text;
    else EXPECT_EQ(rec.calls, std::vector<std::string>{c.handled}) << c.text;
  }
}

TEST(Dispatcher, UndecodableAndOverlongDatagramsAreDropped) {
  Recorder rec;
  ReplyDispatcher d(rec);
  // No sender is registered here, and none is needed: a Discover is taken from any host, so only
  // the damaged encoding or the length can be what drops these two.
  const std::string bad = "V7q+" + Encode("OmrikWebConfig\tDiscover\t1\t2\t3\t4\t");
  d.Dispatch(bad.data(), bad.size(), kCard);
  std::string longOne = Encode("OmrikWebConfig\tDiscover\t1\t2\t3\t4\t" + std::string(400, 'x') + "\t");
  // Makes sure the datagram really exceeds the limit; otherwise the test would no longer exercise
  // the length check.
  ASSERT_GT(longOne.size(), kMaxDatagram);
  d.Dispatch(longOne.data(), longOne.size(), kCard);
  EXPECT_TRUE(rec.calls.empty());
}

TEST(Dispatcher, OnlyTheAddressedCardMayAnswerButAnyoneMayAnswerDiscover) {
  Recorder rec;
  ReplyDispatcher d(rec);
  const std::string ok = Encode("OmrikWebConfig\tSetConfigure\tOK\t");
  d.Dispatch(ok.data(), ok.size(), kCard);  // nothing addressed yet
  EXPECT_TRUE(rec.calls.empty());

  d.ExpectFrom(Peer::Settings, kCard);
  d.Dispatch(ok.data(), ok.size(), kOther);  // forged by another host
  EXPECT_TRUE(rec.calls.empty());
  d.Dispatch(ok.data(), ok.size(), kCard);
  EXPECT_EQ(rec.calls.size(), 1u);

  const std::string disc = Encode("OmrikWebConfig\tDiscover\t198.18.0.99\tm\tv\tp\t");
  d.Dispatch(disc.data(), disc.size(), kOther);
  EXPECT_EQ(rec.calls.size(), 2u);
}

// A batch card's "OK" counts while another card is being configured: each
// card with a request outstanding is heard, and only while it has one.
TEST(Dispatcher, HearsTheSettingsCardAndTheTransferCardAtOnce) {
  Recorder rec;
  ReplyDispatcher d(rec);
  d.ExpectFrom(Peer::Settings, kCard);
  d.ExpectFrom(Peer::Transfer, kOther);
  const std::string upgradeOk = Encode("OmrikWebConfig\tUpgrade\tOK\t");
  const std::string setOk = Encode("OmrikWebConfig\tSetConfigure\tOK\t");
  d.Dispatch(upgradeOk.data(), upgradeOk.size(), kOther);
  d.Dispatch(setOk.data(), setOk.size(), kCard);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"Upgrade|OK", "SetConfigure|OK"}));
  // Forgetting one peer leaves the other registered. The same datagram that was heard above is now
  // dropped, so the count stays at 2.
  d.Forget(Peer::Transfer);
  d.Dispatch(upgradeOk.data(), upgradeOk.size(), kOther);
  EXPECT_EQ(rec.calls.size(), 2u);
  // A parallel batch names its running cards itself, as they change.
  bool running = true;
  // The dispatcher asks this function as datagrams arrive, so flipping the flag takes effect
  // without registering again. The lambda holds references to locals, which must outlive its use.
  // Of the two sends below only the first is heard, taking the count from 2 to 3.
  d.ExpectFromAny([&](std::uint32_t ip) { return ip == kOther && running; });
  d.Dispatch(upgradeOk.data(), upgradeOk.size(), kOther);
  running = false;
  d.Dispatch(upgradeOk.data(), upgradeOk.size(), kOther);
  EXPECT_EQ(rec.calls.size(), 3u);
}

TEST(SendToDevice, PicksTheCardOrTheBroadcastByTheClassfulRule) {
  const IPv4Bytes classA{10, 200, 0, 1}, classB{172, 16, 0, 1};
  EXPECT_EQ(DeviceDestination("10.1.2.3", &classA), "10.1.2.3");
  EXPECT_EQ(DeviceDestination("10.1.2.3", &classB), "");  // limited broadcast
  // Octets are read as decimal despite leading zeros, so "020" becomes 20 and not octal 16.
  EXPECT_EQ(DeviceDestination("192.168.001.020", nullptr), "192.168.1.20");  // no subnet: straight
  EXPECT_EQ(DeviceDestination("not an address", &classA), std::nullopt);
}

// The endpoint on loopback: every waiting datagram is handled in one
// notification, in arrival order; an over-long one is skipped.
TEST(Endpoint, ReadsEveryWaitingDatagramInOrder) {
  VirtualEventLoop loop;
  Recorder rec;
  ProtocolEndpoint endpoint(loop, rec);
  ASSERT_EQ(endpoint.Open(), ProtocolEndpoint::OpenResult::Ok);
  endpoint.Dispatcher().ExpectFrom(Peer::Settings, 0x7F000001);

  UdpSocket card;
  ASSERT_TRUE(card.Open(0, 0x7F000001));
  const std::string a = Encode("OmrikWebConfig\tDiscover\t10.0.0.1\tm1\tv\tp\t");
  const std::string huge(600, '.');
  const std::string b = Encode("OmrikWebConfig\tUpgrade\tOK\t");
  for (const auto* d : {&a, &huge, &b}) card.SendTo(d->data(), d->size(), 0x7F000001, endpoint.LocalPort());

  // Called once, by hand, for three queued datagrams: a handler that read just one per call, or
  // stopped at the over-long one, would miss the Upgrade.
  endpoint.OnReceive();
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"Discover|10.0.0.1|m1|v|p", "Upgrade|OK"}));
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
  // Both sends went to the same socket, so two datagrams wait there. The length is asserted before
  // the buffer is used, since a failed receive would leave no valid length for the string. The 17
  // characters compared are 7 for "Corvane", 8 for "Discover" and two tabs.
  for (int i = 0; i < 2; ++i) {
    const RecvResult r = card.Receive(buf, sizeof buf);
    ASSERT_EQ(r.length, long(enc.size()));
    EXPECT_EQ(test::Decode(std::string(buf, r.length)).substr(0, 17), "Corvane\tDiscover\t");
  }
}

}  // namespace
}  // namespace corvane
