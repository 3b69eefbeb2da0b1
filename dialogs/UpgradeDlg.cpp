// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UpgradeDlg.h"

#include "dialogs/RefusalBox.h"
#include "platform/Files.h"
#include "wire/FirmwareImage.h"

namespace corvane {

std::string FileInformation(const std::string& name, const std::string& path) {
  if (!QualifiesAsFirmwareName(name)) return {};
  return ReadFirmwareImageInfo(path).text;
}

CUpgrade::CUpgrade(IWindowSystem& ws, CDialog* parent, const IDeviceRows& rows)
    : CDialogOf(ws, IDD_UPGRADE, parent), rows_(rows) {}

bool CUpgrade::OnInitDialog() {
  card.reset();
  Item(IDC_UPG_PATH).SetText(firmwarePath);
  Item(IDC_UPG_INFO).SetText(FileInformation(firmwareName, firmwarePath));
  return true;
}

void CUpgrade::OnCommand(int id) {
  switch (id) {
    case IDC_UPG_BROWSE: Browse(); break;
    case IDC_UPG_NOW: UpgradeNow(); break;
    default: CDialog::OnCommand(id);
  }
}

void CUpgrade::Browse() {
  // Every file is listed; the names are not tested here (only at Upgrade Now).
  const auto path = Windows().OpenFile(View(), "", "");
  if (!path) return;
  if (!pathRule.Fits(*path)) {
    MessageBox(pathRule.refusal, "Warning");
    return;
  }
  firmwarePath = *path;
  firmwareName = BaseName(*path);
  Item(IDC_UPG_PATH).SetText(firmwarePath);
  Item(IDC_UPG_INFO).SetText(FileInformation(firmwareName, firmwarePath));
}

void CUpgrade::UpgradeNow() {
  // The name the card is told is the one the server maps back to this path:
  // both come from the path (a hand-edited Corvane.ini may disagree).
  if (Item(IDC_UPG_PATH).Text().empty()) return Warn(kSelectFileFirst);
  if (const auto refusal = CheckFileChosen(firmwarePath)) return ShowRefusal(*this, *refusal);
  const int row = rows_.Selected();
  if (row < 0 || row >= rows_.Count()) return Warn(kSelectDeviceFirst);
  const auto checked = CheckTransferFile(TransferFileRule::Firmware, firmwarePath);
  if (const auto* refusal = std::get_if<Refusal>(&checked)) return ShowRefusal(*this, *refusal);
  firmwareName = std::get<std::string>(checked);
  card = CapturedCard::Capture(rows_, row);
  EndDialog(IDOK);
}

}  // namespace corvane
