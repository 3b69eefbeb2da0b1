// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialogs 132 "Upgrade", 133 (the progress window) and 137 "Batch Upgrade":
// their control identifiers, their templates as the logic knows them, and
// the texts they show.
#include <vector>

#include "window/Dialog.h"

namespace corvane {

inline constexpr int IDD_UPGRADE = 132;
inline constexpr int IDD_PROGRESS = 133;
inline constexpr int IDD_UPGRADE_ALL = 137;

struct UpgradeIds {
  enum Id : int {
    IDC_UPG_EXIT = IDCANCEL,
    IDC_UPG_NOW = 1008,
    IDC_UPG_PATH = 1012,
    IDC_UPG_INFO = 1013,
    IDC_UPG_BROWSE = 1032,
  };
};

struct ProgressIds {
  enum Id : int { IDC_PROGRESS_BAR = 1034 };
};

struct UpgradeAllIds {
  enum Id : int {
    IDC_ALL_EXIT = IDCANCEL,
    IDC_ALL_NOW = 1008,
    IDC_ALL_ACCOUNT = 1010,
    IDC_ALL_PASSWORD = 1011,
    IDC_ALL_BROWSE = 1032,
    IDC_ALL_PATH = 1066,
    IDC_ALL_INFO = 1067,
  };
};

// The hint texts under the batch account fields (the cards' factory account).
inline constexpr const char* kDefaultAccountHint = "Default: admin";
inline constexpr const char* kDefaultPasswordHint = "Default: lilacfox";
inline constexpr const char* kBatchAccountNote =
    "Enter the default Accound and Password if they have not been specified for the selected devices";
// The same above the fleet tools' account fields, ours, in plain English.
inline constexpr const char* kFleetAccountNote =
    "Enter the default Account and Password for the checked cards that have none of their own";

DialogTemplate UpgradeTemplate();
DialogTemplate ProgressTemplate();
DialogTemplate UpgradeAllTemplate();
// Texts without a control number that a template shows.
std::vector<const char*> UpgradeStaticTexts(int templateId);

}  // namespace corvane
