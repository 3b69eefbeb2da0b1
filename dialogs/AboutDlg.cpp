// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/AboutDlg.h"

#include "dialogs/AboutTemplate.h"

namespace corvane {

CAboutDlg::CAboutDlg(IWindowSystem& ws, CDialog* parent) : CDialogOf(ws, IDD_ABOUTBOX, parent) {}

}  // namespace corvane
