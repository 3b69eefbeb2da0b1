// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PlanFile.h"

#include "cli/Outcomes.h"
#include "cli/Output.h"
#include "devices/Csv.h"
#include "devices/DeviceFile.h"
#include "platform/Files.h"

namespace corvane::cli {

namespace {

// Turns a plan's text or file into entries ready for provisioning. ParsePlan and ReadPlan both
// read the lines under PlanRules and hand them to Entries, which checks each line's values and
// gives a plan only when no line was refused. ReadPlan also refuses a plan without lines.
// GiveAddress can afterwards complete an entry that names no address.
std::optional<std::vector<PlanEntry>> Entries(const std::vector<DeviceFileEntry>& lines, const std::string& path,
                                              std::vector<std::string>& refusals) {
  std::vector<PlanEntry> plan;
  // The caller's list may already hold refusals, so success is judged by whether it grew, not by
  // whether it is empty.
  const std::size_t before = refusals.size();
  for (const DeviceFileEntry& line : lines) {
    const std::string at = EscapedLocal(path) + ": line " + std::to_string(line.line) + ": ";
    PlanEntry e;
    // The line names its card by MAC, so the address is left zero here.
    e.card = FleetCard{IPv4Bytes{}, line.account, line.hostName, line.mac, path, line.line};
    for (const auto& [name, value] : line.fields) e.given.push_back(name + "=" + Latin1ToUtf8(value));
    std::string error;
    auto values = ParseAssignments(e.given, error);
    if (!values) {
      refusals.push_back(at + error);
      // Goes on to the next line, so that one run reports the refusals of all lines.
      continue;
    }
    if (const auto refusal = CheckValuesAlone(*values)) {
      refusals.push_back(at + RefusalLine(*refusal));
      continue;
    }
    e.values = std::move(*values);
    e.row.line = line.line;
    e.row.mac = line.mac;
    // Without an ipAddress among the values, row.ipAddress is not set here; GiveAddress sets it.
    for (const Assignment& a : e.values.list)
      if (a.name == "ipAddress") e.row.ipAddress = ParseDottedQuad(a.value);
    plan.push_back(std::move(e));
  }
  if (refusals.size() != before) return std::nullopt;
  return plan;
}

DeviceFileRules PlanRules() {
  DeviceFileRules rules;
  rules.plan = true;
  rules.fields = PlanFieldNames();
  return rules;
}

}  // namespace

// Derived from SettingWords so that the columns match the fields ParseAssignments is given:
// "ipAddress=" becomes "ipAddress".
std::vector<std::string> PlanFieldNames() {
  std::vector<std::string> names = SettingWords();
  for (std::string& n : names) n.pop_back();  // the "="
  return names;
}

std::optional<std::vector<PlanEntry>> ParsePlan(std::string_view text, const std::string& path,
                                                std::vector<std::string>& refusals) {
  std::string error;
  const auto lines = ParseDeviceFile(text, PlanRules(), error);
  if (!lines) {
    refusals.push_back(EscapedLocal(path) + ": " + error);
    return std::nullopt;
  }
  return Entries(*lines, path, refusals);
}

std::optional<std::vector<PlanEntry>> ReadPlan(const std::string& path, std::vector<std::string>& refusals) {
  std::string error;
  const auto lines = ReadDeviceFile(path, PlanRules(), error);
  if (!lines) {
    // Added as it stands, whereas ParsePlan puts the path in front of its error.
    refusals.push_back(error);
    return std::nullopt;
  }
  if (lines->empty()) {
    refusals.push_back(EscapedLocal(path) + ": the plan names no card");
    return std::nullopt;
  }
  return Entries(*lines, path, refusals);
}

// An address the plan names itself wins over the one offered. Otherwise the new field joins
// `given` and the whole list is parsed again, so values come from the same parser as the plan's
// own, and the row gets the address too.
void GiveAddress(PlanEntry& e, const IPv4Bytes& address) {
  if (e.values.Names("ipAddress")) return;
  e.given.push_back("ipAddress=" + FormatIPv4(address));
  std::string error;
  if (auto values = ParseAssignments(e.given, error)) e.values = std::move(*values);
  e.row.ipAddress = address;
}

}  // namespace corvane::cli
