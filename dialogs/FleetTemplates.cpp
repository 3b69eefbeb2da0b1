// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/FleetTemplates.h"

#include "dialogs/UpgradeTemplates.h"

namespace corvane {

DialogTemplate UpgradeCheckedTemplate() {
  using K = ControlKind;
  using enum UpgradeCheckedIds::Id;
  return {IDD_UPGRADE_CHECKED,
          "Upgrade Checked Cards",
          {
              {IDC_UC_PATH, K::ReadOnlyEdit, nullptr},
              {IDC_UC_BROWSE, K::PushButton, "&Browse..."},
              {IDC_UC_INFO, K::ReadOnlyEdit, nullptr},
              {IDC_UC_AT_ONCE, K::DigitsEdit, nullptr},
              {IDC_UC_FIRST, K::DigitsEdit, nullptr},
              {IDC_UC_VERIFY, K::CheckBox, "&Verify: wait for each card to answer with the image's version"},
              {IDC_UC_WAIT, K::DigitsEdit, nullptr},
              {IDC_UC_OTHER_PRODUCT, K::CheckBox, "Allow another &product than the image's"},
              {IDC_UC_OLDER, K::CheckBox, "Allow an &older version than the card's"},
              {IDC_UC_ACCOUNT, K::Edit, nullptr},
              {IDC_UC_PASSWORD, K::PasswordEdit, nullptr},
              {IDC_UC_NOW, K::DefPushButton, "&Upgrade Now"},
              {IDC_UC_EXIT, K::PushButton, "&Exit"},
          }};
}

DialogTemplate SharedSettingsTemplate() {
  using K = ControlKind;
  using enum SharedSettingsIds::Id;
  // Radio buttons of one group share a number.
  enum Group : int { kTimeMode = 1, kWeb, kTelnet, kAdmin, kManager, kReadOnly };
  return {IDD_SHARED_SETTINGS,
          kApplySettingsTitle,
          {
              {IDC_SS_NOTE, K::Static, kApplySettingsNote},
              {IDC_SS_GIVE_CONTACT, K::CheckBox, "System &Contactor:"},
              {IDC_SS_CONTACT, K::Edit, nullptr},
              {IDC_SS_GIVE_LOCATION, K::CheckBox, "System &Location:"},
              {IDC_SS_LOCATION, K::Edit, nullptr},
              {IDC_SS_GIVE_TIME_MODE, K::CheckBox, "&Time:"},
              {IDC_SS_SNTP, K::RadioButton, "SNTP", kTimeMode},
              {IDC_SS_MANUAL, K::RadioButton, "Manual", kTimeMode},
              {IDC_SS_GIVE_TIME_ZONE, K::CheckBox, "Time &Zone:"},
              {IDC_SS_TIME_ZONE, K::ComboList, nullptr},
              {IDC_SS_GIVE_SERVER1, K::CheckBox, "&1st Time Server Name or IP:"},
              {IDC_SS_SERVER1, K::Edit, nullptr},
              {IDC_SS_GIVE_SERVER2, K::CheckBox, "&2nd Time Server Name or IP:"},
              {IDC_SS_SERVER2, K::Edit, nullptr},
              {IDC_SS_GIVE_WEB, K::CheckBox, "&HTTP Server:"},
              {IDC_SS_WEB_ENABLE, K::RadioButton, "Enable", kWeb},
              {IDC_SS_WEB_DISABLE, K::RadioButton, "Disable", kWeb},
              {IDC_SS_GIVE_WEB_PORT, K::CheckBox, "HTTP Server &Port:"},
              {IDC_SS_WEB_PORT, K::Edit, nullptr},
              {IDC_SS_GIVE_TELNET, K::CheckBox, "T&elnet Server:"},
              {IDC_SS_TELNET_ENABLE, K::RadioButton, "Enable", kTelnet},
              {IDC_SS_TELNET_DISABLE, K::RadioButton, "Disable", kTelnet},
              {IDC_SS_GIVE_TELNET_PORT, K::CheckBox, "Telnet Server P&ort:"},
              {IDC_SS_TELNET_PORT, K::Edit, nullptr},
              {IDC_SS_GIVE_LIMITS, K::CheckBox, "&User Limitation:"},
              {IDC_SS_ADMIN_LAN, K::RadioButton, "In The LAN", kAdmin},
              {IDC_SS_ADMIN_ANY, K::RadioButton, "Allow Any", kAdmin},
              {IDC_SS_MANAGER_LAN, K::RadioButton, "In The LAN", kManager},
              {IDC_SS_MANAGER_ANY, K::RadioButton, "Allow Any", kManager},
              {IDC_SS_READONLY_LAN, K::RadioButton, "In The LAN", kReadOnly},
              {IDC_SS_READONLY_ANY, K::RadioButton, "Allow Any", kReadOnly},
              {IDC_SS_GIVE_GATEWAY, K::CheckBox, "&Gateway IP:"},
              {IDC_SS_GATEWAY, K::IPAddress, nullptr},
              {IDC_SS_GIVE_DNS, K::CheckBox, "&DNS IP:"},
              {IDC_SS_DNS, K::IPAddress, nullptr},
              {IDC_SS_ACCOUNT, K::Edit, nullptr},
              {IDC_SS_PASSWORD, K::PasswordEdit, nullptr},
              {IDC_SS_OK, K::DefPushButton, "&Apply"},
              {IDC_SS_CANCEL, K::PushButton, "Ca&ncel"},
          }};
}

DialogTemplate FleetProgressTemplate() {
  using K = ControlKind;
  using enum FleetProgressIds::Id;
  return {IDD_FLEET_PROGRESS,
          "Checked Cards",
          {
              {IDC_FP_COUNT, K::Static, nullptr},
              {IDC_FP_BAR, K::Progress, nullptr},
              {IDC_FP_ACTIVITY, K::Static, nullptr},
              {IDC_FP_STOP, K::PushButton, "&Stop"},
          }};
}

std::vector<const char*> FleetStaticTexts(int templateId) {
  switch (templateId) {
    case IDD_UPGRADE_CHECKED:
      return {"Firmware image",
              "Firmware File Name:",
              "File Information:",
              "How the checked cards are upgraded",
              "&Cards at once (1 to 10):",
              "&First cards, before any other (0: none):",
              "&Wait for each card up to (seconds):",
              kFleetAccountNote,
              "Account:",
              kDefaultAccountHint,
              "Password:",
              kDefaultPasswordHint};
    case IDD_SHARED_SETTINGS:
      return {"Administrator:", "Device Manager:", "Read Only User:", kFleetAccountNote,
              "Account:",       kDefaultAccountHint, "Password:",     kDefaultPasswordHint};
    default:
      return {};
  }
}

}  // namespace corvane
