// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration of many cards at once: config get, check and set for a
// fleet, each card read (and, for set, written and read back) by the core's
// configuration operation on one runtime, up to --parallel cards at once.
#include "cli/Command.h"
#include "cli/ConfigValues.h"
#include "cli/Fleet.h"

namespace corvane::cli {

// get: one row per card (address, status, the fields), or JSON / CSV.
ExitStatus FleetGet(const FleetRequest& fleet, bool json, bool csv, Streams io, const std::string& invocation);
// check: each card's named fields against the wanted values; nothing written.
ExitStatus FleetCheck(const FleetRequest& fleet, const Assignments& values, bool json, Streams io,
                      const std::string& invocation);
// set: each card read, backed up, written only where a named field differs,
// then read back.
ExitStatus FleetSet(const FleetRequest& fleet, const Assignments& values, bool json, Streams io,
                    const std::string& invocation);

// Whether the card as read already holds every named value as the dialog
// would take it (wanted): then nothing needs to be written.
bool HoldsAlready(const Assignments& values, const DeviceConfig& read, const DeviceConfig& wanted);

// The fields that must differ from card to card, refused for several cards;
// the message, or nothing.
std::optional<std::string> PerCardField(const Assignments& values);
// The values judged by the Configuration dialog's checks as far as they do
// not depend on the card (a port, a date, an IPv6 text): the refusal, or nothing.
std::optional<Refusal> CheckValuesAlone(const Assignments& values);

}  // namespace corvane::cli
