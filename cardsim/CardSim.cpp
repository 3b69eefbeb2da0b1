// SPDX-License-Identifier: GPL-3.0-or-later
#include "cardsim/CardSim.h"

#include <set>

#include "cardsim/Addressing.h"
#include "cardsim/SimText.h"
#include "wire/Address.h"
#include "wire/Framing.h"
#include "wire/Radix64.h"

namespace corvane::sim {

using nlohmann::json;

namespace {

// Only a text from the description passes through WireText; the fallback is returned as it stands.
// A value that is not a string makes get throw.
std::string Text(const nlohmann::json& j, const char* key, const std::string& fallback) {
  return j.contains(key) ? WireText(j[key].get<std::string>()) : fallback;
}

// On failure ip keeps its old value, and an empty text counts as a failure, which is how a missing
// key is caught.
bool ParseIp(const std::string& text, std::uint32_t& ip) {
  IPv4Bytes b{};
  if (text.empty() || !ParseIPv4(text, b)) return false;
  ip = ToHostOrder(b);
  return true;
}

std::string Encode(const std::string& text) {
  return Radix64Encode(text);
}

// A made-up MAC address that names the card's IPv4 address.
std::string DefaultMac(std::uint32_t ip) {
  char mac[32];
  std::snprintf(mac, sizeof mac, "00:19:%02X:%02X:%02X:%02X", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
  return mac;
}

// Each key that is absent keeps the value the record already has, so a description names only the
// faults it wants.
void ReadFaults(const json& j, CardFaults& f) {
  f.silent = j.value("silent", f.silent);
  f.noHostField = j.value("noHostField", f.noHostField);
  f.dropEvery = j.value("dropEvery", f.dropEvery);
  f.delayMs = j.value("delayMs", f.delayMs);
  // The error code is an optional rather than a text with a default, so that an empty code can
  // still be told from no error at all.
  if (j.contains("error")) f.error = j["error"].get<std::string>();
  f.malformed = j.value("malformed", f.malformed);
  f.neverFetch = j.value("neverFetch", f.neverFetch);
  f.dropFirstCommand = j.value("dropFirstCommand", f.dropFirstCommand);
  f.loseOk = j.value("loseOk", f.loseOk);
  f.ignoreWrites = j.value("ignoreWrites", f.ignoreWrites);
  f.fetchName = j.value("fetchName", f.fetchName);
  if (j.contains("tftp")) {
    const json& t = j["tftp"];
    f.tftp.dropEveryNthData = t.value("dropEveryNthData", f.tftp.dropEveryNthData);
    f.tftp.stopAckAfter = t.value("stopAckAfter", f.tftp.stopAckAfter);
    f.tftp.duplicateAcks = t.value("duplicateAcks", f.tftp.duplicateAcks);
    f.tftp.repeatRrqAfter = t.value("repeatRrqAfter", f.tftp.repeatRrqAfter);
    f.tftp.loseLastAck = t.value("loseLastAck", f.tftp.loseLastAck);
  }
}

// Returns an error text, or an empty one on success, as do ReadCard and Load.
std::string ReadAfterFetch(const json& j, AfterFetch& a) {
  const std::string version = j.value("version", std::string("keep"));
  if (version != "image" && version != "keep") return "afterFetch: \"version\" is \"image\" or \"keep\"";
  a.takeVersion = version == "image";
  a.rebootMs = j.value("rebootMs", a.rebootMs);
  a.gone = j.value("gone", a.gone);
  if (a.rebootMs < 0) return "afterFetch: \"rebootMs\" is negative";
  return {};
}

// Absent keys keep what the card already holds, so a caller's defaults must be set before this
// call to be overridden by the description.
std::string ReadCard(const json& j, Card& c) {
  c.prefix = j.value("prefix", c.prefix);
  c.mac = Text(j, "mac", c.mac);
  c.version = Text(j, "version", c.version);
  c.model = Text(j, "model", c.model);
  c.host = Text(j, "host", c.host);
  c.account = Text(j, "account", c.account);
  c.password = Text(j, "password", c.password);
  if (j.contains("faults")) ReadFaults(j["faults"], c.faults);
  if (j.contains("afterFetch"))
    if (auto e = ReadAfterFetch(j["afterFetch"], c.afterFetch); !e.empty()) return e;
  // ReadCardConfig shifts by 32 less the prefix, so a prefix outside 0 to 32 has to be refused
  // before it runs.
  if (c.prefix < 0 || c.prefix > 32) return "prefix out of range";
  return {};
}

}  // namespace

Simulator::Simulator(IEventLoop& loop, std::FILE* log) : loop_(loop), log_(log) {}

// Reads the single cards first, then the generated ranges, and stops at the first error; cards
// added before that error stay in the list.
std::string Simulator::Load(const json& d) {
  // Cards may share an address, each with its own MAC.
  auto add = [this](std::unique_ptr<Card> c) -> std::string {
    // Address and MAC together identify a card. HandleConfigCommand applies the same check before
    // a card moves to a new address.
    if (HoldsPair(c->ip, c->mac))
      return "two cards share " + IPv4ToText(c->ip) + " and the MAC " + c->mac + "; give each its own \"mac\"";
    cards_.push_back(std::move(c));
    return {};
  };
  if (d.contains("cards")) {
    for (const json& j : d["cards"]) {
      auto c = std::make_unique<Card>();
      if (!ParseIp(j.value("ip", ""), c->ip)) return "a card needs \"ip\"";
      c->mac = DefaultMac(c->ip);
      c->version = "1.0";
      c->model = "QUIVA NMC";
      c->host = "card-" + IPv4ToText(c->ip);
      // ReadCard has to come before ReadCardConfig, which builds its field table from the card's
      // host name, address and prefix.
      if (auto e = ReadCard(j, *c); !e.empty()) return e;
      if (auto e = ReadCardSnmp(j, *c); !e.empty()) return e;
      if (auto e = ReadCardConfig(j, *c); !e.empty()) return e;
      if (auto e = add(std::move(c)); !e.empty()) return e;
    }
  }
  if (d.contains("generate")) {
    for (const json& g : d["generate"]) {
      std::uint32_t first = 0;
      if (!ParseIp(g.value("first", ""), first)) return "generate needs \"first\"";
      const int count = g.value("count", 1);
      if (count < 1 || count > 65536) return "generate: count out of range";
      for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<Card>();
        c->ip = first + std::uint32_t(i);
        if (auto e = ReadCard(g, *c); !e.empty()) return e;
        // A MAC given for the range is shared by all its cards, which their addresses then keep
        // apart; otherwise each gets one made from its address.
        c->mac = Text(g, "mac", DefaultMac(c->ip));
        if (c->version.empty()) c->version = "1.0";
        if (c->model.empty()) c->model = "QUIVA NMC";
        // This replaces any host name ReadCard took from the entry. Numbering starts at 1 in each
        // range: card-1, card-2 and so on.
        c->host = Text(g, "hostPrefix", "card-") + std::to_string(i + 1);
        if (auto e = ReadCardSnmp(g, *c); !e.empty()) return e;
        if (auto e = ReadCardConfig(g, *c); !e.empty()) return e;
        if (auto e = add(std::move(c)); !e.empty()) return e;
      }
    }
  }
  if (cards_.empty()) return "the description holds no card";
  return {};
}

bool Simulator::Open(std::uint16_t port, std::uint32_t bindIp, std::uint16_t tftpPort) {
  tftpPort_ = tftpPort;
  if (!socket_.Open(port, bindIp)) return false;
  // The destination address arrives as localIp with each datagram. Handle needs it to tell a
  // request sent to one card from a broadcast.
  socket_.SetReceiveDestination(true);
  socket_.SetBroadcast(true);
  // 8 << 20 is 8 MiB in each direction, room for the burst when a broadcast makes thousands of
  // cards reply at once.
  socket_.SetBufferSizes(8 << 20, 8 << 20);
  watch_ = loop_.Watch(socket_.Fd(), true, false, [this](bool r, bool) {
    if (r) OnReadable();
  });
  return true;
}

void Simulator::Log(json entry) {
  // Without a log file every entry is dropped here, so callers need no check of their own.
  if (!log_) return;
  entry["t"] = loop_.NowMs();
  const std::string line = entry.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), log_);
  // Flushing after each line lets a test read an entry while the simulator still runs.
  std::fflush(log_);
}

void Simulator::LogSummary() {
  Log({{"event", "summary"}, {"requests", requests_}, {"replies", repliesSent_}});
}

void Simulator::OnReadable() {
  char buf[2048];
  for (;;) {
    const RecvResult r = socket_.Receive(buf, sizeof buf);
    // A negative length ends the loop: each wake-up drains the socket instead of taking one
    // datagram.
    if (r.length < 0) return;
    // Four encoded characters carry three bytes, so 2048 characters need room for 1536.
    std::string text(std::size_t(r.length) / 4 * 3, '\0');
    const std::size_t n =
        Radix64Decode(buf, std::size_t(r.length), reinterpret_cast<std::uint8_t*>(text.data()));
    text.resize(n);
    // A request ends with a tab; the zero fill of the last group follows it.
    // (Not the first zero byte: SetSNMPv3's keys may hold zeros.)
    if (auto tab = text.rfind('\t'); tab != std::string::npos) text.resize(tab + 1);
    else if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    // Counted before the text is checked, so malformed requests are part of the summary too.
    ++requests_;
    Handle(text, r.ip, r.port, r.localIp);
  }
}

// Splits and logs the request once, then offers it to every card in turn. For each card the order
// matters: delivery, silence, the dropped command, Discover, the forced error, the account, and
// last the command handlers.
void Simulator::Handle(const std::string& text, std::uint32_t fromIp, std::uint16_t fromPort, std::uint32_t toIp) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  // A field counts only when a tab closes it: "A\tB\tC" gives A and B, and C is left out.
  for (std::size_t tab; (tab = text.find('\t', at)) != std::string::npos; at = tab + 1)
    parts.push_back(text.substr(at, tab - at));
  json entry{{"event", "request"},
             {"from", IPv4ToText(fromIp) + ":" + std::to_string(fromPort)},
             {"to", IPv4ToText(toIp)}};
  if (parts.size() < 2 || parts[0] != kRequestTag) {
    entry["malformed"] = true;
    Log(entry);
    return;
  }
  const std::string& command = parts[1];
  std::vector<std::string> fields(parts.begin() + 2, parts.end());
  entry["command"] = command;
  // Accounts are checked; a password is never written to the log.
  int accountAt = -1;
  // The account's index among the fields, with the password right after it. Upgrade starts with
  // the account; the other commands put address and MAC before it; Discover carries none and keeps
  // -1.
  if (command == "Upgrade") accountAt = 0;
  else if (command != "Discover") accountAt = 2;
  json shown = json::array();
  for (std::size_t i = 0; i < fields.size(); ++i)
    shown.push_back(int(i) == accountAt + 1 ? std::string("(password)") : LogText(fields[i]));
  entry["fields"] = shown;
  if (auto snmp = SnmpRequestFields(command, text)) entry["fields"] = *snmp;
  Log(entry);

  // A datagram to an address reaches the first card described there, as the
  // PC's address resolution settles on one card.
  std::set<std::uint32_t> resolved;
  for (auto& owned : cards_) {
    Card& card = *owned;
    const Delivery delivery = DeliveryTo(toIp, card.ip, card.prefix);
    if (delivery == Delivery::NotForIt) continue;
    // The address is marked as taken before the silence check below. A silent card described first
    // therefore still swallows the datagram, and a second card of that address does not step in.
    if (delivery == Delivery::ToItsAddress && !resolved.insert(card.ip).second) continue;
    if (delivery == Delivery::Broadcast && !TakesBroadcast(command, fields, card.ip, card.mac)) continue;
    // A restarting card misses requests rather than queueing them; it answers again once the clock
    // reaches silentUntilMs.
    if (card.faults.silent || loop_.NowMs() < card.silentUntilMs) continue;
    const std::string me = IPv4ToText(card.ip);
    if (command == "Upgrade" && card.faults.dropFirstCommand && !card.commandDropped) {
      card.commandDropped = true;  // as if lost on the way: no answer, no fetch
      Log({{"event", "commandDropped"}, {"card", me}});
      continue;
    }
    // Discover is answered before the error and account checks, so a card set to fail every other
    // command can still be found.
    if (command == "Discover") {
      std::string reply = std::string(kReplyTag) + "\tDiscover\t" + me + "\t" + card.mac + "\t" + card.version + "\t";
      if (card.faults.malformed) {
        Reply(card, reply, fromIp, fromPort);  // ends before the model
        continue;
      }
      reply += card.model + "\t";
      if (!card.faults.noHostField) reply += card.host + "\t";
      Reply(card, reply, fromIp, fromPort);
      continue;
    }
    if (card.faults.error) {
      Reply(card, std::string(kReplyTag) + "\tError\t" + *card.faults.error + "\t", fromIp, fromPort);
      continue;
    }
    // Both account and password must be present before they are read: Upgrade needs at least two
    // fields, Configure at least four. Fewer are answered with error 1, a wrong account with error
    // 2.
    if (accountAt < 0 || int(fields.size()) <= accountAt + 1) {
      Reply(card, std::string(kReplyTag) + "\tError\t1\t", fromIp, fromPort);
      continue;
    }
    // Account and password must match exactly, letter case included.
    const bool accountOk = fields[std::size_t(accountAt)] == card.account && fields[std::size_t(accountAt) + 1] == card.password;
    Log({{"event", "account"}, {"card", me}, {"command", command}, {"ok", accountOk}});
    if (!accountOk) {
      Reply(card, std::string(kReplyTag) + "\tError\t2\t", fromIp, fromPort);
      continue;
    }
    // Each handler returns true once the command was its own, even if it sent no reply, and the
    // next one is then not tried.
    if (HandleSnmpCommand(card, command, text, fromIp, fromPort)) continue;
    if (HandleConfigCommand(card, command, fields, fromIp, fromPort)) continue;
    HandleTransferCommand(card, command, fields, fromIp, fromPort);
  }
}

void Simulator::Reply(Card& card, const std::string& text, std::uint32_t ip, std::uint16_t port) {
  // Dropped replies count as well, which keeps the rhythm: with dropEvery 3, replies 3, 6 and 9
  // are lost, and with 1 all of them.
  ++card.replies;
  if (card.faults.dropEvery > 0 && card.replies % card.faults.dropEvery == 0) {
    Log({{"event", "dropped"}, {"card", IPv4ToText(card.ip)}});
    return;
  }
  const std::string enc = Encode(text);
  // The address is copied now, so a delayed reply leaves from the one the card had when it
  // answered, even if the card moves meanwhile.
  const std::uint32_t from = card.ip;
  if (card.faults.delayMs > 0) {
    // The callback needs its own timer's handle, which is known only after StartTimer returns. The
    // shared pointer lets it read the value filled in afterwards.
    auto handle = std::make_shared<IEventLoop::Handle>(0);
    *handle = loop_.StartTimer(card.faults.delayMs, [this, handle, enc, from, ip, port] {
      // Stopping the timer on its first run makes sure the reply goes out once.
      loop_.StopTimer(*handle);
      if (socket_.SendFrom(enc.data(), enc.size(), from, ip, port).sent > 0) ++repliesSent_;
    });
    return;
  }
  if (socket_.SendFrom(enc.data(), enc.size(), from, ip, port).sent > 0) ++repliesSent_;
}

// Does nothing when no card is loaded. No checksum is known here, hence false and 0.
void Simulator::FetchNow(std::uint32_t serverIp, std::uint16_t serverPort, const std::string& name) {
  if (!cards_.empty()) StartFetch(*cards_.front(), serverIp, serverPort, name, false, 0);
}

bool Simulator::HoldsPair(std::uint32_t ip, const std::string& mac) const {
  for (const auto& c : cards_)
    if (c->ip == ip && c->mac == mac) return true;
  return false;
}

bool Simulator::Fetching() const {
  for (const auto& c : cards_)
    if (c->fetch) return true;
  // An ended fetch must still count, or a caller that stops when this turns false would leave a
  // repeated final block unacknowledged.
  for (const auto& d : dallying_)
    if (!d->Over()) return true;  // still acknowledging a final block that comes again
  return false;
}

}  // namespace corvane::sim
