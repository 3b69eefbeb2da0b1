// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "IP & Account": a card's IPv4 address and its administrator account.
#include <string>

#include "devices/DeviceList.h"
#include "dialogs/InputTemplate.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kFillAddress = "Please fill in the IP Address field!";

class CInputDlg : public CDialogOf<InputDlgIds::Id> {
 public:
  using enum InputDlgIds::Id;
  CInputDlg(IWindowSystem& ws, CDialog* parent);

  IPv4Bytes address{};
  std::string account;
  std::string password;
  std::string hint = "Default: lilacfox";

  bool OnInitDialog() override;
  void OnOK() override;

  // The input step of the device list's Add and Modify.
  std::optional<AccountInput> Ask(const AccountInput& start);
};

}  // namespace corvane
