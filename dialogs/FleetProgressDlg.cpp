// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/FleetProgressDlg.h"

namespace corvane {

std::string CardsDoneText(std::size_t done, std::size_t total) {
  return std::to_string(done) + " of " + std::to_string(total) + (total == 1 ? " card done" : " cards done");
}

CFleetProgress::CFleetProgress(IWindowSystem& ws, CDialog* parent) : CDialogOf(ws, IDD_FLEET_PROGRESS, parent) {}

bool CFleetProgress::OnInitDialog() {
  ended_ = false;
  SetWindowText(caption);
  // The bar's range is 16 bits; a device list holds far fewer cards.
  Item(IDC_FP_BAR).SetRange(0, int(total));
  Show(0, "Starting.");
  // The run begins inside the dialog's loop, so that whatever it ends
  // with finds the window open.
  const int opening = ++openings_;
  Loop().Post([this, opening] {
    if (opening != openings_ || !Shown()) return;  // a call left over from an earlier opening
    if (onOpened) onOpened();
  });
  return true;
}

void CFleetProgress::OnCancel() {
  if (onStop) onStop();
}

void CFleetProgress::Show(std::size_t done, const std::string& activity) {
  if (!Shown()) return;
  Item(IDC_FP_COUNT).SetText(CardsDoneText(done, total));
  Item(IDC_FP_BAR).SetPos(int(done));
  Item(IDC_FP_ACTIVITY).SetText(activity);
}

void CFleetProgress::Close() {
  if (!Shown()) return;
  ended_ = true;
  EndDialog(IDOK);
}

}  // namespace corvane
