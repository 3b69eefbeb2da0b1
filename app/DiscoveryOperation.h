#pragma once
// Discover: the two broadcasts and the paced sweep of every host address,
// and the replies that add or refresh rows of the device list.
#include <memory>
#include <string>

#include "devices/DeviceList.h"
#include "operations/DiscoverySweep.h"
#include "operations/OperationController.h"
#include "operations/ProtocolEndpoint.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kCheckSubnetFields = "Please check the Subnet and Mask fields.";

class DiscoveryOperation : private ISweepIo {
 public:
  DiscoveryOperation(CDialog& window, OperationController& controller, ProtocolEndpoint& endpoint, DeviceList& devices)
      : window_(window), controller_(controller), endpoint_(endpoint), devices_(devices) {}
  ~DiscoveryOperation() override;

  // Starts from the subnet and mask texts; without a local address nothing
  // is sent but the busy state still runs its 3 ticks.
  void Start(bool haveLocalAddress, const std::string& subnetText, const std::string& maskText);
  void Stop();
  void OnDiscoverReply(FieldReader& fields);
  const DiscoverySweep* Sweep() const { return sweep_ ? &sweep_->Sweep() : nullptr; }
  bool Sweeping() const { return sweep_ != nullptr; }

 private:
  void SweepStep();
  SendResult SendDiscover(const std::string& address) override;
  void WaitWritable() override;
  void WaitPause(int ms) override;

  CDialog& window_;
  OperationController& controller_;
  ProtocolEndpoint& endpoint_;
  DeviceList& devices_;
  std::unique_ptr<SweepRunner> sweep_;
  std::string request_;
  IEventLoop::Handle pause_ = 0;
  bool toldListFull_ = false;
};

}  // namespace corvane
