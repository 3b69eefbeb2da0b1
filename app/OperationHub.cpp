#include "app/OperationHub.h"

#include "dialogs/ProgressDlg.h"

namespace corvane {

OutcomeMessage Present(Outcome outcome) {
  switch (outcome) {
    case Outcome::NoResponse: return {kNoResponse, "Warning", MbIcon::Warning};
    case Outcome::NoResponseLan: return {kNoResponseLan, "Error", MbIcon::Warning};
    case Outcome::UpdateOk: return {"Update successful.", "Information", MbIcon::None};
    case Outcome::UsmUpdateOk: return {"Update SNMPv3 USM successfully.", "Information", MbIcon::None};
    case Outcome::PacketFormatMismatched: return {"Packet format mismatched.", "Error", MbIcon::None};
    case Outcome::AccountMismatched: return {"Account or Password mismatched.", "Error", MbIcon::None};
  }
  return {"", "", MbIcon::None};
}

OperationHub::OperationHub(CDialog& window, IOperationWindow& host, DeviceList& devices, ProtocolEndpoint& endpoint,
                           TftpSocket& tftp)
    : window_(window),
      host_(host),
      endpoint_(endpoint),
      tftp_(tftp),
      context_{controller_, devices, *this, *this},
      discovery_(window, controller_, endpoint, devices),
      snmp_(context_, window),
      configuration_(context_, window, snmp_),
      upgrade_(context_, window),
      upload_(context_, window) {}

void OperationHub::OnControllerTick() {
  // A sweep in progress holds the busy state; its countdown starts after the
  // last send.
  if (discovery_.Sweeping()) controller_.HoldCountdown(2);
  snmp_.OnTick();
  controller_.OnControllerTick();
}

void OperationHub::Report(Outcome outcome) {
  // A single upgrade's wait ran out: the card is served nothing more.
  if (outcome == Outcome::NoResponseLan) upgrade_.OnUnanswered();
  const OutcomeMessage m = Present(outcome);
  window_.MessageBox(m.text, m.title, m.icon);
}

void OperationHub::RunStep(OperationState state) {
  switch (state) {
    case OperationState::ConfigReceived: configuration_.Step(); break;
    case OperationState::UsmReceived: snmp_.Step(); break;
    case OperationState::UpgradeNext: upgrade_.Step(); break;
    case OperationState::UploadNext: upload_.Step(); break;
    default: break;
  }
}

void OperationHub::RowUnanswered(TransferBatch batch) {
  if (batch == TransferBatch::Upgrade) upgrade_.OnRowUnanswered();
  else if (batch == TransferBatch::Upload) upload_.OnRowUnanswered();
}

void OperationHub::TransferAccepted(std::uint32_t ip, const std::string& name) {
  if (!upgrade_.OnTransferAccepted(ip, name)) upload_.OnTransferAccepted(ip, name);
}

void OperationHub::TransferCompleted(std::uint32_t ip) {
  if (!upgrade_.OnTransferCompleted(ip)) upload_.OnTransferCompleted(ip);
}

void OperationHub::TransferAbandoned(std::uint32_t ip) {
  if (!upgrade_.OnTransferAbandoned(ip)) upload_.OnTransferAbandoned(ip);
}

std::string OperationHub::ProgressCaption() {
  const bool upload = controller_.Batch() == TransferBatch::Upload;
  auto card = (upload ? static_cast<TransferJob&>(upload_) : upgrade_).CommandedCard();
  // A transfer that no job commanded (none in the program's own flow).
  if (!card && context_.rows.Selected() >= 0) card = context_.rows.Text(context_.rows.Selected(), ColAddress);
  return corvane::ProgressCaption(upload, card.value_or(""));
}

bool OperationHub::SendToDevice(std::string_view encoded, const std::string& cardText, Peer peer) {
  const auto local = host_.LocalAddress();
  return endpoint_.SendToDevice(encoded, cardText, local ? &*local : nullptr, peer).sent >= 0;
}

bool OperationHub::SendStraightToDevice(std::string_view encoded, const std::string& cardText, Peer peer) {
  return endpoint_.SendStraightToDevice(encoded, cardText, peer).sent >= 0;
}

void OperationHub::OnDiscoverReply(FieldReader& fields, std::uint32_t) { discovery_.OnDiscoverReply(fields); }
void OperationHub::OnConfigureReply(FieldReader& fields, std::uint32_t sender) {
  configuration_.OnConfigureReply(fields, sender);
}
void OperationHub::OnSetConfigureReply(FieldReader& fields, std::uint32_t sender) {
  configuration_.OnSetConfigureReply(fields, sender);
}
void OperationHub::OnUpgradeReply(FieldReader& fields, std::uint32_t) { controller_.OnUpgradeReply(fields); }
void OperationHub::OnUsmReply(FieldReader& fields, std::uint32_t sender) { snmp_.OnUsmReply(fields, sender); }
void OperationHub::OnSetUsmReply(FieldReader& fields, std::uint32_t sender) { snmp_.OnSetUsmReply(fields, sender); }
void OperationHub::OnErrorReply(FieldReader& fields, std::uint32_t sender) {
  FieldReader peek = fields;
  std::string_view code;
  if (peek.Next(code) && !code.empty()) {
    upgrade_.OnErrorReply(sender, code[0]);
    upload_.OnErrorReply(sender, code[0]);
  }
  controller_.OnErrorReply(fields);
}

}  // namespace corvane
