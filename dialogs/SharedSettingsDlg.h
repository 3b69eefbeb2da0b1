// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CSharedSettings, dialog 141: the settings many cards share (time servers,
// time zone, SNTP or manual time, the HTTP and Telnet servers and their
// ports, user limits, gateway, DNS, contact, location), each with its box
// "change this", and the account and password for the checked cards whose
// row holds no password. One dialog for both fleet tools: applied, each
// ticked setting is written where a card differs; checked, nothing is
// written. A value's field takes typing only while its box is ticked. OK
// makes the Configuration dialog's checks of the values before anything is
// sent; the settings then come back in `settings`, kept for the next opening.
#include <string>

#include "dialogs/FleetTemplates.h"
#include "operations/SharedSettings.h"
#include "window/Dialog.h"

namespace corvane {

class CSharedSettings : public CDialogOf<SharedSettingsIds::Id> {
 public:
  using enum SharedSettingsIds::Id;
  using Id = SharedSettingsIds::Id;
  CSharedSettings(IWindowSystem& ws, CDialog* parent);

  enum class Mode { Apply, Check };
  Mode mode = Mode::Apply;
  SharedSettings settings = DefaultSharedSettings();
  std::string batchAccount;
  std::string batchPassword;

  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  void Show(const SharedSettings& s);
  SharedSettings Entries();
  // Each value's controls take input while its box is ticked.
  void EnableValues();
};

}  // namespace corvane
