// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CUpgradeAll, dialog 137: the firmware file for every checked card, and the
// account and password for the checked cards whose row holds no password.
// The owner loads the fields before it opens; the file fields come back
// whatever the result, the account and password only with OK.
#include <string>

#include "operations/TransferFileChecks.h"
#include "dialogs/UpgradeTemplates.h"
#include "window/Dialog.h"

namespace corvane {

// The batch account and password, as the controller keeps them.
inline constexpr std::size_t kMaxBatchCredential = 16;

class CUpgradeAll : public CDialogOf<UpgradeAllIds::Id> {
 public:
  using enum UpgradeAllIds::Id;
  CUpgradeAll(IWindowSystem& ws, CDialog* parent);

  std::string firmwarePath;
  std::string firmwareName;
  std::string batchAccount;
  std::string batchPassword;
  PathRule pathRule;

  bool OnInitDialog() override;
  void OnCommand(int id) override;

 private:
  void Browse();
  void UpgradeNow();
  // The bare name's checks at Browse and at Upgrade Now; false after the message.
  bool NameAccepted(const std::string& name);
};

}  // namespace corvane
