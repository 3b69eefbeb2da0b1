// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "dialogs/AboutTemplate.h"
#include "window/Dialog.h"

namespace corvane {

class CAboutDlg : public CDialogOf<AboutDlgIds::Id> {
 public:
  CAboutDlg(IWindowSystem& ws, CDialog* parent);
};

}  // namespace corvane
