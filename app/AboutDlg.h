/*
 * A template-bound dialog that adds only a constructor to its base.
 */
#pragma once
#include "app/Templates.h"
#include "window/Dialog.h"

namespace corvane {

class CAboutDlg : public CDialogOf<AboutDlgIds::Id> {
 public:
  CAboutDlg(IWindowSystem& ws, CDialog* parent);
};

}  // namespace corvane
