#include "app/SnmpOperation.h"

namespace corvane {

void SnmpOperation::Start(const CapturedCard& card) {
  target_ = card;
  read_.reset();
  const int row = card.Find(ctx_.rows);
  if (row < 0) return;
  const std::string& address = ctx_.rows.Text(row, ColAddress);
  const auto from = CardAddress(address);
  const std::string encoded(CardRequest("SNMPv3", ctx_.rows, row).Encode());
  if (!from || encoded.empty() || !ctx_.endpoint.SendToDevice(encoded, address, Peer::Settings)) return;
  read_ = Wait{*from, kReadTicks};
  // Neither the state nor the busy state changes: the Configuration dialog
  // stays open and its own exchange goes on.
  ctx_.controller.Start(kReadTicks, false);
}

void SnmpOperation::OnUsmReply(FieldReader& fields, std::uint32_t sender) {
  // Never under the open dialog, and only the answer to our own request.
  if (dialogOpen_ || !WaitingFor(read_, sender)) return;
  if (!ParseUsmReply(fields, table_)) return;
  read_.reset();
  ctx_.controller.Received(OperationState::UsmReceived);
}

void SnmpOperation::OnSetUsmReply(FieldReader& fields, std::uint32_t sender) {
  // The request went out twice: the card's second "OK" finds no write waiting.
  if (!WaitingFor(write_, sender)) return;
  FieldReader peek = fields;
  if (std::string_view word; peek.Next(word) && word == "OK") write_.reset();
  ctx_.controller.OnSetUsmReply(fields);
}

void SnmpOperation::OnTick() {
  for (auto* wait : {&read_, &write_})
    if (*wait && (*wait)->ticksLeft > 0) --(*wait)->ticksLeft;
}

void SnmpOperation::Step() {
  // Idle before the dialog opens: ticks handled inside it find nothing to do.
  ctx_.controller.Finish();
  table_.usmResetRequested = false;
  dialogOpen_ = true;
  const int code = dialog_.DoModal();
  dialogOpen_ = false;
  if (code != IDOK || !target_) return;
  const int row = target_->Find(ctx_.rows);
  if (row < 0) return;
  const std::string address = ctx_.rows.Text(row, ColAddress);
  const auto from = CardAddress(address);
  if (!from) return;
  if (table_.usmResetRequested) {
    // No answer is awaited: the state stays Idle, the countdown unchanged.
    RequestBuilder request = CardRequest("ResetSNMPv3", ctx_.rows, row);
    Send(request, address);
    return;
  }
  RequestBuilder request = CardRequest("SetSNMPv3", ctx_.rows, row);
  if (table_.contextUpdateRequested) AppendUsmContext(request, table_);
  else AppendUsmUser(request, table_);
  if (request.Overflowed()) return;
  write_ = Wait{*from, kWriteTicks};
  ctx_.controller.Await(OperationState::AwaitSetUsm, kWriteTicks);
  Send(request, address);
}

// Once by the classful rule (the card's address or the broadcast), once more
// straight to the card.
void SnmpOperation::Send(RequestBuilder& request, const std::string& address) {
  const std::string encoded(request.Encode());
  if (encoded.empty()) return;
  ctx_.endpoint.SendToDevice(encoded, address, Peer::Settings);
  ctx_.endpoint.SendStraightToDevice(encoded, address, Peer::Settings);
}

}  // namespace corvane
