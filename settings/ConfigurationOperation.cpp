#include "settings/ConfigurationOperation.h"

namespace corvane {

bool ConfigurationOperation::Start(int row) {
  target_ = CapturedCard::Capture(ctx_.rows, row);
  if (!target_) return false;
  const std::string encoded(CardRequest("Configure", ctx_.rows, row).Encode());
  if (encoded.empty() || !ctx_.endpoint.SendToDevice(encoded, target_->address, Peer::Settings)) return false;
  pendingFrom_ = CardAddress(target_->address);
  ctx_.controller.Start(3, true);
  return true;
}

void ConfigurationOperation::OnConfigureReply(FieldReader&, std::uint32_t sender) {
  // Only the answer to our own pending Configure.
  if (!pendingFrom_ || *pendingFrom_ != sender) return;
  pendingFrom_.reset();
  ctx_.controller.Received(OperationState::ConfigReceived);
}

void ConfigurationOperation::Step() {
  // The device configuration and its dialog come with the Configuration dialog.
  ctx_.controller.Finish();
}

}  // namespace corvane
