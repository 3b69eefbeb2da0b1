// SPDX-License-Identifier: GPL-3.0-or-later
#include "FleetFakeLan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "cardsim/Addressing.h"
#include "wire/Address.h"
#include "wire/Radix64.h"

namespace corvane::test {

namespace {

// 2025-06-02T08:00:00Z: every report time is this day's.
constexpr std::int64_t kDayMs = 1748851200000;

std::string Text(std::uint32_t ip) { return FormatIPv4(FromHostOrder(ip)); }

// The request text as a card reads it: up to its last tab (the zero fill of
// the last group follows).
std::string Decoded(std::string_view encoded) {
  // Room for the decoded bytes of a last group that is not full: 10 characters give 10 / 4 * 3 + 3
  // = 9 bytes. The text is then cut to the length the decoder returns.
  std::string text(encoded.size() / 4 * 3 + 3, '\0');
  text.resize(Radix64Decode(encoded.data(), encoded.size(), reinterpret_cast<std::uint8_t*>(text.data())));
  // A text without a tab stays whole here; Parts then finds no field in it, and Transmit logs it
  // as "(unreadable)".
  if (const auto tab = text.rfind('\t'); tab != std::string::npos) text.resize(tab + 1);
  return text;
}

// The tab-ended parts of a text; SetSNMPv3's user form ends in raw keys,
// which may hold tabs: after index, name and level the rest is one field.
std::vector<std::string> Parts(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (std::size_t tab; (tab = text.find('\t', at)) != std::string::npos; at = tab + 1) {
    // Nine parts are the tag, the command and seven fields: four row values, then index, name and
    // level. The keys' field runs to the end of the text, so unlike the others it keeps its
    // closing tab.
    if (parts.size() == 2 + 7 && parts[1] == "SetSNMPv3") {
      parts.push_back(text.substr(at));
      return parts;
    }
    parts.push_back(text.substr(at, tab - at));
  }
  return parts;
}

}  // namespace

// The pointers point into the card's own log, so they hold only until the card receives its next
// request, which may move the vector's storage.
std::vector<const FakeRequest*> FakeCard::Requests(const std::string& command) const {
  std::vector<const FakeRequest*> out;
  for (const FakeRequest& r : requests)
    if (r.command == command) out.push_back(&r);
  return out;
}

std::int64_t FakeCard::FirstRequestAt(const std::vector<std::string>& commands) const {
  for (const FakeRequest& r : requests)
    if (commands.empty() || std::find(commands.begin(), commands.end(), r.command) != commands.end()) return r.at;
  return -1;
}

ReportClock::time_point FleetFakeLan::WallAt(std::int64_t ms) {
  using std::chrono::milliseconds;
  return ReportClock::time_point(std::chrono::duration_cast<ReportClock::duration>(milliseconds(kDayMs + ms)));
}

// Members are built in the order the header declares them, so network must stay declared after the
// loop, exchanges, endpoint and traffic it is given.
FleetFakeLan::FleetFakeLan(int tickMs)
    : network{loop, exchanges, endpoint, traffic, nullptr, 0, {}, nullptr, [this] { return WallAt(loop.NowMs()); }} {
  traffic.Add(exchanges);
  endpoint.SetTransmitter([this](std::string_view encoded, std::uint32_t ip, std::uint16_t) {
    return Transmit(encoded, ip);
  });
  tick_ = loop.StartTimer(tickMs, [this] { exchanges.Expire(); });
}

FleetFakeLan::~FleetFakeLan() {
  loop.StopTimer(tick_);
  traffic.Remove(exchanges);
}

FakeCard& FleetFakeLan::AddCard(int n) {
  auto card = std::make_unique<FakeCard>();
  FakeCard& c = *card;
  c.ip = 0xC6120000u + std::uint32_t(10 + n);  // 198.18.0.(10 + n)
  char mac[32];
  std::snprintf(mac, sizeof mac, "00:C0:B7:00:00:%02X", unsigned(10 + n));
  c.mac = mac;
  c.host = "ups-" + std::to_string(10 + n);
  // The order is the wire order of the Configure reply. Index 3 must stay the address: AddCardAt
  // sets it and Move reads it after a write.
  c.config = {"ups contact", c.host, "rack 4", Text(c.ip), "255.255.255.0", "198.18.0.254", "198.18.0.53", "0",
              "1", "0", "80", "23", "1", "27", "pool.ntp.org", "", "25", "06", "02", "08", "00", "00", "3",
              "fe80::1", "64", "fe80::fe", "2001:db8::53", "0"};
  cards_.push_back(std::move(card));
  return c;
}

// Only the address differs from AddCard's, in both places that hold it. MAC and host still follow
// n, so cards put at one address can be told apart.
FakeCard& FleetFakeLan::AddCardAt(int n, std::uint32_t ip) {
  FakeCard& c = AddCard(n);
  c.ip = ip;
  c.config[3] = Text(ip);
  return c;
}

std::vector<FleetCard> FleetFakeLan::Fleet() const {
  std::vector<FleetCard> fleet;
  for (const auto& c : cards_) fleet.push_back(FleetCard{FromHostOrder(c->ip), c->account, {}, {}});
  return fleet;
}

void FleetFakeLan::After(int ms, std::function<void()> call) {
  // The timer repeats until stopped and its handle is known only once StartTimer has returned, so
  // the callback shares the handle to stop itself. It stops before it runs the call, which may
  // itself ask for another After. A delay of 0 becomes 1 ms.
  auto handle = std::make_shared<IEventLoop::Handle>(0);
  *handle = loop.StartTimer(std::max(1, ms), [this, handle, call = std::move(call)] {
    if (!*handle) return;
    loop.StopTimer(*handle);
    *handle = 0;
    call();
  });
}

SendResult FleetFakeLan::Transmit(std::string_view encoded, std::uint32_t ip) {
  const std::vector<std::string> parts = Parts(Decoded(encoded));
  FakeRequest r;
  r.at = loop.NowMs();
  r.to = ip;
  if (parts.size() >= 2 && parts[0] == kRequestTag) {
    r.command = parts[1];
    r.fields.assign(parts.begin() + 2, parts.end());
  } else {
    r.command = "(unreadable)";
  }
  // Logged before delivery is decided, so a request that reaches no card, or whose send fails, is
  // still in the LAN's log though in no card's.
  requests_.push_back(r);
  // Receivers are settled before any of them answers, because an answer to SetConfigure can change
  // a card's address at once.
  std::vector<FakeCard*> reached;
  for (const auto& c : cards_) {
    const sim::Delivery d = sim::DeliveryTo(ip, c->ip, 24);
    if (d == sim::Delivery::Broadcast && sim::TakesBroadcast(r.command, r.fields, c->ip, c->mac))
      reached.push_back(&*c);
    // An address reaches one card: the one the PC's address resolution settles on.
    if (d == sim::Delivery::ToItsAddress && reached.empty()) {
      if (const SendError e = c->faults.unsent; e != SendError::None) return SendResult{-1, false, e};
      reached.push_back(&*c);
      break;
    }
  }
  for (FakeCard* c : reached) {
    c->requests.push_back(r);
    Answer(*c, r);
  }
  // The send succeeds even when no card was reached, as a datagram's does; the sender learns of it
  // only by the missing answer.
  return SendResult{long(encoded.size())};
}

void FleetFakeLan::Move(FakeCard& c) {
  IPv4Bytes to{};
  // Nothing moves when the address written does not parse, is the card's present one, or the fault
  // says never.
  if (!ParseIPv4(c.config[3], to) || ToHostOrder(to) == c.ip || c.faults.moveAfterMs < 0) return;
  const std::uint32_t now = ToHostOrder(to);
  if (c.faults.moveAfterMs == 0) {
    c.ip = now;
    return;
  }
  // The silence ends at the loop time the new address is due. With moveAfterMs 500, a write at
  // 1000 leaves the card unanswering until 1500.
  c.silentUntil = loop.NowMs() + c.faults.moveAfterMs;
  After(c.faults.moveAfterMs, [&c, now] { c.ip = now; });
}

void FleetFakeLan::Reply(FakeCard& card, const std::string& text) {
  const std::string encoded = Radix64Encode(std::string(kReplyTag) + "\t" + text);
  // The address is taken now, not when the reply leaves. After a move at once the reply comes from
  // the new address; with a delayed move it still comes from the old one, even during the silence,
  // which stops only new requests.
  After(card.faults.replyMs, [this, encoded, ip = card.ip] { endpoint.Receive(encoded.data(), encoded.size(), ip); });
}

void FleetFakeLan::Answer(FakeCard& c, const FakeRequest& r) {
  const CardFaults& f = c.faults;
  if (f.silent || c.gone || loop.NowMs() < c.silentUntil) return;
  if (std::find(f.deaf.begin(), f.deaf.end(), r.command) != f.deaf.end()) return;
  const std::vector<std::string>& x = r.fields;
  // Discover comes before the "Error" fault and the account check, so it is answered without a
  // login and even by a card that refuses everything else.
  if (r.command == "Discover") {
    std::string reply = "Discover\t" + Text(c.ip) + "\t" + c.mac + "\t" + c.version + "\t";
    if (!f.unreadable) reply += c.model + "\t" + c.host + "\t";
    return Reply(c, reply);
  }
  if (!f.error.empty()) return Reply(c, "Error\t" + f.error + "\t");
  // The account and password: after the four row values' address and MAC,
  // first in the Upgrade command.
  const std::size_t at = r.command == "Upgrade" ? 0 : 2;
  // The length is tested first so that the indexing stays in range: two fields for Upgrade, four
  // for the others.
  if (x.size() < at + 2 || x[at] != c.account || x[at + 1] != c.password) return Reply(c, "Error\t2\t");
  if (r.command == "Configure") {
    std::string reply = "Configure\t";
    const std::size_t n = f.unreadable ? 10 : c.config.size();
    for (std::size_t i = 0; i < n; ++i) reply += c.config[i] + "\t";
    return Reply(c, reply);
  }
  if (r.command == "SetConfigure") {
    // Values start after address, MAC, account and password, so x[4] goes to config[0] and x[7] to
    // the address in config[3]. A shorter write leaves the remaining fields as they were; extra
    // ones are dropped.
    if (!f.ignoresWrites)
      for (std::size_t i = 4; i < x.size() && i - 4 < c.config.size(); ++i) c.config[i - 4] = x[i];
    // A new address taken at once: the reply comes from there.
    if (!f.ignoresWrites) Move(c);
    return Reply(c, "SetConfigure\tOK\t");
  }
  if (r.command == "SNMPv3") {
    std::string reply = "SNMPv3\t" + c.engineId + "\t";
    if (!f.unreadable) {
      int low = 0, high = 0;
      // Four levels share a number, two bits each, the lowest index in the lowest bits: levels 1,
      // 2, 0, 0 give 1 + (2 << 2) = 9.
      for (int k = 0; k < 4; ++k) low |= (c.levels[std::size_t(k)] & 3) << (2 * k);
      for (int k = 4; k < 8; ++k) high |= (c.levels[std::size_t(k)] & 3) << (2 * (k - 4));
      reply += std::to_string(low) + "\t" + std::to_string(high) + "\t";
      for (const std::string& u : c.users) reply += u + "\t";
      reply += c.context + "\t";
    }
    return Reply(c, reply);
  }
  if (r.command == "SetSNMPv3") {
    // The row values, then index, name and level (and the user form's keys).
    if (x.size() < 7) return Reply(c, "Error\t1\t");
    const int index = std::stoi(x[4]);
    if (!f.ignoresWrites) {
      // Index 8 addresses the context, 0 to 7 the users. Another number changes nothing but still
      // gets "OK", and the keys are not kept.
      if (index == 8) {
        c.context = x[5];
      } else if (index >= 0 && index < 8) {
        c.users[std::size_t(index)] = x[5];
        c.levels[std::size_t(index)] = std::stoi(x[6]);
      }
    }
    return Reply(c, "SetSNMPv3\tOK\t");
  }
  if (r.command == "Upgrade") {
    Reply(c, "Upgrade\tOK\t");
    // By default "OK" arrives after 20 ms and the fetch starts at 100; a replyMs above
    // fetchStartMs turns that order round.
    if (!f.neverFetches && x.size() >= 3) After(c.fetchStartMs, [this, &c, name = x[2]] { Fetch(c, name); });
  }
}

bool FleetFakeLan::Effect(const TftpEffect& e) { return traffic.OnTftpEffect(e); }

void FleetFakeLan::Fetch(FakeCard& c, const std::string& told) {
  if (!c.faults.fetchName.empty()) {
    Effect(TftpEffect::Of(TftpEffect::NameRefused, c.ip, c.faults.fetchName));
    return;
  }
  // A server that runs no transfer for the card refuses it: the fetch ends.
  if (!Effect(TftpEffect::Of(TftpEffect::Accepted, c.ip, told))) return;
  After(c.blockMs, [this, &c] { Acknowledge(c, 1); });
}

// Each call is one acknowledged block and schedules the next. With 4 blocks of 100 ms, blocks 1 to
// 3 report progress 2, 3 and 4, and block 4 completes the fetch 400 ms after it was accepted. With
// stallAfter 2, blocks 1 and 2 pass and the third call falls silent. Progress that is not taken
// ends the fetch.
void FleetFakeLan::Acknowledge(FakeCard& c, int block) {
  if (c.faults.stallAfter && block > *c.faults.stallAfter) {
    // Silent from here on: the server resends, then gives up.
    After(c.giveUpMs, [this, &c] { Effect(TftpEffect::AbandonedOf(c.ip, TftpAbandon::ClientSilent)); });
    return;
  }
  if (block < c.blocks) {
    // The server tells of the block it sends next.
    if (Effect(TftpEffect::ProgressOf(c.ip, block + 1)))
      After(c.blockMs, [this, &c, block] { Acknowledge(c, block + 1); });
    return;
  }
  if (c.faults.loseFinalAck) {
    // The card has the whole file; the server resends the final block
    // unanswered, then gives up.
    After(c.giveUpMs, [this, &c] { Effect(TftpEffect::AbandonedOf(c.ip, TftpAbandon::FinalUnacknowledged)); });
  } else if (!Effect(TftpEffect::Of(TftpEffect::Completed, c.ip))) {
    return;
  }
  // Reached also when the final acknowledgement is lost: the card restarts although the server
  // later reports the transfer abandoned.
  c.fetched = true;
  c.fetchedAt = loop.NowMs();
  c.silentUntil = loop.NowMs() + c.restartMs;
  if (c.faults.goneAfterFetch) c.gone = true;
  if (c.faults.goneLaterMs >= 0) After(c.faults.goneLaterMs, [&c] { c.gone = true; });
  // Set at once, but not seen before the restart is over, since Answer stays silent until then.
  // With the defaults, an Upgrade at 0 is fetched by 500 and the new version shows in Discover
  // from 3500.
  if (!c.faults.keepsVersion) c.version = imageVersion;
}

}  // namespace corvane::test
