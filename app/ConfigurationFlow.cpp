// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ConfigurationFlow.h"

namespace corvane {

ConfigurationFlow::ConfigurationFlow(CDialog& window, OperationController& controller, Exchanges& exchanges,
                                     ProtocolEndpoint& endpoint, DeviceList& devices)
    : window_(window),
      controller_(controller),
      devices_(devices),
      configuration_(exchanges, endpoint, *this, *this, ErrorReplies::ToController),
      snmp_(exchanges, endpoint, *this, *this, ErrorReplies::ToController),
      configurationDlg_(window.Windows(), &window),
      // The SNMPv3 dialog opens over the main window; the toolkit stacks it
      // above the open Configuration dialog.
      usmDlg_(window.Windows(), &window, usmTable_) {
  configurationDlg_.onSnmp = [this] { StartUsm(); };
}

CardSource ConfigurationFlow::SourceOf(const CapturedCard& card) const {
  return [this, card]() -> std::optional<CardAccess> {
    const int row = card.Find(devices_);
    if (row < 0) return std::nullopt;
    return CardAccess{devices_.Text(row, ColAddress), devices_.Text(row, ColMac), devices_.Text(row, ColAccount),
                      devices_.Password(row)};
  };
}

bool ConfigurationFlow::Start(int row) {
  card_ = CapturedCard::Capture(devices_, row);
  if (!card_) return false;
  return configuration_.Start(SourceOf(*card_));
}

void ConfigurationFlow::StartUsm() {
  if (card_) snmp_.Start(SourceOf(*card_));
}

void ConfigurationFlow::RecordArrived() {
  controller_.On(ControllerEvent::DialogOpening);
  configuration_.Edit();
}

void ConfigurationFlow::TableArrived() {
  controller_.On(ControllerEvent::DialogOpening);
  snmp_.Edit();
}

void ConfigurationFlow::ConfigurationWaiting(bool write) {
  controller_.On(write ? ControllerEvent::SetConfigureSent : ControllerEvent::ConfigurePressed);
}

void ConfigurationFlow::Ended(const ConfigurationOutcome& outcome) {
  switch (outcome.result) {
    case ConfigurationOutcome::Written:
      controller_.On(ControllerEvent::SetConfigureOk);
      break;
    case ConfigurationOutcome::ResetSent:
      controller_.On(ControllerEvent::ResetSent);
      window_.MessageBox(kResetting, "Information", MbIcon::Information);
      break;
    default:
      break;  // the controller's countdown tells of silence; "Error" goes to it directly
  }
}

ConfigurationEdit ConfigurationFlow::EditConfiguration(const DeviceConfig& read) {
  const int row = card_ ? card_->Find(devices_) : -1;
  if (row < 0) return {};
  configurationDlg_.checkRequest = [this](const DeviceConfig& c) -> std::optional<Refusal> {
    const auto card = SourceOf(*card_)();
    return card ? CheckSendable(*card, c) : std::nullopt;
  };
  DeviceConfig record = read;
  if (!configurationDlg_.Edit(record, devices_.Text(row, ColVersion), devices_.Text(row, ColModel))) return {};
  if (configurationDlg_.resetRequested) return {ConfigurationEdit::Reset, read};
  return {ConfigurationEdit::Write, record};
}

void ConfigurationFlow::UsmWaiting(bool write) {
  // The SNMPv3 request leaves the state and the busy state alone: the
  // Configuration dialog stays open and its own exchange goes on.
  controller_.On(write ? ControllerEvent::SetUsmSent : ControllerEvent::UsmRequested);
}

void ConfigurationFlow::Ended(const UsmOutcome& outcome) {
  if (outcome.result == UsmOutcome::Written) controller_.On(ControllerEvent::SetUsmOk);
}

UsmEdit ConfigurationFlow::EditUsm(const UsmTable& read) {
  usmTable_ = read;
  usmTable_.usmResetRequested = false;
  if (usmDlg_.DoModal() != IDOK) return {};
  if (usmTable_.usmResetRequested) return {UsmEdit::Reset, usmTable_};
  return {usmTable_.contextUpdateRequested ? UsmEdit::Context : UsmEdit::User, usmTable_};
}

}  // namespace corvane
