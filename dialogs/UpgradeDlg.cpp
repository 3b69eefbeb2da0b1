#include "dialogs/UpgradeDlg.h"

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
  const std::string name = BaseName(firmwarePath);
  if (Item(IDC_UPG_PATH).Text().empty() || name.empty()) return Warn(kSelectFileFirst);
  const int row = rows_.Selected();
  if (row < 0 || row >= rows_.Count()) return Warn(kSelectDeviceFirst);
  // Any name goes, but a control byte would break the command's fields.
  if (HasControlByte(name)) {
    MessageBox(kIllegalFirmwareName, "Error");
    return;
  }
  if (!FitsTftpRequest(name)) {
    MessageBox(kNameTooLongForTftp, "Error");
    return;
  }
  if (!CanOpenForTransfer(firmwarePath)) return Warn(kCantOpenFile);
  firmwareName = name;
  card = CapturedCard::Capture(rows_, row);
  EndDialog(IDOK);
}

}  // namespace corvane
