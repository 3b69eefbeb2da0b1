// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SNMPv3 tables of many cards at once: snmpv3 get, set-user and
// set-context for a fleet, each card by the core's SNMPv3 operation on one
// runtime, up to --parallel cards at once.
#include <functional>
#include <nlohmann/json.hpp>

#include "cli/Command.h"
#include "cli/Fleet.h"
#include "operations/SnmpOperation.h"

namespace corvane::cli {

// What to do with a card's table as read: the edit to send (Cancel: write
// nothing), and for a write that can be read back, whether the card's table
// as read back shows it.
struct UsmFleetWork {
  std::function<UsmEdit(const UsmTable&)> edit;
  std::function<bool(const UsmTable&)> shows;  // none: keys cannot be read back ("written")
  std::function<std::string(const UsmTable&)> readBack;  // what the card shows instead, for the line
};

// get: one row per card (or JSON: address, status, table).
ExitStatus FleetUsmGet(const FleetRequest& fleet, bool json, Streams io, const std::string& invocation);
// set-user, set-context: per card written | unchanged | verified | written,
// read back differs | no response | refused (Error N) | not reached.
ExitStatus FleetUsmSet(const FleetRequest& fleet, const UsmFleetWork& work, bool json, Streams io,
                       const std::string& invocation);

// A table as "snmpv3 get --json" prints it.
nlohmann::ordered_json UsmTableJson(const UsmTable& table);

}  // namespace corvane::cli
