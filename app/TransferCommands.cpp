// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TransferCommands.h"

namespace corvane {

TransferCommands::TransferCommands(IWindowSystem& ws, CDialog& window, DeviceList& devices, TransferFiles& files,
                                   const std::string& settingsDirectory, OperationHub& hub, TftpSocket& tftp)
    : devices_(devices),
      files_(files),
      settingsDirectory_(settingsDirectory),
      hub_(hub),
      tftp_(tftp),
      upgradeDlg_(ws, &window, devices),
      upgradeAllDlg_(ws, &window),
      configureAllDlg_(ws, &window),
      progress_(ws, &window) {
  hub_.closeProgress = [this] { progress_.Close(); };
}

PathRule TransferCommands::SettingsPathRule() const { return {PathFitsSettingsFile, kPathBreaksSettingsFile}; }

void TransferCommands::Save() { SaveTransferFiles(settingsDirectory_, files_); }

void TransferCommands::Upgrade() {
  if (devices_.Count() == 0 || devices_.Selected() < 0) return;
  CUpgrade& d = upgradeDlg_;
  d.firmwarePath = files_.firmwarePath;
  d.firmwareName = files_.firmwareName;
  d.pathRule = SettingsPathRule();
  const int result = d.DoModal();
  files_.firmwarePath = d.firmwarePath;
  files_.firmwareName = d.firmwareName;
  if (result != IDOK || !d.card) return;
  // The card selected at Upgrade Now, wherever its row goes meanwhile.
  hub_.StartUpgrade(*d.card, files_.firmwarePath, files_.firmwareName);
  Save();
}

void TransferCommands::BatchUpgrade() {
  if (devices_.Count() == 0) return;
  // Before the dialog: the old marks go even if the user leaves with Exit.
  devices_.ClearColumn(ColUpgrade);
  CUpgradeAll& d = upgradeAllDlg_;
  d.firmwarePath = files_.firmwarePath;
  d.firmwareName = files_.firmwareName;
  d.batchAccount = batch_.account;
  d.batchPassword = batch_.password;
  d.pathRule = SettingsPathRule();
  const int result = d.DoModal();
  files_.firmwarePath = d.firmwarePath;
  files_.firmwareName = d.firmwareName;
  if (result != IDOK) return;
  batch_ = {d.batchAccount, d.batchPassword};
  hub_.StartBatch(true, files_.firmwarePath, files_.firmwareName, batch_);
  Save();
}

void TransferCommands::BatchConfiguration() {
  if (devices_.Count() == 0) return;
  devices_.ClearColumn(ColConfigure);
  ConfigureAll& d = configureAllDlg_;
  d.configPath = files_.configPath;
  d.configName = files_.configName;
  d.batchAccount = batch_.account;
  d.batchPassword = batch_.password;
  d.pathRule = SettingsPathRule();
  const int result = d.DoModal();
  files_.configPath = d.configPath;
  files_.configName = d.configName;
  if (result != IDOK) return;
  batch_ = {d.batchAccount, d.batchPassword};
  hub_.StartBatch(false, files_.configPath, files_.configName, batch_);
  Save();
}

void TransferCommands::OpenProgress() { progress_.Open(tftp_.Server().BlockCount(), hub_.ProgressCaption()); }

void TransferCommands::OnTftpEffect(const TftpEffect& effect) {
  switch (effect.kind) {
    case TftpEffect::Accepted:
      hub_.TransferAccepted(effect.ip, effect.name);
      break;
    case TftpEffect::Progress:
      progress_.SetPosition(effect.block);
      break;
    case TftpEffect::Completed:
      // The window closes before the completion's message or the next row.
      progress_.Close();
      hub_.TransferCompleted(effect.ip);
      break;
    case TftpEffect::Abandoned:
      progress_.Close();
      hub_.TransferAbandoned(effect.ip);
      break;
    default:
      break;
  }
}

}  // namespace corvane
