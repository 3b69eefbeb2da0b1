// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ConfigureAllDlg.h"

#include "dialogs/RefusalBox.h"
#include "platform/Files.h"
#include "dialogs/UpgradeAllDlg.h"

namespace corvane {

ConfigureAll::ConfigureAll(IWindowSystem& ws, CDialog* parent) : CDialogOf(ws, IDD_CONFIGURE_ALL, parent) {}

bool ConfigureAll::OnInitDialog() {
  Item(IDC_CFGALL_PATH).SetText(configPath);
  Item(IDC_CFGALL_ACCOUNT).SetText(batchAccount);
  Item(IDC_CFGALL_PASSWORD).SetText(batchPassword);
  Item(IDC_CFGALL_ACCOUNT).SetLimitText(int(kMaxBatchCredential));
  Item(IDC_CFGALL_PASSWORD).SetLimitText(int(kMaxBatchCredential));
  return true;
}

void ConfigureAll::OnCommand(int id) {
  switch (id) {
    case IDC_CFGALL_BROWSE: Browse(); break;
    case IDC_CFGALL_EDIT: Edit(); break;
    case IDC_CFGALL_UPLOAD: UploadNow(); break;
    default: CDialog::OnCommand(id);
  }
}

void ConfigureAll::Browse() {
  const auto path = Windows().OpenFile(View(), kIniFilter, "");
  if (!path) return;
  const std::string name = BaseName(*path);
  // A refused choice leaves the earlier one in place.
  if (!NameAccepted(name)) return;
  if (!pathRule.Fits(*path)) {
    MessageBox(pathRule.refusal, "Warning");
    return;
  }
  configPath = *path;
  configName = name;
  Item(IDC_CFGALL_PATH).SetText(configPath);
}

bool ConfigureAll::NameAccepted(const std::string& name) {
  const auto refusal = CheckTransferName(TransferFileRule::ConfigurationFile, name);
  if (refusal) ShowRefusal(*this, *refusal);
  return !refusal;
}

void ConfigureAll::Edit() {
  // Only a configuration file, and only as a local file: the path may come
  // from a hand-edited Corvane.ini and must never be taken for an address.
  // A failure says nothing.
  if (configPath.empty() || !IsConfigFileName(BaseName(configPath))) return;
  Windows().OpenLocalFile(configPath);
}

void ConfigureAll::UploadNow() {
  // The name the card is told comes from the path the server serves.
  const auto checked = CheckTransferFile(TransferFileRule::ConfigurationFile, configPath);
  if (const auto* refusal = std::get_if<Refusal>(&checked)) return ShowRefusal(*this, *refusal);
  configName = std::get<std::string>(checked);
  batchAccount = Item(IDC_CFGALL_ACCOUNT).Text().substr(0, kMaxBatchCredential);
  batchPassword = Item(IDC_CFGALL_PASSWORD).Text().substr(0, kMaxBatchCredential);
  EndDialog(IDOK);
}

}  // namespace corvane
