// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OperationHub.h"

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
      discovery_(window, controller_, endpoint, devices),
      configuration_(window, controller_, exchanges_, endpoint, devices),
      transfers_(window, controller_, [this] { return ticks_; }, devices, endpoint, tftp, traffic_) {
  traffic_.Add(exchanges_);
  // Anyone may answer a Discover.
  traffic_.onDiscover = [this](FieldReader& fields, std::uint32_t) { discovery_.OnDiscoverReply(fields); };
  // The controller counts only its own transfers' answers, and judges only
  // the "Error" replies its own operations waited for (a fleet tool's cards
  // are told of theirs by their turns).
  traffic_.onUpgradeAccepted = [this](TransferEngine& engine, std::uint32_t) {
    if (transfers_.Owns(&engine)) controller_.On(ControllerEvent::UpgradeAccepted);
  };
  traffic_.onError = [this](FieldReader& fields, std::uint32_t, const CardTraffic::ErrorWaiters& waiters) {
    if (waiters.Awaited(exchanges_) || transfers_.Owns(waiters.transfer)) controller_.OnErrorReply(fields);
  };
}

// The window stopped the discovery and ended the transfers already, while
// the sockets they use were there (the hub is built before them and goes
// after them).
OperationHub::~OperationHub() { traffic_.Remove(exchanges_); }

void OperationHub::OnControllerTick() {
  ++ticks_;
  exchanges_.Expire();
  // A sweep in progress holds the busy state; its countdown starts after the
  // last send.
  if (discovery_.Sweeping()) controller_.On(ControllerEvent::SweepRunning);
  controller_.OnControllerTick();
  // With the countdown over nothing is pending: no late reply is taken.
  if (!controller_.Pending()) exchanges_.ExpireAll();
}

void OperationHub::Report(Outcome outcome) {
  // A single upgrade's wait ran out: the card is served nothing more.
  if (outcome == Outcome::NoResponseLan) transfers_.EndWait();
  const OutcomeMessage m = Present(outcome);
  window_.MessageBox(m.text, m.title, m.icon);
}

void OperationHub::RunStep(OperationState state) {
  switch (state) {
    case OperationState::ConfigReceived:
      configuration_.RecordArrived();
      break;
    case OperationState::UsmReceived:
      configuration_.TableArrived();
      break;
    case OperationState::UpgradeNext:
    case OperationState::UploadNext:
      transfers_.Step();
      break;
    default:
      break;
  }
}

void OperationHub::OnReply(ReplyCommand command, std::string_view fields, std::uint32_t sender) {
  traffic_.OnReply(command, fields, sender);
}

}  // namespace corvane
