// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ConfigureAllTemplate.h"

#include "dialogs/UpgradeTemplates.h"

namespace corvane {

DialogTemplate ConfigureAllTemplate() {
  using K = ControlKind;
  using enum ConfigureAllIds::Id;
  // The path field is read-only, so the user changes the path through Browse, which checks it
  // first. Upload Now is the default button, so Enter presses it.
  return {IDD_CONFIGURE_ALL,
          "Batch Configuration",
          {
              {IDC_CFGALL_PATH, K::ReadOnlyEdit, nullptr},
              {IDC_CFGALL_BROWSE, K::PushButton, "&Browse..."},
              {IDC_CFGALL_EDIT, K::PushButton, "&Edit..."},
              {IDC_CFGALL_UPLOAD, K::DefPushButton, "&Upload Now"},
              {IDC_CFGALL_EXIT, K::PushButton, "&Exit"},
              {IDC_CFGALL_ACCOUNT, K::Edit, nullptr},
              {IDC_CFGALL_PASSWORD, K::PasswordEdit, nullptr},
          }};
}

// The note and the two hints are named constants; their wording is changed where they are defined.
std::vector<const char*> ConfigureAllStaticTexts() {
  return {"Select a configuration file for the SNMP device",
          "Configuration File Name:",
          "Please note that, there are 2 configuration files for the device",
          "configure.ini: To configure the system parameters",
          "snmp.ini: To setup the snmp permissions and trap target(s)",
          kBatchAccountNote,
          "Account:",
          kDefaultAccountHint,
          "Password:",
          kDefaultPasswordHint};
}

}  // namespace corvane
