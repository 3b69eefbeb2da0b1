// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ProgressDlg.h"

#include "devices/DeviceRows.h"

namespace corvane {

// Runs the modal window that shows a transfer's progress. Open stores the block count and caption,
// which OnInitDialog reads, and then blocks in DoModal. SetPosition and Close are therefore called
// while that loop runs, and do nothing once the window has ended.
std::string ProgressCaption(bool upload, const std::string& addressText) {
  return std::string(upload ? "Uploading Now... " : "Upgrading Now... ") + addressText.substr(0, kAddressColumnChars);
}

CProgress::CProgress(IWindowSystem& ws, CDialog* parent) : CDialogOf(ws, IDD_PROGRESS, parent) {}

bool CProgress::OnInitDialog() {
  ended_ = false;
  Item(IDC_PROGRESS_BAR).SetRange(0, blockCount);
  Item(IDC_PROGRESS_BAR).SetPos(0);
  SetWindowText(caption);
  return true;
}

void CProgress::OnOK() { End(IDOK); }

void CProgress::OnCancel() { End(IDCANCEL); }

void CProgress::End(int code) {
  // Makes Shown false at once, while IsOpen may stay true until the modal loop returns.
  ended_ = true;
  EndDialog(code);
}

void CProgress::SetPosition(int block) {
  if (Shown()) Item(IDC_PROGRESS_BAR).SetPos(block);
}

void CProgress::Close() {
  if (Shown()) End(IDOK);
}

int CProgress::Position() { return Shown() ? Item(IDC_PROGRESS_BAR).Pos() : -1; }

void CProgress::Open(std::uint16_t blocks, const std::string& text) {
  if (IsOpen()) return;
  blockCount = blocks;
  caption = text;
  DoModal();
}

}  // namespace corvane
