// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UpgradeAllDlg.h"

#include "dialogs/RefusalBox.h"
#include "platform/Files.h"
#include "dialogs/UpgradeDlg.h"

namespace corvane {

CUpgradeAll::CUpgradeAll(IWindowSystem& ws, CDialog* parent) : CDialogOf(ws, IDD_UPGRADE_ALL, parent) {}

bool CUpgradeAll::OnInitDialog() {
  Item(IDC_ALL_PATH).SetText(firmwarePath);
  Item(IDC_ALL_INFO).SetText(FileInformation(firmwareName, firmwarePath));
  Item(IDC_ALL_ACCOUNT).SetText(batchAccount);
  Item(IDC_ALL_PASSWORD).SetText(batchPassword);
  // What is typed is what is kept: no more than the controller holds.
  Item(IDC_ALL_ACCOUNT).SetLimitText(int(kMaxBatchCredential));
  Item(IDC_ALL_PASSWORD).SetLimitText(int(kMaxBatchCredential));
  return true;
}

void CUpgradeAll::OnCommand(int id) {
  switch (id) {
    case IDC_ALL_BROWSE: Browse(); break;
    case IDC_ALL_NOW: UpgradeNow(); break;
    default: CDialog::OnCommand(id);
  }
}

void CUpgradeAll::Browse() {
  const auto path = Windows().OpenFile(View(), "", "");
  if (!path) return;
  // Only the file's own name is tested; its folders may hold anything.
  const std::string name = BaseName(*path);
  if (!NameAccepted(name)) return;
  if (!pathRule.Fits(*path)) {
    MessageBox(pathRule.refusal, "Warning");
    return;
  }
  firmwarePath = *path;
  firmwareName = name;
  Item(IDC_ALL_PATH).SetText(firmwarePath);
  Item(IDC_ALL_INFO).SetText(FileInformation(firmwareName, firmwarePath));
}

bool CUpgradeAll::NameAccepted(const std::string& name) {
  const auto refusal = CheckTransferName(TransferFileRule::BatchFirmware, name);
  if (refusal) ShowRefusal(*this, *refusal);
  return !refusal;
}

void CUpgradeAll::UpgradeNow() {
  // The name comes from the path, never from a disagreeing stored name: the
  // card is told exactly what the server maps back to this file.
  const auto checked = CheckTransferFile(TransferFileRule::BatchFirmware, firmwarePath);
  if (const auto* refusal = std::get_if<Refusal>(&checked)) return ShowRefusal(*this, *refusal);
  firmwareName = std::get<std::string>(checked);
  batchAccount = Item(IDC_ALL_ACCOUNT).Text().substr(0, kMaxBatchCredential);
  batchPassword = Item(IDC_ALL_PASSWORD).Text().substr(0, kMaxBatchCredential);
  EndDialog(IDOK);
}

}  // namespace corvane
