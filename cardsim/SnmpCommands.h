// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A simulated card's SNMPv3 user table: what it answers to SNMPv3, what
// SetSNMPv3 (both forms) and ResetSNMPv3 do to it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace corvane::sim {

struct Card;

struct CardUsm {
  std::string engineId;
  std::array<std::string, 8> users;
  std::array<int, 8> levels{};         // 0 to 3 each
  std::optional<std::string> context;  // nothing: the reply has no context field
};

struct CardSnmp {
  CardUsm table;
  CardUsm factory;                            // what ResetSNMPv3 brings back
  std::optional<std::string> answer = "OK";  // to SetSNMPv3; nothing: no answer
};

// SetSNMPv3 after the command word, read by position: the four row values,
// the user index, a name, a number, and for the user form (index 0 to 7)
// exactly 34 bytes: a 16-byte key, a tab, a 16-byte key, a tab.
struct SetUsmRequest {
  std::array<std::string, 4> row;
  int index = 0;
  std::string name;  // the user's, or the context name
  int level = 0;     // the context form's third field, 0
  std::array<std::uint8_t, 16> authKey{}, privKey{};
  bool userForm() const { return index != 8; }
};
// The request's text from "Corvane" on; an error text, or empty when read.
std::string ParseSetUsm(const std::string& text, SetUsmRequest& out);

// Reads the card's "snmp" object; returns an error text or empty.
std::string ReadCardSnmp(const nlohmann::json& card, Card& c);

// SetSNMPv3's fields as the log shows them (the password hidden, the keys
// in hex); nothing for other requests or a form that does not read.
std::optional<nlohmann::json> SnmpRequestFields(const std::string& command, const std::string& text);

}  // namespace corvane::sim
