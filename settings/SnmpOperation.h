#pragma once
// The SNMPv3 operation: the SNMPv3 request for the captured card, the reply
// into the user table, the SNMPv3 dialog on the next tick and the write-back.
#include <optional>

#include "protocol/Operation.h"
#include "window/Dialog.h"

namespace corvane {

class SnmpOperation {
 public:
  SnmpOperation(OperationContext ctx, CDialog& owner) : ctx_(ctx), owner_(owner) {}

  // From the Configuration dialog's SNMPv3... button, for its card.
  void Start(const CapturedCard& card);
  void OnUsmReply(FieldReader& fields, std::uint32_t sender);
  // The controller's step of UsmReceived.
  void Step();
  const std::optional<CapturedCard>& Target() const { return target_; }

 private:
  OperationContext ctx_;
  CDialog& owner_;
  std::optional<CapturedCard> target_;
  std::optional<std::uint32_t> pendingFrom_;  // an SNMPv3 request awaits its reply
};

}  // namespace corvane
