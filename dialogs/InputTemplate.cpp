// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/InputTemplate.h"

namespace corvane {

// Describes the account dialog as data: controls that the dialog code reaches by identifier go
// into the template, while captions that have no identifier are returned as a separate list.
DialogTemplate InputTemplate() {
  using K = ControlKind;
  using enum InputDlgIds::Id;
  return {IDD_INPUT,
          "IP & Account",
          {
              {IDC_INPUT_ADDRESS, K::IPAddress, nullptr},
              {IDC_INPUT_ACCOUNT, K::Edit, nullptr},
              {IDC_INPUT_PASSWORD, K::PasswordEdit, nullptr},
              {IDC_INPUT_HINT, K::Static, "Default: lilacfox"},
              {IDOK, K::DefPushButton, "OK"},
          }};
}

std::vector<const char*> InputStaticTexts() {
  return {"SNMP Device Address", "IP Address:", "Account:", "Password:", "Administrator Account", "Default: admin"};
}

}  // namespace corvane
