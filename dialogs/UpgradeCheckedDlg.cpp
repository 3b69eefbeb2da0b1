// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UpgradeCheckedDlg.h"

#include "dialogs/RefusalBox.h"
#include "dialogs/UpgradeAllDlg.h"
#include "dialogs/UpgradeDlg.h"
#include "platform/DataExchange.h"
#include "platform/Files.h"
#include "wire/FirmwareImage.h"

namespace corvane {

namespace {

// Runs the upgrade dialog for the checked cards and turns what was typed and ticked into one
// checked choice. OnInitDialog fills the controls from the fields the owner loaded, Browse
// replaces the file, and UpgradeNow takes one snapshot of the entries and passes it to
// CheckUpgradeChecked, which needs no window. A refusal leaves the dialog open. When the checks
// pass, the choice and the other fields are set before the dialog closes with OK.
Refusal Warn(const char* text, std::string entry) { return {text, "Warning", NoticeIcon::Warning, std::move(entry)}; }

// Both ends are allowed: for the wait, 1 to 86400, "300" gives 300 and "0" gives nothing. Text
// that is no number gives nothing too, so the caller has one refusal for both.
std::optional<int> InRange(const std::string& text, int low, int high) {
  const auto v = ReadInteger(text);
  if (!v || *v < low || *v > high) return std::nullopt;
  return v;
}

}  // namespace

Checked<UpgradeCheckedChoice> CheckUpgradeChecked(const UpgradeCheckedForm& form) {
  UpgradeCheckedChoice c;
  const Checked<std::string> name = CheckTransferFile(TransferFileRule::BatchFirmware, form.path);
  if (const auto* refusal = std::get_if<Refusal>(&name)) return *refusal;
  c.path = form.path;
  c.name = std::get<std::string>(name);
  if (TftpSizeProblem(form.path)) return Refusal{kTooLargeForTftp, "Warning", NoticeIcon::Warning, {}};
  // Every card is matched against what the image says it is.
  if (!QualifiesAsFirmwareName(c.name) || !IsCorrectUpgradeImage(ReadFirmwareImageInfo(form.path)))
    return Refusal{kNotUpgradeFile, "Error", NoticeIcon::None, {}};
  const auto atOnce = InRange(form.atOnce, 1, kMostCardsAtOnce);
  if (!atOnce) return Warn(kAtOnceRange, "atOnce");
  const auto first = InRange(form.first, 0, kMostFirstCards);
  if (!first) return Warn(kFirstRange, "first");
  c.rules.parallel = *atOnce;
  c.rules.canary = *first;
  // The wait counts only when verification is ticked: with the box clear, leftover text there
  // cannot refuse the upgrade, and verifySeconds stays empty.
  if (form.verify) {
    const auto wait = InRange(form.wait, 1, kMostWaitSeconds);
    if (!wait) return Warn(kWaitRange, "wait");
    c.verifySeconds = *wait;
  }
  c.match.allowOtherProduct = form.otherProduct;
  c.match.allowOlder = form.older;
  return c;
}

CUpgradeChecked::CUpgradeChecked(IWindowSystem& ws, CDialog* parent) : CDialogOf(ws, IDD_UPGRADE_CHECKED, parent) {}

bool CUpgradeChecked::OnInitDialog() {
  // A choice from an earlier opening must not outlive a Cancel in this one.
  choice.reset();
  Item(IDC_UC_PATH).SetText(firmwarePath);
  Item(IDC_UC_INFO).SetText(FileInformation(firmwareName, firmwarePath));
  Item(IDC_UC_AT_ONCE).SetText(form.atOnce);
  Item(IDC_UC_FIRST).SetText(form.first);
  Item(IDC_UC_WAIT).SetText(form.wait);
  Item(IDC_UC_AT_ONCE).SetLimitText(2);
  Item(IDC_UC_FIRST).SetLimitText(3);
  Item(IDC_UC_WAIT).SetLimitText(5);
  Item(IDC_UC_VERIFY).SetChecked(form.verify);
  Item(IDC_UC_OTHER_PRODUCT).SetChecked(form.otherProduct);
  Item(IDC_UC_OLDER).SetChecked(form.older);
  // Reads the verify box, so it comes after the box is set.
  ShowWait();
  Item(IDC_UC_ACCOUNT).SetText(batchAccount);
  Item(IDC_UC_PASSWORD).SetText(batchPassword);
  Item(IDC_UC_ACCOUNT).SetLimitText(int(kMaxBatchCredential));
  Item(IDC_UC_PASSWORD).SetLimitText(int(kMaxBatchCredential));
  return true;
}

void CUpgradeChecked::ShowWait() { Item(IDC_UC_WAIT).Enable(Item(IDC_UC_VERIFY).IsChecked()); }

void CUpgradeChecked::OnCommand(int id) {
  switch (id) {
    case IDC_UC_BROWSE: Browse(); break;
    case IDC_UC_NOW: UpgradeNow(); break;
    case IDC_UC_VERIFY: ShowWait(); break;
    default: CDialog::OnCommand(id);
  }
}

void CUpgradeChecked::Browse() {
  const auto path = Windows().OpenFile(View(), "", "");
  if (!path) return;
  // As Batch Upgrade: only the file's own name is tested.
  if (const auto refusal = CheckTransferName(TransferFileRule::BatchFirmware, BaseName(*path))) {
    ShowRefusal(*this, *refusal);
    return;
  }
  if (!pathRule.Fits(*path)) {
    MessageBox(pathRule.refusal, "Warning");
    return;
  }
  // Set only after both checks, so a refused pick leaves the earlier file in place.
  firmwarePath = *path;
  firmwareName = BaseName(*path);
  Item(IDC_UC_PATH).SetText(firmwarePath);
  Item(IDC_UC_INFO).SetText(FileInformation(firmwareName, firmwarePath));
}

UpgradeCheckedForm CUpgradeChecked::Entries() {
  UpgradeCheckedForm f;
  f.path = firmwarePath;
  f.atOnce = Item(IDC_UC_AT_ONCE).Text();
  f.first = Item(IDC_UC_FIRST).Text();
  f.wait = Item(IDC_UC_WAIT).Text();
  f.verify = Item(IDC_UC_VERIFY).IsChecked();
  f.otherProduct = Item(IDC_UC_OTHER_PRODUCT).IsChecked();
  f.older = Item(IDC_UC_OLDER).IsChecked();
  return f;
}

void CUpgradeChecked::UpgradeNow() {
  const UpgradeCheckedForm entries = Entries();
  Checked<UpgradeCheckedChoice> checked = CheckUpgradeChecked(entries);
  if (const auto* refusal = std::get_if<Refusal>(&checked)) {
    ShowRefusal(*this, *refusal);
    // The entry named by the refusal gets the focus; a refusal that names none of the three moves
    // nothing.
    const std::pair<const char*, Id> entryControls[] = {
        {"atOnce", IDC_UC_AT_ONCE}, {"first", IDC_UC_FIRST}, {"wait", IDC_UC_WAIT}};
    for (const auto& [entry, control] : entryControls)
      if (refusal->entry == entry && View()) View()->SetFocus(control);
    return;
  }
  form = entries;
  // The file is kept in firmwarePath, which Entries copies in afresh each time.
  form.path.clear();
  choice = std::move(std::get<UpgradeCheckedChoice>(checked));
  firmwareName = choice->name;
  // The control's limit is for typing; the cut to 16 holds for text that was loaded into it as
  // well.
  batchAccount = Item(IDC_UC_ACCOUNT).Text().substr(0, kMaxBatchCredential);
  batchPassword = Item(IDC_UC_PASSWORD).Text().substr(0, kMaxBatchCredential);
  EndDialog(IDOK);
}

}  // namespace corvane
