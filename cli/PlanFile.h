// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A provisioning plan: a device file whose lines name their cards by their
// MAC (the mac column), with further columns named as the FIELDs of
// "config set" (ipAddress, subnetMask, gatewayAddress, hostName, ...). What
// "discover --save" writes is one once those columns are added. A cell left
// empty leaves that field as the card has it. Every value is judged as
// "config set" judges it, by the Configuration dialog's rules.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ConfigValues.h"
#include "fleet/FleetCard.h"
#include "fleet/ProvisionPlan.h"

namespace corvane::cli {

struct PlanEntry {
  FleetCard card;                  // named by its MAC, with the line's account
  std::vector<std::string> given;  // FIELD=VALUE as "config set" takes them
  Assignments values;
  PlanRow row;
};

// The column names a plan takes besides the device file's.
std::vector<std::string> PlanFieldNames();

// The plan's lines; nothing, with every line's refusal ("plan.csv: line 3:
// ...") in refusals, when one is refused (the file itself, or a value).
std::optional<std::vector<PlanEntry>> ParsePlan(std::string_view text, const std::string& path,
                                                std::vector<std::string>& refusals);
std::optional<std::vector<PlanEntry>> ReadPlan(const std::string& path, std::vector<std::string>& refusals);

// The entry given `address` as its ipAddress (from the range): its values
// read again with it.
void GiveAddress(PlanEntry& entry, const IPv4Bytes& address);

}  // namespace corvane::cli
