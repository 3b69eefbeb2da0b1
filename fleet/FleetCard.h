// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A card of a fleet as it was named: by an argument (ACCOUNT@ADDRESS or
// ACCOUNT@MAC), a device file's line, a plan's row, or an earlier run's
// report.
#include <functional>
#include <optional>
#include <string>

#include "wire/Address.h"
#include "wire/Framing.h"

namespace corvane {

struct FleetCard {
  IPv4Bytes address{};
  std::string account;        // wire bytes; empty: the batch account fills it
  std::string hostName, mac;  // wire bytes; the MAC goes into requests as a discovered row's does
  // The device file and line that named the card; none for an argument.
  std::string file = {};
  int line = 0;
  // Cards that answered from its address besides it, as a Discover round
  // found them (a card named by its MAC, once found).
  int sharers = 0;
  // The address as a hand-added row holds it: "%03d.%03d.%03d.%03d".
  std::string RowText() const { return FormatIPv4Padded(address); }
  // Named by its MAC alone: its address (0.0.0.0 until then) is found by a
  // Discover round.
  bool NamedByMac() const { return address == IPv4Bytes{} && !mac.empty(); }
  // As the user is told of it: its MAC when it was named by it, else its address.
  std::string Name() const { return NamedByMac() ? mac : FormatIPv4(address); }
};

// A card's own password where the front end keeps one for it (the window,
// one a row); nothing: the job's one password. A job's secrets come so,
// through the front end, never from a file or the environment.
using OwnPassword = std::function<std::optional<std::string>(const FleetCard& card)>;
// The password the card is asked with.
std::string PasswordOf(const FleetCard& card, const std::string& password, const OwnPassword& own);

// What a request for the card carries: its address as a hand-added row
// shows it, its MAC when a device file gave one, its account and password,
// as the Add button's row would give them. Nothing, with the reason, for a
// password longer than a row keeps.
std::optional<CardAccess> AccessOf(const FleetCard& card, const std::string& password, std::string& error);

}  // namespace corvane
