#pragma once
// The configuration operation: Configure for the captured card, the reply
// into the device configuration, the Configuration dialog on the next tick,
// then SetConfigure or Reset; from the dialog, the SNMPv3 operation.
//
// A Configure reply counts only while a Configure to the captured card is
// pending and never while the dialog is open, so a second reply can neither
// reopen the dialog nor change the record under it. Every request goes to
// the captured card, wherever its row is by then.
#include <optional>
#include <string>

#include "wire/DeviceConfig.h"
#include "operations/Operation.h"
#include "dialogs/ConfigurationDlg.h"
#include "app/SnmpOperation.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kResetting = "Please wait while the SNMP card is resetting.";
inline constexpr int kConfigureTicks = 3;
inline constexpr int kSetConfigureTicks = 10;

class ConfigurationOperation {
 public:
  ConfigurationOperation(OperationContext ctx, CDialog& owner, SnmpOperation& snmp);

  // Button 1007: false when no row is selected or nothing could be sent.
  bool Start(int row);
  void OnConfigureReply(FieldReader& fields, std::uint32_t sender);
  // The card's answer to SetConfigure, from its address or from the one it
  // is being given.
  void OnSetConfigureReply(FieldReader& fields, std::uint32_t sender);
  // The controller's step of ConfigReceived.
  void Step();

  const std::optional<CapturedCard>& Target() const { return target_; }
  const DeviceConfig& Config() const { return config_; }
  CConfiguration& Dialog() { return dialog_; }
  bool DialogOpen() const { return dialogOpen_; }
  // The word of the last SetConfigure reply ("OK" on success).
  const std::optional<std::string>& LastAnswer() const { return lastAnswer_; }

 private:
  std::optional<Refusal> Check(const DeviceConfig& config);
  void SendReset(int row);
  void SendSetConfigure(int row);

  OperationContext ctx_;
  CDialog& owner_;
  SnmpOperation& snmp_;
  DeviceConfig config_;
  CConfiguration dialog_;
  std::optional<CapturedCard> target_;
  std::optional<std::uint32_t> pendingFrom_;  // a Configure awaits its reply
  std::optional<std::uint32_t> newAddress_;   // SetConfigure moves the card here
  bool dialogOpen_ = false;
  std::optional<std::string> lastAnswer_;
};

}  // namespace corvane
