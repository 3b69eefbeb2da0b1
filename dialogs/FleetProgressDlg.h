// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CFleetProgress, dialog 142: a fleet run as it goes, modal over the main
// window (the window's rows show each card's end as it comes): how many
// cards are done of how many, a bar of the same, and what is under way (the
// cards fetching now, those waited for or watched). It starts the run once
// its loop runs and closes itself when the run is over. Stop (also Esc and
// the close box) begins no new card; pressed again it cuts what is under
// way. Enter does not close it.
#include <functional>
#include <string>

#include "dialogs/FleetTemplates.h"
#include "window/Dialog.h"

namespace corvane {

// "3 of 20 cards done"
std::string CardsDoneText(std::size_t done, std::size_t total);

class CFleetProgress : public CDialogOf<FleetProgressIds::Id> {
 public:
  using enum FleetProgressIds::Id;
  CFleetProgress(IWindowSystem& ws, CDialog* parent);

  // Set before it opens.
  std::string caption;
  std::size_t total = 0;
  // Called once from the dialog's own loop, after it opened.
  std::function<void()> onOpened;
  // Stop, Esc or the close box.
  std::function<void()> onStop;

  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  // The cards done and what is under way, while it is open.
  void Show(std::size_t done, const std::string& activity);
  // The run is over: the window ends.
  void Close();
  bool Shown() const { return IsOpen() && !ended_; }

 private:
  bool ended_ = false;
  int openings_ = 0;
};

}  // namespace corvane
