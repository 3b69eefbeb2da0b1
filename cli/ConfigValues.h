// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FIELD=VALUE on the command line: the names of the configuration record
// (the JSON keys of "config get --json") and date / time, checked as far as
// they can be without the card, then put into the Configuration dialog's
// form of the card's record as a user would type and choose them, where
// the card lets a user change them. The form's own checks (TakeForm) then
// judge them as the dialog's OK does.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "operations/ConfigurationForm.h"

namespace corvane::cli {

struct Assignment {
  const ConfigField* field = nullptr;  // none for date and time
  std::string name;
  std::string value;  // as the field takes it (8-bit)
  long number = 0;    // flags, timeMode, timeZone and userLimits: the record's number
  int classes = 7;    // userLimits: the user classes it names, bit k for class k
};

struct Assignments {
  std::vector<Assignment> list;
  std::map<int, long> dateParts, timeParts;  // part (0 to 2 as the text orders them) -> value
  bool Names(const std::string& name) const;
};

// The names FIELD may take, wrapped for the help.
std::string SettingNames();
// The same as "FIELD=" words, for the completion.
std::vector<std::string> SettingWords();
// For each "FIELD=" whose values have names, the words the completion
// offers after it.
std::vector<std::pair<std::string, std::vector<std::string>>> SettingValueWords();
// How values are written where they have names, for the help.
extern const char* const kValueNamesHelp;

// A time zone is written by its offset from GMT as the list writes it:
// "GMT", then a sign, the hours and, when not whole, ":" and the minutes
// ("GMT", "GMT+01", "GMT+1", "GMT-03:30"; GMT in any case). Its minutes
// east of GMT, or nothing for a text that is no offset.
std::optional<int> OffsetMinutes(const std::string& text);
// The offset a zone of the list begins with ("GMT-03:30" of
// "GMT-03:30 Newfoundland").
std::string ZoneOffset(const std::string& zone);
// The zones of the Configuration dialog's list, in its order.
std::vector<std::string> TimeZoneTexts();
// The index of the zone of `zones` that a timeZone value names: its index,
// its text (in any case), or its offset when exactly one zone has it;
// nothing, with what the field takes, otherwise.
std::optional<int> FindTimeZone(const std::string& value, const std::vector<std::string>& zones, std::string& why);

// The arguments, each FIELD=VALUE; nothing, with the reason, for one that
// is refused whatever the card.
std::optional<Assignments> ParseAssignments(const std::vector<std::string>& args, std::string& error);

// The values put into the form of the card's record; false, with the
// reason, where the card does not let a user change a field.
bool ApplyToForm(const Assignments& values, const DeviceConfig& record, const FormOffers& offers,
                 ConfigurationForm& form, std::string& error);

// The fields that must differ from card to card, refused for several cards;
// the message, or nothing.
std::optional<std::string> PerCardField(const Assignments& values);
// The values judged by the Configuration dialog's checks as far as they do
// not depend on the card (a port, a date, an IPv6 text): the refusal, or nothing.
std::optional<Refusal> CheckValuesAlone(const Assignments& values);
// The record the dialog's OK would take with the values put in, judged
// against the card as read.
Checked<DeviceConfig> WantedRecord(const Assignments& values, const DeviceConfig& read);
// The names of the fields the values name, for comparing cards with them.
std::vector<std::string> NamedFields(const Assignments& values);

// What "config get" prints: the dialog's entries under its own labels.
std::string Listing(const DeviceConfig& record, const FormOffers& offers);

}  // namespace corvane::cli
