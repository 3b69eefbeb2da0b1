#pragma once
// The configuration operation: Configure for the captured card, the reply
// into the device configuration, the Configuration dialog on the next tick,
// then SetConfigure or Reset; from the dialog, the SNMPv3 operation.
#include <optional>

#include "protocol/Operation.h"
#include "settings/SnmpOperation.h"
#include "window/Dialog.h"

namespace corvane {

class ConfigurationOperation {
 public:
  ConfigurationOperation(OperationContext ctx, CDialog& owner, SnmpOperation& snmp)
      : ctx_(ctx), owner_(owner), snmp_(snmp) {}

  // Button 1007: false when no row is selected or nothing could be sent.
  bool Start(int row);
  void OnConfigureReply(FieldReader& fields, std::uint32_t sender);
  // The controller's step of ConfigReceived.
  void Step();
  const std::optional<CapturedCard>& Target() const { return target_; }

 private:
  OperationContext ctx_;
  CDialog& owner_;
  SnmpOperation& snmp_;
  std::optional<CapturedCard> target_;
  std::optional<std::uint32_t> pendingFrom_;  // a Configure awaits its reply
};

}  // namespace corvane
