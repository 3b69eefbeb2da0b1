/*
 * Carries one card through reading, editing and writing its configuration, a stage at a time.
 * Start sends the request, a matching reply fills config_ and moves the controller on, and Step
 * edits that record and sends the result. Row numbers go stale while replies or the dialog are
 * awaited, so target_ is looked up again at each stage, and the work stops quietly when its row is
 * gone.
 */
#include "app/ConfigurationOperation.h"

namespace corvane {

ConfigurationOperation::ConfigurationOperation(OperationContext ctx, CDialog& owner, SnmpOperation& snmp)
    : ctx_(ctx), owner_(owner), snmp_(snmp), dialog_(owner.Windows(), &owner) {
  dialog_.checkRequest = [this](const DeviceConfig& c) { return Check(c); };
  dialog_.onSnmp = [this] {
    if (target_) snmp_.Start(*target_);
  };
}

bool ConfigurationOperation::Start(int row) {
  target_ = CapturedCard::Capture(ctx_.rows, row);
  if (!target_) return false;
  pendingFrom_.reset();
  newAddress_.reset();
  lastAnswer_.reset();
  ctx_.endpoint.Forget(Peer::SettingsNewAddress);
  const std::string encoded(CardRequest("Configure", ctx_.rows, row).Encode());
  if (encoded.empty() || !ctx_.endpoint.SendToDevice(encoded, target_->address, Peer::Settings)) return false;
  // Set only after a successful send, so a failed Start leaves no address that a stray reply could
  // match.
  pendingFrom_ = CardAddress(target_->address);
  ctx_.controller.Start(kConfigureTicks, true);
  return true;
}

void ConfigurationOperation::OnConfigureReply(FieldReader& fields, std::uint32_t sender) {
  // Only the answer to our own Configure while it is pending, and never
  // under the open dialog.
  if (dialogOpen_ || !pendingFrom_ || *pendingFrom_ != sender || !ctx_.controller.Pending()) return;
  // pendingFrom_ stays set on a malformed reply, so a later well-formed one can still be taken
  // within the countdown.
  if (!ReadConfigureReply(fields, config_)) return;  // dropped whole
  pendingFrom_.reset();
  ctx_.controller.Received(OperationState::ConfigReceived);
}

void ConfigurationOperation::Step() {
  ctx_.controller.Finish();  // before the dialog: ticks inside it find nothing to do
  const int row = target_ ? target_->Find(ctx_.rows) : -1;
  if (row < 0) return;
  dialogOpen_ = true;
  const bool confirmed = dialog_.Edit(config_, ctx_.rows.Text(row, ColVersion), ctx_.rows.Text(row, ColModel));
  dialogOpen_ = false;
  if (!confirmed) return;
  // Rows may have come and gone while the dialog was open.
  const int now = target_->Find(ctx_.rows);
  if (now < 0) return;
  if (dialog_.resetRequested) SendReset(now);
  else SendSetConfigure(now);
}

std::optional<Refusal> ConfigurationOperation::Check(const DeviceConfig& config) {
  const int row = target_ ? target_->Find(ctx_.rows) : -1;
  // A vanished card gives no refusal here; Step then finds no row after the dialog and sends
  // nothing.
  return row < 0 ? std::nullopt : CheckSendable(CardOf(ctx_.rows, row), config);
}

void ConfigurationOperation::SendReset(int row) {
  const std::string encoded(CardRequest("Reset", ctx_.rows, row).Encode());
  if (!encoded.empty()) ctx_.endpoint.SendToDevice(encoded, ctx_.rows.Text(row, ColAddress), Peer::Settings);
  ctx_.controller.BusyOff();
  owner_.MessageBox(kResetting, "Information", MbIcon::Information);
}

void ConfigurationOperation::SendSetConfigure(int row) {
  const BuiltRequest request = BuildSetConfigure(CardOf(ctx_.rows, row), config_);
  if (request.result != BuildResult::Ok) return;  // never sent shifted or cut
  const std::string& card = ctx_.rows.Text(row, ColAddress);
  ctx_.endpoint.SendToDevice(request.encoded, card, Peer::Settings);
  // A card that applies its new address at once answers from it.
  const std::uint32_t to = ToHostOrder(config_.ipAddress);
  if (to != 0 && CardAddress(card) != to) {
    newAddress_ = to;
    ctx_.endpoint.ExpectFrom(Peer::SettingsNewAddress, to);
  }
  ctx_.controller.Start(kSetConfigureTicks, true);
  ctx_.controller.Await(OperationState::AwaitSetConfigure, kSetConfigureTicks);
}

void ConfigurationOperation::OnSetConfigureReply(FieldReader& fields, std::uint32_t sender) {
  const bool fromNewAddress = newAddress_ && sender == *newAddress_;
  // The new address counts only while SetConfigure is awaited.
  if (fromNewAddress && ctx_.controller.State() != OperationState::AwaitSetConfigure) return;
  // Peeks through a copy, so the controller still reads the reply from its first field.
  FieldReader peek = fields;
  if (std::string_view word; peek.Next(word)) lastAnswer_ = std::string(word);
  if (newAddress_) {
    // One reply ends the wait for the new address, whichever of the two addresses it came from.
    newAddress_.reset();
    ctx_.endpoint.Forget(Peer::SettingsNewAddress);
  }
  ctx_.controller.OnSetConfigureReply(fields);
}

}  // namespace corvane
