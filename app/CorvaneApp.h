// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "app/CorvaneDlg.h"

namespace corvane {

// The application object: runs the main window as a modal dialog; when it
// closes, the program ends. Nothing is saved at shutdown.
class CCorvaneApp {
 public:
  int InitInstance(IWindowSystem& ws, MainWindowOptions options = {}) {
    CCorvaneDlg dlg(ws, std::move(options));
    dlg.DoModal();
    return 0;
  }
};

}  // namespace corvane
