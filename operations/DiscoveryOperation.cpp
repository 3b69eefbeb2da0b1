// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/DiscoveryOperation.h"

namespace corvane {

DiscoveryOperation::~DiscoveryOperation() { Stop(); }

void DiscoveryOperation::Stop() {
  if (pause_) loop_.StopTimer(pause_);
  pause_ = 0;
  sweep_.reset();
}

DiscoveryOperation::StartResult DiscoveryOperation::Start(bool haveLocalAddress, const std::string& subnetText,
                                                          const std::string& maskText) {
  if (sweep_) return StartResult::AlreadySweeping;
  toldListFull_ = false;
  if (!haveLocalAddress) return StartResult::NoLocalAddress;  // nothing to send from

  IPv4Bytes network{}, mask{};
  if (!ParseIPv4(subnetText.substr(0, 63), network) || !ParseIPv4(maskText.substr(0, 63), mask))
    return StartResult::BadSubnet;
  request_ = RequestBuilder("Discover").Encode();

  const std::string directed = FormatIPv4(DiscoverySweep(network, mask).DirectedBroadcast());
  const std::string limited = "255.255.255.255";
  endpoint_.SendToHost(request_, &directed);
  endpoint_.SendToHost(request_, &limited);
  sweep_ = std::make_unique<SweepRunner>(network, mask, static_cast<ISweepIo&>(*this));
  // The first step runs inside Start, so a sweep short enough to need no wait reports SweepEnded
  // before Started is returned.
  SweepStep();
  return StartResult::Started;
}

void DiscoveryOperation::SweepStep() {
  if (!sweep_ || !sweep_->Run()) return;
  // Cleared first, so the host finds Sweeping() false when SweepEnded reaches it.
  sweep_.reset();
  host_.SweepEnded();
}

SendResult DiscoveryOperation::SendDiscover(const std::string& address) { return endpoint_.SendToHost(request_, &address); }

void DiscoveryOperation::WaitWritable() {
  endpoint_.WhenWritable([this] { SweepStep(); });
}

void DiscoveryOperation::WaitPause(int ms) {
  pause_ = loop_.StartTimer(ms, [this] {
    loop_.StopTimer(pause_);
    // Cleared before the step, which may store the handle of the next pause here.
    pause_ = 0;
    SweepStep();
  });
}

void DiscoveryOperation::OnDiscoverReply(FieldReader& fields) {
  std::string_view ip, mac, version, model, host;
  if (!fields.Next(ip) || !fields.Next(mac) || !fields.Next(version) || !fields.Next(model)) return;
  const bool hasHost = fields.Next(host);
  // One card, one row: a row Modify wrote as 198.018.000.010 is the card
  // that answers as 198.18.0.10, and keeps its text as the user sees it.
  // The command line keeps a row per MAC where several share an address.
  int row = rowPerMac_ ? devices_.FindByIpAndMac(ip, mac) : devices_.FindByAddress(ip);
  if (row < 0) {
    if (devices_.Count() >= devices_.Capacity()) {
      if (!toldListFull_) {
        toldListFull_ = true;
        host_.ListFull();
      }
      return;
    }
    row = devices_.AppendDiscovered(std::string(ip));
  }
  devices_.SetText(row, ColMac, std::string(mac));
  devices_.SetText(row, ColVersion, std::string(version));
  devices_.SetText(row, ColModel, std::string(model));
  if (hasHost) devices_.SetText(row, ColHostName, std::string(host));
}

}  // namespace corvane
