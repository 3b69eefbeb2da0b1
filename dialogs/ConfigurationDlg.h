// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CConfiguration, dialog 131: a card's system configuration for editing.
// It loads every control from the device configuration when it opens and,
// when OK's checks pass, stores the edited record back whole; nothing is
// stored while a check refuses, and the dialog then stays open with the
// user's entries.
#include <functional>
#include <string>

#include "dialogs/ConfigurationTemplate.h"
#include "operations/ConfigurationForm.h"
#include "wire/DeviceConfig.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kResetConfirm = "All of settings will be back to default values. Are you sure?";

class CConfiguration : public CDialogOf<ConfigurationIds::Id> {
 public:
  using enum ConfigurationIds::Id;
  using Id = ConfigurationIds::Id;
  CConfiguration(IWindowSystem& ws, CDialog* parent);

  // Opens modally on `record` for the card whose row shows `version` and
  // `model`; true when confirmed. With OK the record holds the edits; with
  // Reset to Default (resetRequested) it is unchanged.
  bool Edit(DeviceConfig& record, const std::string& version, const std::string& model);

  // Whether the edited record would go out as one SetConfigure.
  std::function<std::optional<Refusal>(const DeviceConfig&)> checkRequest;
  // The SNMPv3... button; the dialog stays open.
  std::function<void()> onSnmp;
  bool resetRequested = false;

  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  void SetRadio(Id first, Id second, RadioChoice choice);
  RadioChoice Radio(Id first, Id second);
  // The entries as the controls hold them, and the controls from entries.
  ConfigurationForm Form();
  void Show(const ConfigurationForm& form);
  // A check's message; an entry it names gets the focus back.
  void Refuse(const Refusal& refusal);
  void ResetToDefault();

  DeviceConfig* record_ = nullptr;
  std::string version_, model_;
};

}  // namespace corvane
