// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SNMPv3Template.h"

#include "wire/Usm.h"

namespace corvane {

// Describes the USM dialog as data. The single controls are listed first, then a loop appends four
// read-only cells for each user. Texts without an identifier come from a separate function.
DialogTemplate SNMPv3Template() {
  using K = ControlKind;
  using enum SNMPv3Ids::Id;
  DialogTemplate t{IDD_SNMPV3,
                   "SNMPv3 USM",
                   {
                       {IDC_USM_INDEX, K::ComboList, nullptr},
                       {IDC_USM_USER_NAME, K::Edit, nullptr},
                       {IDC_USM_LEVEL, K::ComboList, nullptr},
                       {IDC_USM_AUTH_PASSWORD, K::PasswordEdit, nullptr},
                       {IDC_USM_PRIV_PASSWORD, K::PasswordEdit, nullptr},
                       {IDC_SUBMIT_KEY, K::DefPushButton, "&Submit Key"},
                       {IDC_USM_CONTEXT, K::Edit, nullptr},
                       {IDC_UPDATE_CONTEXT, K::PushButton, "&Update Context Name"},
                       {IDC_USM_RESET, K::PushButton, "&Reset SNMPv3 Configuration"},
                   }};
  // The cell numbers have a gap, so they must come from UsmRowId: row 0 starts at 1057, but row 1
  // at 1083 and row 2 at 1087. Counting straight on from row 0 would reach IDC_USM_RESET at 1062.
  for (int row = 0; row < kUsmUsers; ++row)
    for (UsmColumn c : {UsmColumn::Name, UsmColumn::Level, UsmColumn::Auth, UsmColumn::Priv})
      t.controls.push_back({UsmRowId(row, c), K::ReadOnlyEdit, nullptr});
  return t;
}

std::vector<const char*> SNMPv3StaticTexts() {
  return {"SNMPv3 User Management Table", "Index", "User Name", "Security Level", "Auth Password", "Priv Password",
          "Key", "(>=8 bytes)", "1.", "2.", "3.", "4.", "5.", "6.", "7.", "8.", "Context Name:"};
}

}  // namespace corvane
