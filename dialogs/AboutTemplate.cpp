// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/AboutTemplate.h"

namespace corvane {

DialogTemplate AboutTemplate() {
  return {IDD_ABOUTBOX, "About QUIVA Configurator", {{IDOK, ControlKind::DefPushButton, "OK"}}};
}

std::vector<const char*> AboutStaticTexts() {
  return {"QUIVA Configurator", "Finds, configures and upgrades the network cards of power equipment on a LAN."};
}

}  // namespace corvane
