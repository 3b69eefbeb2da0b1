// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A simulated card's system configuration: what it answers to Configure,
// what SetConfigure and Reset do to it.
#include <array>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "wire/DeviceConfig.h"

namespace corvane::sim {

struct Card;

struct CardConfig {
  int fields = 28;  // the Configure reply carries 22, 23 or 28 fields
  std::array<std::string, kConfigFieldCount> wire;     // each field as the card sends it
  std::array<std::string, kConfigFieldCount> factory;  // what Reset brings back
  std::optional<std::string> answer = "OK";        // to SetConfigure; nothing: no answer
  bool answerFromNewAddress = true;                // moves to the address SetConfigure gives at once
};

// Reads the card's "config" object (its host name, address and prefix are
// the defaults of fields 2, 4 and 5); returns an error text or empty.
std::string ReadCardConfig(const nlohmann::json& card, Card& c);

}  // namespace corvane::sim
