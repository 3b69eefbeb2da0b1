// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DiscoveryFlow.h"

namespace corvane {

DiscoveryFlow::DiscoveryFlow(CDialog& window, OperationController& controller, ProtocolEndpoint& endpoint,
                             DeviceList& devices)
    : window_(window), controller_(controller), discovery_(window.Loop(), endpoint, devices, *this) {}

void DiscoveryFlow::Start(bool haveLocalAddress, const std::string& subnetText, const std::string& maskText) {
  if (discovery_.Sweeping()) return;
  // The timer, the countdown and busy come first, whatever is sent.
  controller_.On(ControllerEvent::DiscoverPressed);
  if (discovery_.Start(haveLocalAddress, subnetText, maskText) == DiscoveryOperation::StartResult::BadSubnet)
    window_.MessageBox(kCheckSubnetFields, "Warning", MbIcon::Warning);
}

void DiscoveryFlow::ListFull() { window_.MessageBox(kTooManyDevices, "Warning"); }

}  // namespace corvane
