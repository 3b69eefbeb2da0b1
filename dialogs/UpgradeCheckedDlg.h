// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CUpgradeChecked, dialog 140: the firmware image for every checked card
// (with what the Upgrade dialog shows of it), how many cards at once, a
// canary of the first cards, the verification and its wait, and which cards
// that do not fit the image are sent it anyway; and the account and password
// for the checked cards whose row holds no password. The owner loads the
// fields before it opens; the file comes back whatever the result, the
// rest only with OK, in `choice`.
#include <optional>
#include <string>

#include "dialogs/FleetTemplates.h"
#include "fleet/Scheduler.h"
#include "fleet/TransferJob.h"
#include "operations/TransferFileChecks.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr int kMostCardsAtOnce = kTftpMaxSessions;
inline constexpr int kMostFirstCards = 256;
inline constexpr int kMostWaitSeconds = 86400;
inline constexpr const char* kAtOnceRange = "Enter a number from 1 to 10 for the cards at once.";
inline constexpr const char* kFirstRange = "Enter a number from 0 to 256 for the first cards.";
inline constexpr const char* kWaitRange = "Enter a number of seconds from 1 to 86400 for the wait.";
inline constexpr const char* kTooLargeForTftp = "The file is too large to transfer by TFTP.";

// The dialog's entries as typed and ticked.
struct UpgradeCheckedForm {
  std::string path;
  std::string atOnce = "1", first = "0", wait = "300";
  bool verify = true, otherProduct = false, older = false;
};

// What the checked cards are upgraded with.
struct UpgradeCheckedChoice {
  std::string path, name;  // the image, and the name the cards are told
  FleetRules rules;
  std::optional<int> verifySeconds;
  MatchRule match;
};

// Upgrade Now's checks, in order: the file as Batch Upgrade takes it, one
// the TFTP server can send, a correct upgrade image (the cards are matched
// against its product and version), then the numbers. A refusal of a
// number names its entry ("atOnce", "first", "wait").
Checked<UpgradeCheckedChoice> CheckUpgradeChecked(const UpgradeCheckedForm& form);

class CUpgradeChecked : public CDialogOf<UpgradeCheckedIds::Id> {
 public:
  using enum UpgradeCheckedIds::Id;
  using Id = UpgradeCheckedIds::Id;
  CUpgradeChecked(IWindowSystem& ws, CDialog* parent);

  std::string firmwarePath;
  std::string firmwareName;
  std::string batchAccount;
  std::string batchPassword;
  PathRule pathRule;
  // The entries besides the file, kept from one opening to the next.
  UpgradeCheckedForm form;
  // Set by Upgrade Now.
  std::optional<UpgradeCheckedChoice> choice;

  bool OnInitDialog() override;
  void OnCommand(int id) override;

 private:
  void Browse();
  void UpgradeNow();
  UpgradeCheckedForm Entries();
  void ShowWait();
};

}  // namespace corvane
