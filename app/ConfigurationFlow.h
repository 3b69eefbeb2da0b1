// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's Configuration...: the card's record read, the Configuration
// dialog opened on it by the controller's tick, the record written back or
// the card reset; and SNMPv3... of that dialog, whose table opens in the
// SNMPv3 dialog above it. Both run on the controller and its exchanges and
// keep the card captured when Configuration... was pressed.
#include <optional>

#include "devices/DeviceList.h"
#include "dialogs/ConfigurationDlg.h"
#include "dialogs/SNMPv3Dlg.h"
#include "operations/ConfigurationOperation.h"
#include "operations/Exchanges.h"
#include "operations/OperationController.h"
#include "operations/SnmpOperation.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kResetting = "Please wait while the SNMP card is resetting.";

class ConfigurationFlow : private ConfigurationOperation::Host,
                          private SnmpOperation::Host,
                          private IConfigurationEditor,
                          private IUsmEditor {
 public:
  ConfigurationFlow(CDialog& window, OperationController& controller, Exchanges& exchanges,
                    ProtocolEndpoint& endpoint, DeviceList& devices);

  // Configuration... for the card of `row`; false when nothing was sent.
  bool Start(int row);
  // SNMPv3... of the open Configuration dialog, for its card.
  void StartUsm();
  // The controller's steps: a record or a table arrived, its dialog opens.
  void RecordArrived();
  void TableArrived();

  const ConfigurationOperation& Operation() const { return configuration_; }
  const SnmpOperation& Snmp() const { return snmp_; }
  CConfiguration& Dialog() { return configurationDlg_; }

 private:
  CardSource SourceOf(const CapturedCard& card) const;
  // ConfigurationOperation::Host
  void ConfigurationWaiting(bool write) override;
  void ConfigurationRead() override { controller_.On(ControllerEvent::ConfigureReplied); }
  void ConfigurationAnswered(const std::string&) override { controller_.On(ControllerEvent::SetConfigureOther); }
  void Ended(const ConfigurationOutcome& outcome) override;
  // SnmpOperation::Host
  void UsmWaiting(bool write) override;
  void TableRead() override { controller_.On(ControllerEvent::UsmReplied); }
  void UsmAnswered(const std::string&) override { controller_.On(ControllerEvent::SetUsmOther); }
  void Ended(const UsmOutcome& outcome) override;
  // The editors: the dialogs.
  ConfigurationEdit EditConfiguration(const DeviceConfig& read) override;
  UsmEdit EditUsm(const UsmTable& read) override;

  CDialog& window_;
  OperationController& controller_;
  DeviceList& devices_;
  std::optional<CapturedCard> card_;
  ConfigurationOperation configuration_;
  SnmpOperation snmp_;
  UsmTable usmTable_;
  CConfiguration configurationDlg_;
  CSNMPv3 usmDlg_;
};

}  // namespace corvane
