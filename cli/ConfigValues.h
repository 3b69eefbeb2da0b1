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
#include <vector>

#include "operations/ConfigurationForm.h"

namespace corvane::cli {

struct Assignment {
  const ConfigField* field = nullptr;  // none for date and time
  std::string name;
  std::string value;  // as the field takes it (8-bit)
  long number = 0;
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

// The arguments, each FIELD=VALUE; nothing, with the reason, for one that
// is refused whatever the card.
std::optional<Assignments> ParseAssignments(const std::vector<std::string>& args, std::string& error);

// The values put into the form of the card's record; false, with the
// reason, where the card does not let a user change a field.
bool ApplyToForm(const Assignments& values, const DeviceConfig& record, const FormOffers& offers,
                 ConfigurationForm& form, std::string& error);

// What "config get" prints: the dialog's entries under its own labels.
std::string Listing(const DeviceConfig& record, const FormOffers& offers);

}  // namespace corvane::cli
