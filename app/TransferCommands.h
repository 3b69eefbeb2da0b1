// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's transfer commands: Upgrade (1008), Batch Upgrade (1009)
// and Batch Configuration (1010) with their dialogs, and the progress window
// that follows every fetch. Each command loads its dialog from the transfer
// files, takes the choice back (a Browse stays in memory after Exit too),
// and on confirmation starts its job and saves Corvane.ini.
#include <string>

#include <functional>

#include "app/PacedTransfers.h"
#include "app/TransferFiles.h"
#include "devices/DeviceList.h"
#include "dialogs/ConfigureAllDlg.h"
#include "tftp/TftpSocket.h"
#include "dialogs/ProgressDlg.h"
#include "dialogs/UpgradeAllDlg.h"
#include "dialogs/UpgradeDlg.h"

namespace corvane {

class TransferCommands {
 public:
  TransferCommands(IWindowSystem& ws, CDialog& window, DeviceList& devices, TransferFiles& files,
                   const std::string& settingsDirectory, PacedTransfers& transfers, TftpSocket& tftp);

  void Upgrade();
  void BatchUpgrade();
  void BatchConfiguration();
  // Timer 3 found the window requested: it runs modally until a transfer
  // ends or the user closes it.
  void OpenProgress();
  // The TFTP server's effects: the bar, the window's end, the jobs.
  void OnTftpEffect(const TftpEffect& effect);

  CProgress& Progress() { return progress_; }
  // Shared by both batch dialogs (and the fleet tools); empty when the
  // window opens, never saved.
  const CardCredentials& BatchCredentials() const { return batch_; }
  CardCredentials& SharedBatch() { return batch_; }
  // Whether a fleet tool runs: the commands then wait for it (set by the window).
  std::function<bool()> fleetRunning;

 private:
  PathRule SettingsPathRule() const;
  void Save();
  // False, after its message, while a fleet tool runs.
  bool MayStart();

  CDialog& window_;
  DeviceList& devices_;
  TransferFiles& files_;
  const std::string& settingsDirectory_;
  PacedTransfers& paced_;
  TftpSocket& tftp_;
  CardCredentials batch_;
  CUpgrade upgradeDlg_;
  CUpgradeAll upgradeAllDlg_;
  ConfigureAll configureAllDlg_;
  CProgress progress_;
};

}  // namespace corvane
