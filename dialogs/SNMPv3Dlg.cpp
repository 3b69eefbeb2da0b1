#include "dialogs/SNMPv3Dlg.h"

#include "wire/LocalizedKey.h"

namespace corvane {

CSNMPv3::CSNMPv3(IWindowSystem& ws, CDialog* parent, UsmTable& table)
    : CDialogOf(ws, IDD_SNMPV3, parent), table_(table) {}

bool CSNMPv3::OnInitDialog() {
  for (int k = 0; k < kUsmUsers; ++k) {
    const int level = UserLevel(table_.securityLevels, k);
    Item(UsmRowId(k, UsmColumn::Name)).SetText(table_.users[std::size_t(k)].userName);
    Item(UsmRowId(k, UsmColumn::Level)).SetText(LevelText(level));
    Item(UsmRowId(k, UsmColumn::Auth)).SetText(level >= kAuthNoPriv ? kStars : "");
    Item(UsmRowId(k, UsmColumn::Priv)).SetText(level >= kAuthPriv ? kStars : "");
  }
  // The limits bind typing only: what is typed is what is used, and a
  // longer text from the card is kept whole.
  Item(IDC_USM_USER_NAME).SetLimitText(int(kMaxUsmName));
  Item(IDC_USM_CONTEXT).SetLimitText(int(kMaxUsmName));
  Item(IDC_USM_AUTH_PASSWORD).SetLimitText(int(kMaxUsmPassword));
  Item(IDC_USM_PRIV_PASSWORD).SetLimitText(int(kMaxUsmPassword));
  Item(IDC_USM_CONTEXT).SetText(table_.contextName);
  auto& index = Item(IDC_USM_INDEX);
  index.ResetContent();
  for (int k = 1; k <= kUsmUsers; ++k) index.AddString(std::to_string(k));
  index.SetCurSel(-1);
  auto& level = Item(IDC_USM_LEVEL);
  level.ResetContent();
  for (const char* text : kLevelTexts) level.AddString(text);
  level.SetCurSel(-1);
  for (auto id : {IDC_USM_USER_NAME, IDC_USM_AUTH_PASSWORD, IDC_USM_PRIV_PASSWORD}) Item(id).SetText("");
  return true;
}

void CSNMPv3::OnCommand(int id) {
  if (id == IDC_USM_RESET) Reset();
  else CDialog::OnCommand(id);
}

void CSNMPv3::OnSelChange(int id) {
  if (id != IDC_USM_INDEX) return;
  const int user = Item(IDC_USM_INDEX).CurSel();
  if (user < 0 || user >= kUsmUsers) return;
  Item(IDC_USM_USER_NAME).SetText(table_.users[std::size_t(user)].userName);
  // A level without a name (3) leaves the level list without a selection.
  const int level = UserLevel(table_.securityLevels, user);
  Item(IDC_USM_LEVEL).SetCurSel(level < kUsmLevels ? level : -1);
  Item(IDC_USM_AUTH_PASSWORD).SetText("");
  Item(IDC_USM_PRIV_PASSWORD).SetText("");
}

void CSNMPv3::OnOK() {
  const std::string name = Item(IDC_USM_USER_NAME).Text();
  if (name.empty()) {
    // Closes as a submit would, but unconfirmed: there is nothing to write.
    table_.usmResetRequested = table_.contextUpdateRequested = false;
    EndDialog(IDCANCEL);
    return;
  }
  const int user = Item(IDC_USM_INDEX).CurSel();
  const int level = Item(IDC_USM_LEVEL).CurSel();
  if (user < 0 || user >= kUsmUsers || level < 0 || level >= kUsmLevels) {
    MessageBox(kChooseIndexAndLevel, "Warning", MbIcon::Warning);
    return;
  }
  const std::string auth = level >= kAuthNoPriv ? Item(IDC_USM_AUTH_PASSWORD).Text() : std::string();
  if (level >= kAuthNoPriv && auth.size() < kMinUsmPassword) {
    MessageBox(kAuthPasswordTooShort, "Error", MbIcon::Warning);
    return;
  }
  const std::string priv = level >= kAuthPriv ? Item(IDC_USM_PRIV_PASSWORD).Text() : std::string();
  if (level >= kAuthPriv && priv.size() < kMinUsmPassword) {
    MessageBox(kPrivPasswordTooShort, "Error", MbIcon::Warning);
    return;
  }
  table_.editedUser = user;
  table_.editedLevel = level;
  table_.users[std::size_t(user)].userName = name;
  table_.securityLevels = WithUserLevel(table_.securityLevels, user, level);
  // A key the level does not use goes out as zeros, never as an earlier secret.
  table_.authKey = level >= kAuthNoPriv ? passwordToLocalizedKey(auth, table_.engineId) : UsmKey{};
  table_.privKey = level >= kAuthPriv ? passwordToLocalizedKey(priv, table_.engineId) : UsmKey{};
  table_.usmResetRequested = table_.contextUpdateRequested = false;
  EndDialog(IDOK);
}

void CSNMPv3::OnCancel() {
  table_.contextName = Item(IDC_USM_CONTEXT).Text();
  table_.contextUpdateRequested = true;
  table_.usmResetRequested = false;
  EndDialog(IDOK);
}

void CSNMPv3::Reset() {
  table_.usmResetRequested = true;
  table_.contextUpdateRequested = false;
  EndDialog(IDOK);
}

}  // namespace corvane
