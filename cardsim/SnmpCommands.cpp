// SPDX-License-Identifier: GPL-3.0-or-later
// SNMPv3, SetSNMPv3 and ResetSNMPv3 as a card answers them.
#include "cardsim/SnmpCommands.h"

#include <cstdio>

#include "cardsim/CardSim.h"
#include "cardsim/SimText.h"
#include "wire/Address.h"
#include "wire/Framing.h"

namespace corvane::sim {

using nlohmann::json;

namespace {

// Holds a card's SNMPv3 user table and answers the commands that read, change and restore it.
// ReadCardSnmp fills the table from the description and keeps a copy as the factory state.
// ParseSetUsm turns a SetSNMPv3 text into a request, for the log's view of the fields as well as
// for the command handler. HandleSnmpCommand picks the action by command word and touches the
// table only once the whole request has been read without error.
std::string Hex(const std::array<std::uint8_t, 16>& key) {
  static const char* k = "0123456789abcdef";
  std::string s;
  for (auto b : key) s += k[b >> 4], s += k[b & 15];
  return s;
}

// A decimal number of one to three digits, as the card reads its fields.
bool SmallNumber(const std::string& text, int& value) {
  // Three digits keep the value at 999 or less, so the sum cannot overflow; leading zeros are fine
  // ("007" is 7).
  if (text.empty() || text.size() > 3) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Each level takes two bits, the first user lowest: users 0 to 3 go in the first number, 4 to 7 in
// the second. Levels 1, 2, 0, 3 give 1 + 8 + 0 + 192 = 201.
std::string ReplyText(const CardUsm& t) {
  int low = 0, high = 0;
  for (int k = 0; k < 4; ++k) low |= (t.levels[std::size_t(k)] & 3) << (2 * k);
  for (int k = 4; k < 8; ++k) high |= (t.levels[std::size_t(k)] & 3) << (2 * (k - 4));
  std::string r = std::string(kReplyTag) + "\tSNMPv3\t" + t.engineId + "\t" + std::to_string(low) + "\t" +
                  std::to_string(high) + "\t";
  // An unused entry still sends its empty field, since a name's position is its user index.
  for (const auto& name : t.users) r += name + "\t";
  if (t.context) r += *t.context + "\t";
  return r;
}

// Leading zeros are kept: 0x0A000001 becomes "0A000001".
std::string DefaultEngineId(std::uint32_t ip) {
  char id[16];
  std::snprintf(id, sizeof id, "%08X", ip);
  return id;
}

}  // namespace

// Fills out field by field, so after an error it is partly written and must not be used.
std::string ParseSetUsm(const std::string& text, SetUsmRequest& out) {
  std::size_t at = 0;
  // Takes the text up to the next tab. Two tabs in a row give an empty field; text without a
  // closing tab is no field.
  auto next = [&](std::string& field) {
    const auto tab = text.find('\t', at);
    if (tab == std::string::npos) return false;
    field = text.substr(at, tab - at);
    at = tab + 1;
    return true;
  };
  std::string tag, command, index, level;
  if (!next(tag) || !next(command) || command != "SetSNMPv3") return "not SetSNMPv3";
  for (auto& value : out.row)
    if (!next(value)) return "the row values end early";
  if (!next(index) || !next(out.name) || !next(level)) return "the form ends before its third field";
  // Index 8 marks the context form; 0 to 7 are the table's entries.
  if (!SmallNumber(index, out.index) || out.index > 8) return "user index " + index + " is not 0 to 8";
  if (!SmallNumber(level, out.level)) return "level " + level + " is not a number";
  const std::string rest = text.substr(at);
  if (!out.userForm()) {
    if (!rest.empty()) return "the context form goes on after its third field";
    return {};
  }
  if (out.level > 2) return "level " + level + " is not 0 to 2";
  // The keys are raw bytes and may contain a tab, so they are found by count (16 + 1 + 16 + 1 =
  // 34), not by splitting. The size is tested first, which keeps both subscripts in range.
  if (rest.size() != 34 || rest[16] != '\t' || rest[33] != '\t')
    return "the user form's keys are " + std::to_string(rest.size()) + " bytes, not 16, tab, 16, tab";
  for (std::size_t i = 0; i < 16; ++i) {
    out.authKey[i] = std::uint8_t(rest[i]);
    out.privKey[i] = std::uint8_t(rest[17 + i]);
  }
  return {};
}

// Needs c.ip set already, for the default engine identifier. A JSON value of the wrong type throws
// instead of returning a text.
std::string ReadCardSnmp(const json& j, Card& c) {
  CardUsm& t = c.snmp.table;
  t.engineId = DefaultEngineId(c.ip);
  t.context = "public";
  if (j.contains("snmp")) {
    const json& s = j["snmp"];
    if (s.contains("engineId")) t.engineId = WireText(s["engineId"].get<std::string>());
    if (s.contains("users")) {
      // Checked before the loop, which writes into an array of eight; a shorter list leaves the
      // remaining entries as they were.
      if (s["users"].size() > 8) return "snmp: at most 8 users";
      for (std::size_t k = 0; k < s["users"].size(); ++k) t.users[k] = WireText(s["users"][k].get<std::string>());
    }
    if (s.contains("levels")) {
      if (s["levels"].size() > 8) return "snmp: at most 8 levels";
      for (std::size_t k = 0; k < s["levels"].size(); ++k) {
        t.levels[k] = s["levels"][k].get<int>();
        if (t.levels[k] < 0 || t.levels[k] > 3) return "snmp: a level is 0 to 3";
      }
    }
    // null: no context field in the reply; no answer to SetSNMPv3.
    if (s.contains("context")) {
      t.context.reset();
      if (!s["context"].is_null()) t.context = WireText(s["context"].get<std::string>());
    }
    if (s.contains("answer")) {
      c.snmp.answer.reset();
      if (!s["answer"].is_null()) c.snmp.answer = s["answer"].get<std::string>();
    }
  }
  // A tab ends a field on the wire, so one inside a text would shift every field after it in the
  // reply.
  auto hasTab = [](const std::string& text) { return text.find('\t') != std::string::npos; };
  if (hasTab(t.engineId) || (t.context && hasTab(*t.context))) return "snmp: a text holds a tab";
  for (const auto& name : t.users)
    if (hasTab(name)) return "snmp: a user name holds a tab";
  // Copied last, so that the factory state includes the defaults and all that the description
  // changed.
  c.snmp.factory = t;
  return {};
}

std::optional<json> SnmpRequestFields(const std::string& command, const std::string& text) {
  if (command != "SetSNMPv3") return std::nullopt;
  SetUsmRequest r;
  if (!ParseSetUsm(text, r).empty()) return std::nullopt;
  json fields = json::array();
  // The fourth row value is the password. The context form gives 7 fields in all, the user form 9.
  for (std::size_t i = 0; i < r.row.size(); ++i)
    fields.push_back(i == 3 ? std::string("(password)") : LogText(r.row[i]));
  fields.push_back(std::to_string(r.index));
  fields.push_back(LogText(r.name));
  fields.push_back(std::to_string(r.level));
  if (r.userForm()) {
    fields.push_back(Hex(r.authKey));
    fields.push_back(Hex(r.privKey));
  }
  return fields;
}

// Returns true for its three commands, even when the request is refused or gets no answer, and
// false for others.
bool Simulator::HandleSnmpCommand(Card& card, const std::string& command, const std::string& text,
                                  std::uint32_t ip, std::uint16_t port) {
  const std::string me = IPv4ToText(card.ip);
  if (command == "SNMPv3") {
    // A malformed reply ends after the engine identifier.
    Reply(card,
          card.faults.malformed ? std::string(kReplyTag) + "\tSNMPv3\t" + card.snmp.table.engineId + "\t"
                                : ReplyText(card.snmp.table),
          ip, port);
    return true;
  }
  if (command == "ResetSNMPv3") {
    card.snmp.table = card.snmp.factory;
    Log({{"event", "resetUsm"}, {"card", me}});
    return true;  // no answer
  }
  if (command != "SetSNMPv3") return false;
  SetUsmRequest r;
  if (const std::string error = ParseSetUsm(text, r); !error.empty()) {
    Log({{"event", "setUsm"}, {"card", me}, {"error", error}});
    Reply(card, std::string(kReplyTag) + "\tError\t1\t", ip, port);
    return true;
  }
  CardUsm& t = card.snmp.table;
  if (r.userForm()) {
    // ParseSetUsm has limited the index to 0 to 8 and userForm() excludes 8, so it fits the eight
    // entries.
    t.users[std::size_t(r.index)] = r.name;
    t.levels[std::size_t(r.index)] = r.level;
    Log({{"event", "setUsm"},
         {"card", me},
         {"form", "user"},
         {"index", r.index},
         {"name", LogText(r.name)},
         {"level", r.level},
         {"authKey", Hex(r.authKey)},
         {"privKey", Hex(r.privKey)}});
  } else {
    // A card described without a context gains one here, and its SNMPv3 reply then carries the
    // field.
    t.context = r.name;
    Log({{"event", "setUsm"}, {"card", me}, {"form", "context"}, {"contextName", LogText(r.name)}});
  }
  // By now the change is made and logged, so a card set to give no answer has still applied it.
  if (card.snmp.answer) Reply(card, std::string(kReplyTag) + "\tSetSNMPv3\t" + *card.snmp.answer + "\t", ip, port);
  return true;
}

}  // namespace corvane::sim
