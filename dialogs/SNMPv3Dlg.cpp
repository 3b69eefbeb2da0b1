// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SNMPv3Dlg.h"

#include "dialogs/RefusalBox.h"

namespace corvane {

// Shows a card's USM table and turns one user action into a request in that same table.
// OnInitDialog fills the controls from table_; an accepted submit, a context update and a reset
// each replace table_ with the result of their Choose function and end with IDOK. The caller's
// table is held by reference, so it must outlive the dialog.
CSNMPv3::CSNMPv3(IWindowSystem& ws, CDialog* parent, UsmTable& table)
    : CDialogOf(ws, IDD_SNMPV3, parent), table_(table) {}

bool CSNMPv3::OnInitDialog() {
  for (int k = 0; k < kUsmUsers; ++k) {
    const int level = UserLevel(table_.securityLevels, k);
    Item(UsmRowId(k, UsmColumn::Name)).SetText(table_.users[std::size_t(k)].userName);
    Item(UsmRowId(k, UsmColumn::Level)).SetText(LevelText(level));
    // The stars follow from the level alone: a user with authentication but no privacy gets them
    // under Auth and a blank under Priv.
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
  // No user is selected at first, so a submit before any choice passes a negative index on to
  // ChooseUser.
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
  // Passwords typed for the previously selected user must not be submitted for this one.
  Item(IDC_USM_AUTH_PASSWORD).SetText("");
  Item(IDC_USM_PRIV_PASSWORD).SetText("");
}

void CSNMPv3::OnOK() {
  const UsmUserEntry entry{Item(IDC_USM_INDEX).CurSel(), Item(IDC_USM_USER_NAME).Text(), Item(IDC_USM_LEVEL).CurSel(),
                           Item(IDC_USM_AUTH_PASSWORD).Text(), Item(IDC_USM_PRIV_PASSWORD).Text()};
  const auto chosen = ChooseUser(table_, entry);
  if (std::holds_alternative<NothingToWrite>(chosen)) {
    // Closes as a submit would, but unconfirmed: there is nothing to write.
    table_.usmResetRequested = table_.contextUpdateRequested = false;
    EndDialog(IDCANCEL);
    return;
  }
  // Returns without EndDialog, so the entries stay on screen for correction and table_ is
  // unchanged.
  if (const auto* refusal = std::get_if<Refusal>(&chosen)) return ShowRefusal(*this, *refusal);
  table_ = std::get<UsmTable>(chosen);
  EndDialog(IDOK);
}

void CSNMPv3::OnCancel() {
  // Ends with IDOK although this is the cancel command, because IDCANCEL is the result OnOK uses
  // for nothing to write.
  table_ = ChooseContext(table_, Item(IDC_USM_CONTEXT).Text());
  EndDialog(IDOK);
}

void CSNMPv3::Reset() {
  table_ = ChooseReset(table_);
  EndDialog(IDOK);
}

}  // namespace corvane
