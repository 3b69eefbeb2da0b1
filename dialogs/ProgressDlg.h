// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CProgress, dialog 133: the bar that follows a card's fetch. It starts and
// stops nothing: the main window opens it (timer 3) when the TFTP server has
// accepted a transfer, the server's acknowledgements move it, and a
// completed or abandoned transfer closes it. Enter and Esc close it too;
// the transfer goes on.
#include <cstdint>
#include <string>

#include "dialogs/UpgradeTemplates.h"
#include "window/Dialog.h"

namespace corvane {

// "Upgrading Now... %s" (firmware) or "Uploading Now... %s" (configuration
// file) with the card's address as its row shows it, at most 15 characters.
std::string ProgressCaption(bool upload, const std::string& addressText);

class CProgress : public CDialogOf<ProgressIds::Id> {
 public:
  using enum ProgressIds::Id;
  CProgress(IWindowSystem& ws, CDialog* parent);

  // Set before it opens: the served file's size in 512-byte blocks (the
  // bar's maximum) and the caption.
  std::uint16_t blockCount = 0;
  std::string caption;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // The block just sent; it may pass the maximum by one (the bar stays full).
  void SetPosition(int block);
  // Ends the window with OK, if it is open.
  void Close();
  // Open and not yet ended (an ended window is gone from the screen at once,
  // though its loop returns a little later).
  bool Shown() const { return IsOpen() && !ended_; }
  int Position();  // -1 when not shown

  // Opens it modally (from timer 3) unless it is open already.
  void Open(std::uint16_t blocks, const std::string& text);

 private:
  void End(int code);
  bool ended_ = false;
};

}  // namespace corvane
