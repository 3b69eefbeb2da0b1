// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Discover: the two broadcasts and the paced sweep of every host address of
// one network, and the replies that add or refresh rows of a device list.
// Anyone may answer a Discover.
#include <memory>
#include <string>

#include "devices/DeviceList.h"
#include "operations/DiscoverySweep.h"
#include "operations/ProtocolEndpoint.h"
#include "platform/EventLoop.h"

namespace corvane {

inline constexpr const char* kCheckSubnetFields = "Please check the Subnet and Mask fields.";
// How long the window holds its busy state after the last send, and the
// command line waits for late replies.
inline constexpr int kDiscoverTicks = 3;

class DiscoveryOperation : private ISweepIo {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    // Every address has been sent.
    virtual void SweepEnded() = 0;
    // A new card answered while the list was full (told once per discovery).
    virtual void ListFull() = 0;
  };

  DiscoveryOperation(IEventLoop& loop, ProtocolEndpoint& endpoint, DeviceList& devices, Host& host)
      : loop_(loop), endpoint_(endpoint), devices_(devices), host_(host) {}
  ~DiscoveryOperation() override;

  enum class StartResult { Started, AlreadySweeping, NoLocalAddress, BadSubnet };
  // From the subnet and mask texts; nothing is sent without a local address
  // or when a text is no address.
  StartResult Start(bool haveLocalAddress, const std::string& subnetText, const std::string& maskText);
  void Stop();
  void OnDiscoverReply(FieldReader& fields);
  // The command line's: one row per MAC, so that cards that answer from one
  // address each have their row. The window keeps one row per address.
  void KeepRowPerMac(bool on) { rowPerMac_ = on; }
  const DiscoverySweep* Sweep() const { return sweep_ ? &sweep_->Sweep() : nullptr; }
  bool Sweeping() const { return sweep_ != nullptr; }

 private:
  void SweepStep();
  SendResult SendDiscover(const std::string& address) override;
  void WaitWritable() override;
  void WaitPause(int ms) override;

  IEventLoop& loop_;
  ProtocolEndpoint& endpoint_;
  DeviceList& devices_;
  Host& host_;
  std::unique_ptr<SweepRunner> sweep_;
  std::string request_;
  IEventLoop::Handle pause_ = 0;
  bool toldListFull_ = false;
  bool rowPerMac_ = false;
};

}  // namespace corvane
