// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A check's refusal shown the window's way: its message box over the dialog.
#include "operations/Refusal.h"
#include "window/Dialog.h"

namespace corvane {

inline MbIcon IconOf(NoticeIcon icon) {
  switch (icon) {
    case NoticeIcon::Warning: return MbIcon::Warning;
    case NoticeIcon::Information: return MbIcon::Information;
    case NoticeIcon::None: break;
  }
  return MbIcon::None;
}

inline void ShowRefusal(CDialog& dialog, const Refusal& refusal) {
  dialog.MessageBox(refusal.text, refusal.title, IconOf(refusal.icon));
}

}  // namespace corvane
