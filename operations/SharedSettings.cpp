// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/SharedSettings.h"

namespace corvane {

namespace {

using S = SharedSetting;

// Each setting's fields of the record.
struct Named {
  SharedSetting setting;
  const char* field;
};
// The order here is free, since SharedFieldNames takes its order from kConfigFields. Every
// SharedSetting needs an entry, or a card would not be compared by it.
constexpr Named kFields[] = {
    {S::Contact, "systemContact"},     {S::Location, "systemLocation"}, {S::Gateway, "gatewayAddress"},
    {S::Dns, "dnsAddress"},            {S::Web, "webEnabled"},          {S::Telnet, "telnetEnabled"},
    {S::WebPort, "webPort"},           {S::TelnetPort, "telnetPort"},   {S::TimeMode, "timeMode"},
    {S::TimeZone, "timeZone"},         {S::TimeServer1, "timeServer1"}, {S::TimeServer2, "timeServer2"},
    {S::UserLimits, "userLimits"},
};

Refusal Warn(const char* text) { return {text, "Warning", NoticeIcon::Warning, {}}; }

// The given settings' entries put over a form.
void PutInto(const SharedSettings& s, ConfigurationForm& form) {
  // Entries of settings not given are never read, so the form keeps what the card reported for
  // them.
  const ConfigurationForm& v = s.values;
  if (s.Gives(S::Contact)) form.systemContact = v.systemContact;
  if (s.Gives(S::Location)) form.systemLocation = v.systemLocation;
  if (s.Gives(S::TimeMode)) form.timeMode = v.timeMode;
  if (s.Gives(S::TimeZone)) form.timeZone = v.timeZone;
  if (s.Gives(S::TimeServer1)) form.timeServer1 = v.timeServer1;
  if (s.Gives(S::TimeServer2)) form.timeServer2 = v.timeServer2;
  if (s.Gives(S::Web)) form.web = v.web;
  if (s.Gives(S::WebPort)) form.webPort = v.webPort;
  if (s.Gives(S::Telnet)) form.telnet = v.telnet;
  if (s.Gives(S::TelnetPort)) form.telnetPort = v.telnetPort;
  if (s.Gives(S::UserLimits)) form.userLimits = v.userLimits;
  if (s.Gives(S::Gateway)) form.gatewayAddress = v.gatewayAddress;
  if (s.Gives(S::Dns)) form.dnsAddress = v.dnsAddress;
}

}  // namespace

// The values are only what a dialog starts from: given stays all false, so CheckSharedSettings
// refuses this result until a setting is ticked.
SharedSettings DefaultSharedSettings() {
  SharedSettings s;
  ConfigurationForm& v = s.values;
  v.timeMode = 0;
  v.web = v.telnet = 0;
  v.webPort = "80";
  v.telnetPort = "23";
  v.userLimits = {0, 0, 0};
  // -1 means no zone chosen, which CheckSharedSettings refuses once the time zone is given.
  v.timeZone = -1;
  return s;
}

std::vector<std::string> SharedFieldNames(const SharedSettings& s) {
  std::vector<std::string> names;
  // The outer loop runs over the record's fields, which yields the record's order whatever order
  // the settings were ticked in. The names are compared as string_view, by content and not by
  // pointer.
  for (const ConfigField& f : kConfigFields)
    for (const Named& n : kFields)
      if (s.Gives(n.setting) && std::string_view(n.field) == f.name) names.push_back(f.name);
  return names;
}

std::optional<Refusal> CheckSharedSettings(const SharedSettings& s) {
  bool any = false;
  for (bool g : s.given) any = any || g;
  if (!any) return Warn(kNoSettingGiven);
  const ConfigurationForm& v = s.values;
  // Valid zones run from 0 to kTimeZoneCount - 1. This must precede the trial record below, so
  // that an unchosen -1 never gets into a form.
  if (s.Gives(S::TimeZone) && (v.timeZone < 0 || v.timeZone >= kTimeZoneCount)) return Warn(kNoZoneChosen);
  // A negative value means neither of a pair was chosen. It counts only for a given setting; for
  // the user limits, one unchosen class of the three is enough.
  const bool unchosen = (s.Gives(S::TimeMode) && v.timeMode < 0) || (s.Gives(S::Web) && v.web < 0) ||
                        (s.Gives(S::Telnet) && v.telnet < 0) ||
                        (s.Gives(S::UserLimits) && (v.userLimits[0] < 0 || v.userLimits[1] < 0 || v.userLimits[2] < 0));
  if (unchosen) return Warn(kNoChoiceMade);
  // A card of every block: what the dialog's OK refuses whatever the card.
  DeviceConfig any_card;
  // Without hasUserLimits, SharedRecord would refuse given user limits here, before any real card
  // had been looked at. Ports that are not given come from this record, as 80 and 23.
  any_card.hasUserLimits = any_card.hasIPv6 = true;
  any_card.webPort = 80;
  any_card.telnetPort = 23;
  // The record built is thrown away; only a refusal matters. Each card's real record is made later
  // from its own reading.
  const Checked<DeviceConfig> taken = SharedRecord(s, any_card);
  if (const auto* refusal = std::get_if<Refusal>(&taken)) return *refusal;
  return std::nullopt;
}

Checked<DeviceConfig> SharedRecord(const SharedSettings& s, const DeviceConfig& read) {
  if (s.Gives(S::UserLimits) && !read.hasUserLimits)
    return Refusal{"the card reports no user limits, so they cannot be changed on it", {}, NoticeIcon::None, {}};
  // The form starts from the card's own record and the given settings go over it. The other way
  // round, the card's values would overwrite the new ones.
  ConfigurationForm form = FormOf(read);
  PutInto(s, form);
  return TakeForm(read, form);
}

}  // namespace corvane
