// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings many cards share, as the window's "Apply Settings to Checked
// Cards..." and "Check Checked Cards..." give them: each setting given or
// left as each card has it, and the values of those given, held as the
// Configuration dialog's form holds them. A given setting goes into the
// form of each card's record as read, and the dialog's own OK (TakeForm)
// takes the record: the checks and the encoding are the dialog's.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "operations/ConfigurationForm.h"

namespace corvane {

enum class SharedSetting {
  Contact,
  Location,
  TimeMode,
  TimeZone,
  TimeServer1,
  TimeServer2,
  Web,
  WebPort,
  Telnet,
  TelnetPort,
  UserLimits,
  Gateway,
  Dns,
};
inline constexpr int kSharedSettings = 13;

inline constexpr const char* kNoSettingGiven = "Tick at least one setting.";
inline constexpr const char* kNoZoneChosen = "Choose a time zone.";
inline constexpr const char* kNoChoiceMade = "Choose one of the two for each ticked setting.";

struct SharedSettings {
  std::array<bool, kSharedSettings> given{};
  // The entries of the given settings (the others are not looked at).
  ConfigurationForm values;

  bool Gives(SharedSetting s) const { return given[std::size_t(s)]; }
  void Give(SharedSetting s, bool on = true) { given[std::size_t(s)] = on; }
  bool operator==(const SharedSettings&) const = default;
};

// What a new dialog shows: nothing given, SNTP, the servers enabled on
// their usual ports, every user class "In The LAN", no zone chosen.
SharedSettings DefaultSharedSettings();

// The record's fields the given settings name, in the record's order: what
// a card is compared by.
std::vector<std::string> SharedFieldNames(const SharedSettings& settings);

// The checks before anything is sent: a setting given at all, every given
// pair and the zone chosen, then the Configuration dialog's own (ports,
// complete addresses) with its messages, as they do not depend on a card.
std::optional<Refusal> CheckSharedSettings(const SharedSettings& settings);

// The record one card should hold: its own as read, with the given settings
// put in and taken as the dialog's OK takes it; a refusal (no title) when
// the card does not let a user change one of them.
Checked<DeviceConfig> SharedRecord(const SharedSettings& settings, const DeviceConfig& read);

}  // namespace corvane
