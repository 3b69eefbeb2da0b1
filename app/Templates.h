// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog templates as the logic knows them: every control it touches,
// with kind and caption, and the static texts each template shows. The Qt
// .ui files are checked against these tables.
#include <vector>

#include "dialogs/AboutTemplate.h"
#include "dialogs/InputTemplate.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr int IDD_CORVANE_DIALOG = 102;

// Control identifiers, scoped per template: a dialog class takes only its own.
struct MainWindowIds {
  enum Id : int {
    IDC_LIST = 1000,
    IDC_DISCOVER = 1001,
    IDC_ADD = 1002,
    IDC_MODIFY = 1003,
    IDC_REMOVE = 1004,
    IDC_DEVICE_GROUP = 1006,
    IDC_CONFIGURATION = 1007,
    IDC_UPGRADE = 1008,
    IDC_BATCH_UPGRADE = 1009,
    IDC_BATCH_CONFIGURATION = 1010,
    IDC_SUBNET = 1012,
    IDC_MASK = 1013,
    IDC_LOCAL_ADDRESS = 1044,
    IDC_SELECT_ALL = 1065,
    IDC_DESELECT_ALL = 1066,
  };
};

// The version is the project's, defined once in the top CMakeLists.txt.
inline constexpr const char* kWindowTitle = "QUIVA Configurator v" CORVANE_VERSION;

std::vector<DialogTemplate> CorvaneTemplates();
// Texts without a control number that a template shows.
std::vector<const char*> StaticTexts(int templateId);

}  // namespace corvane
