// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CUpgrade, dialog 132: the firmware file for the selected card. It keeps no
// data of its own: the owner loads firmwarePath and firmwareName before it
// opens and takes them back afterwards, whatever the result (a Browse
// choice stays in memory after Exit too).
#include <optional>
#include <string>

#include "devices/DeviceRows.h"
#include "operations/TransferFileChecks.h"
#include "dialogs/UpgradeTemplates.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kSelectDeviceFirst = "Please select a device before upgrading!";

// The "File Information:" line for a chosen file: read only when its name
// holds ".bin"; empty otherwise or when the file cannot be read.
std::string FileInformation(const std::string& name, const std::string& path);

class CUpgrade : public CDialogOf<UpgradeIds::Id> {
 public:
  using enum UpgradeIds::Id;
  CUpgrade(IWindowSystem& ws, CDialog* parent, const IDeviceRows& rows);

  std::string firmwarePath;
  std::string firmwareName;
  PathRule pathRule;
  // Set by Upgrade Now: the card of the row selected at that moment.
  std::optional<CapturedCard> card;

  bool OnInitDialog() override;
  void OnCommand(int id) override;

 private:
  void Browse();
  void UpgradeNow();
  void Warn(const char* text) { MessageBox(text, "Warning"); }

  const IDeviceRows& rows_;
};

}  // namespace corvane
