// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog 130, "IP & Account": its control identifiers, its template as the
// logic knows it, and the texts it shows.
#include <vector>

#include "window/Dialog.h"

namespace corvane {

inline constexpr int IDD_INPUT = 130;

struct InputDlgIds {
  enum Id : int {
    IDC_INPUT_ADDRESS = 1009,
    IDC_INPUT_ACCOUNT = 1010,
    IDC_INPUT_PASSWORD = 1011,
    IDC_INPUT_HINT = 1073,
  };
};

DialogTemplate InputTemplate();
// Texts without a control number that the template shows.
std::vector<const char*> InputStaticTexts();

}  // namespace corvane
