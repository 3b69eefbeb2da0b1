// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's Discover: the broadcasts and the paced sweep of the chosen
// network, clocked by the controller like every operation, and the replies
// that add or refresh rows (anyone may answer a Discover, also a card that a
// fleet tool asks).
#include <string>

#include "devices/DeviceList.h"
#include "operations/DiscoveryOperation.h"
#include "operations/OperationController.h"
#include "window/Dialog.h"

namespace corvane {

class DiscoveryFlow : private DiscoveryOperation::Host {
 public:
  DiscoveryFlow(CDialog& window, OperationController& controller, ProtocolEndpoint& endpoint, DeviceList& devices);

  // The Discover button.
  void Start(bool haveLocalAddress, const std::string& subnetText, const std::string& maskText);
  void Stop() { discovery_.Stop(); }
  void OnDiscoverReply(FieldReader& fields) { discovery_.OnDiscoverReply(fields); }
  bool Sweeping() const { return discovery_.Sweeping(); }
  const DiscoverySweep* Sweep() const { return discovery_.Sweep(); }

 private:
  // DiscoveryOperation::Host
  void SweepEnded() override { controller_.On(ControllerEvent::SweepEnded); }
  void ListFull() override;

  CDialog& window_;
  OperationController& controller_;
  DiscoveryOperation discovery_;
};

}  // namespace corvane
