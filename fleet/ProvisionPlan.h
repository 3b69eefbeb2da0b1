// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checks of a provisioning plan, in two steps:
//
//   before anything is sent  the plan alone: a row whose address lies
//                            outside every local network (refused unless
//                            allowed), is this PC's own, or a network's own
//                            or broadcast address refuses the whole plan;
//                            rows that name one MAC, or give one address,
//                            end "duplicate in the plan"
//   after the Discover round a row whose card did not answer ends "not
//                            found", one whose address another card
//                            answers at "address in use"; the range gives
//                            the rows without an address theirs, in the
//                            plan's order; a range that runs out refuses
//                            the whole plan
//
// Every refusal and every note names the plan's line.
#include <optional>
#include <string>
#include <vector>

#include "fleet/FleetRun.h"
#include "operations/DiscoverRound.h"
#include "operations/Subnets.h"

namespace corvane {

struct PlanRow {
  int line = 0;                        // in the plan's file
  std::string mac;                     // as written
  std::optional<IPv4Bytes> ipAddress;  // the address the row gives, if any
};

// FIRST-LAST, both included.
struct AddressRange {
  IPv4Bytes first{}, last{};
};
// "198.18.0.50-198.18.0.99"; nothing, with why, for another text.
std::optional<AddressRange> ParseAddressRange(const std::string& text, std::string& error);

struct PlanRules {
  std::vector<SubnetEntry> locals;  // the PC's own addresses and networks
  std::optional<AddressRange> range;
  bool allowUnreachable = false;
};

struct PlanFindings {
  // The plan is refused: nothing is sent (or, after the round, nothing
  // more). Each names its line.
  std::vector<std::string> refusals;
  // Per row: how it ends before its card is looked for; the address it gets.
  std::vector<std::optional<CardResult>> judged;
  std::vector<std::optional<IPv4Bytes>> targets;
  // Per row: the range gave it its address, or it keeps its own from the range.
  std::vector<bool> fromRange;
};

// The first step, before anything is sent.
PlanFindings CheckPlan(const std::vector<PlanRow>& rows, const PlanRules& rules);
// The second, with what answered the Discover round.
void CheckPlanAgainst(PlanFindings& findings, const std::vector<PlanRow>& rows, const PlanRules& rules,
                      const std::vector<RoundAnswer>& answers);

}  // namespace corvane
