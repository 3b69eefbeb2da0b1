// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/InputDlg.h"

#include "dialogs/InputTemplate.h"

namespace corvane {

// Collects a card's address and account in one modal run: Ask loads the members, OnInitDialog
// copies them into the controls, and OnOK copies accepted entries back before it ends the dialog.
CInputDlg::CInputDlg(IWindowSystem& ws, CDialog* parent) : CDialogOf(ws, IDD_INPUT, parent) {}

bool CInputDlg::OnInitDialog() {
  Item(IDC_INPUT_ACCOUNT).SetText(account);
  Item(IDC_INPUT_PASSWORD).SetText(password);
  Item(IDC_INPUT_HINT).SetText(hint);
  Item(IDC_INPUT_ACCOUNT).SetLimitText(int(kMaxAccount));
  Item(IDC_INPUT_PASSWORD).SetLimitText(int(kMaxPassword));
  Item(IDC_INPUT_ADDRESS).SetAddress(address);
  // A card that already has an address keeps it: only the account changes.
  Item(IDC_INPUT_ADDRESS).Enable(address[0] == 0);
  return true;
}

void CInputDlg::OnOK() {
  IPv4Bytes a{};
  const int filled = Item(IDC_INPUT_ADDRESS).GetAddress(a);
  if (filled != 4 || (a[0] | a[1] | a[2] | a[3]) == 0) {
    MessageBox(kFillAddress, "Warning");
    return;
  }
  address = a;
  account = Item(IDC_INPUT_ACCOUNT).Text().substr(0, kMaxAccount);
  password = Item(IDC_INPUT_PASSWORD).Text().substr(0, kMaxPassword);
  EndDialog(IDOK);
}

std::optional<AccountInput> CInputDlg::Ask(const AccountInput& start) {
  address = start.address;
  account = start.account;
  password = start.password;
  if (DoModal() != IDOK) return std::nullopt;
  return AccountInput{address, account, password};
}

}  // namespace corvane
