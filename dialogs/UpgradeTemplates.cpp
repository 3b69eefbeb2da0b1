// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UpgradeTemplates.h"

namespace corvane {

// Describes the single upgrade, progress and batch upgrade dialogs as data: a number, a title and
// the controls, each with its kind and fixed text. A control without fixed text has a null one.
// Texts that have no control number are listed apart, by UpgradeStaticTexts.
DialogTemplate UpgradeTemplate() {
  using K = ControlKind;
  using enum UpgradeIds::Id;
  // Exit has the number IDCANCEL, so CUpgrade::OnCommand needs no case for it and leaves it to
  // CDialog.
  return {IDD_UPGRADE,
          "Upgrade",
          {
              {IDC_UPG_PATH, K::ReadOnlyEdit, nullptr},
              {IDC_UPG_BROWSE, K::PushButton, "&Browse..."},
              {IDC_UPG_INFO, K::ReadOnlyEdit, nullptr},
              {IDC_UPG_NOW, K::DefPushButton, "&Upgrade Now"},
              {IDC_UPG_EXIT, K::PushButton, "&Exit"},
          }};
}

DialogTemplate ProgressTemplate() {
  return {IDD_PROGRESS, "Upgrading Now", {{ProgressIds::IDC_PROGRESS_BAR, ControlKind::Progress, nullptr}}};
}

DialogTemplate UpgradeAllTemplate() {
  using K = ControlKind;
  using enum UpgradeAllIds::Id;
  return {IDD_UPGRADE_ALL,
          "Batch Upgrade",
          {
              {IDC_ALL_PATH, K::ReadOnlyEdit, nullptr},
              {IDC_ALL_BROWSE, K::PushButton, "&Browse..."},
              {IDC_ALL_INFO, K::ReadOnlyEdit, nullptr},
              {IDC_ALL_NOW, K::DefPushButton, "&Upgrade Now"},
              {IDC_ALL_EXIT, K::PushButton, "&Exit"},
              {IDC_ALL_ACCOUNT, K::Edit, nullptr},
              {IDC_ALL_PASSWORD, K::PasswordEdit, nullptr},
          }};
}

// The texts are chosen by dialog number; the progress window, like a number not known here, gives
// an empty list.
std::vector<const char*> UpgradeStaticTexts(int templateId) {
  switch (templateId) {
    case IDD_UPGRADE:
      return {"Select Firmware File", "Firmware File Name:", "File Information:"};
    case IDD_UPGRADE_ALL:
      return {"Select a firmware file for the SNMP device", "Firmware File Name:", "File Information:",
              kBatchAccountNote, "Account:", kDefaultAccountHint, "Password:", kDefaultPasswordHint};
    default:
      return {};
  }
}

}  // namespace corvane
