// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ConfigureAll, dialog 138: the configuration file (configure.ini or
// snmp.ini) for every checked card, and the account and password for the
// checked cards whose row holds no password. The owner loads the fields
// before it opens; the file fields come back whatever the result, the
// account and password only with OK. The file's contents are never read.
#include <string>
#include <string_view>

#include "dialogs/ConfigureAllTemplate.h"
#include "operations/TransferFileChecks.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kIniFilter = "ini (*.ini)|*.ini||";

class ConfigureAll : public CDialogOf<ConfigureAllIds::Id> {
 public:
  using enum ConfigureAllIds::Id;
  ConfigureAll(IWindowSystem& ws, CDialog* parent);

  std::string configPath;
  std::string configName;
  std::string batchAccount;
  std::string batchPassword;
  PathRule pathRule;

  bool OnInitDialog() override;
  void OnCommand(int id) override;

 private:
  void Browse();
  void Edit();
  void UploadNow();
  // The bare name's checks at Browse and at Upload Now; false after the message.
  bool NameAccepted(const std::string& name);
};

}  // namespace corvane
