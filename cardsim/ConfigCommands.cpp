// SPDX-License-Identifier: GPL-3.0-or-later
// Configure, SetConfigure and Reset as a card answers them.
#include "cardsim/ConfigCommands.h"

#include "cardsim/CardSim.h"
#include "cardsim/SimText.h"
#include "wire/Address.h"
#include "wire/DeviceConfig.h"
#include "wire/Framing.h"

namespace corvane::sim {

using nlohmann::json;

namespace {

// The table's wire positions count from 1, array indices from 0. The -1 for an unknown name is
// what lets ReadCardConfig report it.
int FieldIndex(const std::string& name) {
  const ConfigField* field = FindConfigField(name);
  return field ? field->wire - 1 : -1;
}

// Entry i of kConfigFields names value i, so the table has to stay in wire order. The count must
// not exceed kConfigFieldCount.
json Named(const std::array<std::string, kConfigFieldCount>& wire, int count) {
  json fields = json::object();
  for (int i = 0; i < count; ++i) fields[kConfigFields[std::size_t(i)].name] = LogText(wire[std::size_t(i)]);
  return fields;
}


}  // namespace

std::string ReadCardConfig(const json& j, Card& c) {
  CardConfig& cfg = c.config;
  // Prefix 0 is handled apart because a shift by 32 is undefined; prefix 24 gives 255.255.255.0.
  const std::uint32_t mask = c.prefix == 0 ? 0 : ~0u << (32 - c.prefix);
  // The positions are the protocol's. Index 1 is the host name and index 3 the address, and
  // HandleConfigCommand reads both by number.
  cfg.wire = {"",    c.host,         "",    IPv4ToText(c.ip), IPv4ToText(mask), "0.0.0.0", "0.0.0.0",
              "0",   "1",            "0",   "80",             "23",             "0",       "13",
              "pool.ntp.org", "",    "24",  "1",              "1",              "0",       "0",
              "0",   "0",            "::",  "0",              "::",             "::",      "1"};
  if (j.contains("config")) {
    for (const auto& [key, value] : j["config"].items()) {
      if (key == "fields") {
        cfg.fields = value.get<int>();
        // The same three lengths SetConfigure accepts below. The number sets how many fields a
        // Configure reply carries.
        if (cfg.fields != 22 && cfg.fields != 23 && cfg.fields != 28) return "config: fields is 22, 23 or 28";
      } else if (key == "answer") {
        // Null means that SetConfigure is never answered, while an empty text still gets a reply
        // with an empty result.
        cfg.answer = value.is_null() ? std::nullopt : std::optional(WireText(value.get<std::string>()));
      } else if (key == "answerFromNewAddress") {
        cfg.answerFromNewAddress = value.get<bool>();
      } else if (const int i = FieldIndex(key); i >= 0) {
        // A number is the record's value (the year in full); a text goes on the wire as it is.
        if (value.is_number_integer()) {
          const long long v = value.get<long long>();
          // The wire carries years as an offset from 2000: 2013 in the description becomes "13".
          cfg.wire[std::size_t(i)] = std::to_string(kConfigFields[std::size_t(i)].kind == FieldKind::Year ? v - 2000 : v);
        } else {
          cfg.wire[std::size_t(i)] = WireText(value.get<std::string>());
        }
      } else {
        return "config: unknown field \"" + key + "\"";
      }
    }
  }
  // Taken after the overrides, so Reset returns to the card as described and not to the built-in
  // defaults.
  cfg.factory = cfg.wire;
  return {};
}

// True means the command belongs here, whether or not a reply was sent; false lets Handle go on to
// the transfer commands.
bool Simulator::HandleConfigCommand(Card& card, const std::string& command, const std::vector<std::string>& fields,
                                    std::uint32_t ip, std::uint16_t port) {
  if (command != "Configure" && command != "SetConfigure" && command != "Reset") return false;
  // The request names the card it is for, also when sent to its address.
  IPv4Bytes named{};
  // A request for another address is dropped without a reply, but still counts as dealt with.
  if (fields.empty() || !ParseIPv4(fields[0], named) || ToHostOrder(named) != card.ip) return true;
  CardConfig& cfg = card.config;
  const std::string me = IPv4ToText(card.ip);
  if (command == "Configure") {
    // A malformed card ends its reply before a required field.
    const int count = card.faults.malformed ? 10 : cfg.fields;
    std::string reply = std::string(kReplyTag) + "\tConfigure\t";
    for (int i = 0; i < count; ++i) reply += cfg.wire[std::size_t(i)] + "\t";
    Log({{"event", "configureReply"}, {"card", me}, {"count", count}, {"fields", Named(cfg.wire, count)}});
    Reply(card, reply, ip, port);
    return true;
  }
  if (command == "SetConfigure") {
    // Address, MAC, account and password come before the settings, so 26 fields carry 22 settings,
    // 27 carry 23 and 32 carry 28.
    const int count = int(fields.size()) - 4;
    // Starting from the current values lets a shorter form leave the rest alone: 22 settings
    // replace indices 0 to 21 and keep 22 to 27.
    std::array<std::string, kConfigFieldCount> wire = cfg.wire;
    for (int i = 0; i < count && i < kConfigFieldCount; ++i) wire[std::size_t(i)] = fields[std::size_t(i) + 4];
    const bool accepted = count == 22 || count == 23 || count == 28;
    // Logged before the outcome is acted on, so refused and ignored writes can be seen in the log
    // too.
    Log({{"event", "setConfigure"}, {"card", me}, {"count", count}, {"accepted", accepted},
         {"ignored", accepted && card.faults.ignoreWrites},
         {"fields", Named(wire, std::min(std::max(count, 0), kConfigFieldCount))}});
    if (!accepted) {
      Reply(card, std::string(kReplyTag) + "\tError\t1\t", ip, port);
      return true;
    }
    if (card.faults.ignoreWrites) {
      // "OK", and nothing changed: the fault a read-back must catch.
      if (cfg.answer) Reply(card, std::string(kReplyTag) + "\tSetConfigure\t" + *cfg.answer + "\t", ip, port);
      return true;
    }
    cfg.wire = wire;
    // Discover replies take the host name from the card, not from this table, so both have to
    // change together.
    card.host = cfg.wire[1];
    // A new address is taken at once: the reply already comes from it, and
    // from then on the card answers only there.
    IPv4Bytes to{};
    // An address that does not parse leaves the card where it is.
    const std::uint32_t now = ParseIPv4(cfg.wire[3], to) ? ToHostOrder(to) : card.ip;
    if (cfg.answerFromNewAddress && now != card.ip && now != 0 && now != 0xFFFFFFFFu && !HoldsPair(now, card.mac)) {
      card.ip = now;
      Log({{"event", "moved"}, {"card", me}, {"to", IPv4ToText(now)}});
    }
    // Reply sends from card.ip, so this has to come after the move for the answer to leave from
    // the new address.
    if (cfg.answer) Reply(card, std::string(kReplyTag) + "\tSetConfigure\t" + *cfg.answer + "\t", ip, port);
    return true;
  }
  if (command == "Reset") {
    Log({{"event", "reset"}, {"card", me}});
    // Reset gets no reply; the restored values show in the next Configure, and the host name in
    // the next Discover.
    cfg.wire = cfg.factory;
    card.host = cfg.wire[1];
    return true;
  }
  return false;
}

}  // namespace corvane::sim
