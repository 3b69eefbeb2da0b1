#include "settings/SnmpOperation.h"

namespace corvane {

void SnmpOperation::Start(const CapturedCard& card) {
  target_ = card;
  const int row = card.Find(ctx_.rows);
  if (row < 0) return;
  const std::string encoded(CardRequest("SNMPv3", ctx_.rows, row).Encode());
  if (encoded.empty() || !ctx_.endpoint.SendToDevice(encoded, ctx_.rows.Text(row, ColAddress), Peer::Settings)) return;
  pendingFrom_ = CardAddress(ctx_.rows.Text(row, ColAddress));
  // The timer restarts; the countdown is set only when it was not running.
  if (!ctx_.controller.Pending()) ctx_.controller.Start(5, false);
  else ctx_.controller.Start(ctx_.controller.Countdown(), false);
}

void SnmpOperation::OnUsmReply(FieldReader&, std::uint32_t sender) {
  if (!pendingFrom_ || *pendingFrom_ != sender) return;
  pendingFrom_.reset();
  ctx_.controller.Received(OperationState::UsmReceived);
}

void SnmpOperation::Step() {
  // The user table and its dialog come with the SNMPv3 dialog.
  ctx_.controller.Finish();
}

}  // namespace corvane
