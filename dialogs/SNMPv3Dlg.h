// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "SNMPv3 USM" (dialog 135): a card's eight SNMPv3 users with their levels,
// and one of three things to do: set one user (its keys localised here from
// the passwords, which never leave the dialog), change the context name, or
// reset the card's SNMPv3 configuration.
#include "operations/UsmChoice.h"
#include "wire/Usm.h"
#include "dialogs/SNMPv3Template.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kStars = "********";

class CSNMPv3 : public CDialogOf<SNMPv3Ids::Id> {
 public:
  using enum SNMPv3Ids::Id;
  // Works on table: reads the card's reply from it, writes the choice into it.
  CSNMPv3(IWindowSystem& ws, CDialog* parent, UsmTable& table);

  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnSelChange(int id) override;
  // Submit Key. With an empty user name the dialog closes unconfirmed, so
  // nothing is sent.
  void OnOK() override;
  // Update Context Name: the dialog's cancel command, so Esc and the close
  // box do the same. There is no way out without a request.
  void OnCancel() override;

 private:
  void Reset();
  UsmTable& table_;
};

}  // namespace corvane
