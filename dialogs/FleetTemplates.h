// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fleet tools' dialogs: 140 "Upgrade Checked Cards", 141 the settings
// many cards share (applied, or only checked), and 142 the progress of a
// fleet run. Their control identifiers, their templates as the logic knows
// them, and the texts they show.
#include <vector>

#include "window/Dialog.h"

namespace corvane {

inline constexpr int IDD_UPGRADE_CHECKED = 140;
inline constexpr int IDD_SHARED_SETTINGS = 141;
inline constexpr int IDD_FLEET_PROGRESS = 142;

struct UpgradeCheckedIds {
  enum Id : int {
    IDC_UC_EXIT = IDCANCEL,
    IDC_UC_NOW = 1008,
    IDC_UC_ACCOUNT = 1010,
    IDC_UC_PASSWORD = 1011,
    IDC_UC_BROWSE = 1032,
    IDC_UC_PATH = 1066,
    IDC_UC_INFO = 1067,
    IDC_UC_AT_ONCE = 1080,
    IDC_UC_FIRST = 1081,
    IDC_UC_VERIFY = 1082,
    IDC_UC_WAIT = 1083,
    IDC_UC_OTHER_PRODUCT = 1084,
    IDC_UC_OLDER = 1085,
  };
};

struct SharedSettingsIds {
  enum Id : int {
    IDC_SS_OK = IDOK,
    IDC_SS_CANCEL = IDCANCEL,
    IDC_SS_ACCOUNT = 1010,
    IDC_SS_PASSWORD = 1011,
    IDC_SS_NOTE = 1090,
    // The "change this" boxes, one a setting, in the order of SharedSetting.
    IDC_SS_GIVE_CONTACT = 1101,
    IDC_SS_GIVE_LOCATION,
    IDC_SS_GIVE_TIME_MODE,
    IDC_SS_GIVE_TIME_ZONE,
    IDC_SS_GIVE_SERVER1,
    IDC_SS_GIVE_SERVER2,
    IDC_SS_GIVE_WEB,
    IDC_SS_GIVE_WEB_PORT,
    IDC_SS_GIVE_TELNET,
    IDC_SS_GIVE_TELNET_PORT,
    IDC_SS_GIVE_LIMITS,
    IDC_SS_GIVE_GATEWAY,
    IDC_SS_GIVE_DNS,
    // The values.
    IDC_SS_CONTACT = 1121,
    IDC_SS_LOCATION = 1122,
    IDC_SS_SNTP = 1123,
    IDC_SS_MANUAL = 1124,
    IDC_SS_TIME_ZONE = 1125,
    IDC_SS_SERVER1 = 1126,
    IDC_SS_SERVER2 = 1127,
    IDC_SS_WEB_ENABLE = 1128,
    IDC_SS_WEB_DISABLE = 1129,
    IDC_SS_WEB_PORT = 1130,
    IDC_SS_TELNET_ENABLE = 1131,
    IDC_SS_TELNET_DISABLE = 1132,
    IDC_SS_TELNET_PORT = 1133,
    IDC_SS_ADMIN_LAN = 1134,
    IDC_SS_ADMIN_ANY = 1135,
    IDC_SS_MANAGER_LAN = 1136,
    IDC_SS_MANAGER_ANY = 1137,
    IDC_SS_READONLY_LAN = 1138,
    IDC_SS_READONLY_ANY = 1139,
    IDC_SS_GATEWAY = 1140,
    IDC_SS_DNS = 1141,
  };
};

struct FleetProgressIds {
  enum Id : int {
    IDC_FP_STOP = IDCANCEL,
    IDC_FP_COUNT = 1150,
    IDC_FP_BAR = 1151,
    IDC_FP_ACTIVITY = 1152,
  };
};

inline constexpr const char* kApplySettingsTitle = "Apply Settings to Checked Cards";
inline constexpr const char* kCheckSettingsTitle = "Check Checked Cards";
inline constexpr const char* kApplySettingsNote =
    "Tick each setting that every checked card is to have; the others stay as each card has them. Each card is "
    "read and its configuration saved first, written only where it differs, and read back.";
inline constexpr const char* kCheckSettingsNote =
    "Tick each setting to compare with what each checked card holds. Nothing is written: each card is read and "
    "marked \"matches\" or \"differs\".";

DialogTemplate UpgradeCheckedTemplate();
DialogTemplate SharedSettingsTemplate();
DialogTemplate FleetProgressTemplate();
// Texts without a control number that a template shows.
std::vector<const char*> FleetStaticTexts(int templateId);

}  // namespace corvane
