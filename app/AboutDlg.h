#pragma once
#include "window/Dialog.h"

namespace corvane {

class CAboutDlg : public CDialog {
 public:
  CAboutDlg(IWindowSystem& ws, CDialog* parent);
};

}  // namespace corvane
