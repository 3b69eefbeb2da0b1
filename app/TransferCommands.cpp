// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TransferCommands.h"

#include "app/RunsNow.h"

namespace corvane {

TransferCommands::TransferCommands(IWindowSystem& ws, CDialog& window, DeviceList& devices, TransferFiles& files,
                                   const std::string& settingsDirectory, PacedTransfers& paced, TftpSocket& tftp)
    : window_(window),
      devices_(devices),
      files_(files),
      settingsDirectory_(settingsDirectory),
      paced_(paced),
      tftp_(tftp),
      upgradeDlg_(ws, &window, devices),
      upgradeAllDlg_(ws, &window),
      configureAllDlg_(ws, &window),
      progress_(ws, &window) {
  paced_.closeProgress = [this] { progress_.Close(); };
}

PathRule TransferCommands::SettingsPathRule() const { return {PathFitsSettingsFile, kPathBreaksSettingsFile}; }

void TransferCommands::Save() { SaveTransferFiles(settingsDirectory_, files_); }

bool TransferCommands::MayStart() {
  if (!fleetRunning || !fleetRunning()) return true;
  window_.MessageBox(kFleetToolRuns, "Warning", MbIcon::Warning);
  return false;
}

void TransferCommands::Upgrade() {
  if (devices_.Count() == 0 || devices_.Selected() < 0) return;
  if (!MayStart()) return;
  CUpgrade& d = upgradeDlg_;
  d.firmwarePath = files_.firmwarePath;
  d.firmwareName = files_.firmwareName;
  d.pathRule = SettingsPathRule();
  const int result = d.DoModal();
  files_.firmwarePath = d.firmwarePath;
  files_.firmwareName = d.firmwareName;
  if (result != IDOK || !d.card) return;
  // The card selected at Upgrade Now, wherever its row goes meanwhile.
  paced_.StartUpgrade(*d.card, files_.firmwarePath, files_.firmwareName);
  Save();
}

void TransferCommands::BatchUpgrade() {
  if (devices_.Count() == 0) return;
  if (!MayStart()) return;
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
  paced_.StartBatch(true, files_.firmwarePath, files_.firmwareName, batch_);
  Save();
}

void TransferCommands::BatchConfiguration() {
  if (devices_.Count() == 0) return;
  if (!MayStart()) return;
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
  paced_.StartBatch(false, files_.configPath, files_.configName, batch_);
  Save();
}

void TransferCommands::OpenProgress() { progress_.Open(tftp_.Server().BlockCount(), paced_.ProgressCaption()); }

void TransferCommands::OnTftpEffect(const TftpEffect& effect) {
  switch (effect.kind) {
    case TftpEffect::Accepted:
      paced_.Accepted(effect.ip, effect.name);
      break;
    case TftpEffect::Progress:
      progress_.SetPosition(effect.block);
      break;
    case TftpEffect::Completed:
      // The window closes before the completion's message or the next row.
      progress_.Close();
      paced_.Completed(effect.ip);
      break;
    case TftpEffect::Abandoned:
      progress_.Close();
      paced_.Abandoned(effect.ip);
      break;
    default:
      break;
  }
}

}  // namespace corvane
