// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog 138, "Batch Configuration": its control identifiers, its template
// as the logic knows it, and the texts it shows.
#include <vector>

#include "window/Dialog.h"

namespace corvane {

inline constexpr int IDD_CONFIGURE_ALL = 138;

struct ConfigureAllIds {
  enum Id : int {
    IDC_CFGALL_EXIT = IDCANCEL,
    IDC_CFGALL_ACCOUNT = 1010,
    IDC_CFGALL_PASSWORD = 1011,
    IDC_CFGALL_BROWSE = 1032,
    IDC_CFGALL_EDIT = 1033,
    IDC_CFGALL_PATH = 1066,
    IDC_CFGALL_UPLOAD = 1074,
  };
};

DialogTemplate ConfigureAllTemplate();
// Texts without a control number that the template shows.
std::vector<const char*> ConfigureAllStaticTexts();

}  // namespace corvane
