// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog 100, the About box (named as the window is titled): its template and the texts it shows.
#include <vector>

#include "window/Dialog.h"

namespace corvane {

inline constexpr int IDD_ABOUTBOX = 100;

struct AboutDlgIds {
  enum Id : int { IDC_ABOUT_OK = IDOK };
};

DialogTemplate AboutTemplate();
std::vector<const char*> AboutStaticTexts();

}  // namespace corvane
