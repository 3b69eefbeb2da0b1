// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's operations on their one clock: the controller that timer 1
// ticks, the exchanges that count its ticks, and the card traffic that hands
// each reply to whoever waits for it (the fleet tools add theirs). Each of
// the window's flows is a class of its own: DiscoveryFlow,
// ConfigurationFlow (with its two dialogs), PacedTransfers (the transfer
// dialogs' one-card-at-a-time runs) here, FleetTools beside them in the
// main window. The hub is the controller's host: it hands each step to its
// flow and turns the controller's outcomes into messages.
#include <cstdint>
#include <string>

#include "app/ConfigurationFlow.h"
#include "app/DiscoveryFlow.h"
#include "app/PacedTransfers.h"
#include "devices/DeviceList.h"
#include "operations/CardTraffic.h"
#include "operations/Exchanges.h"
#include "operations/OperationController.h"
#include "operations/ProtocolEndpoint.h"
#include "tftp/TftpSocket.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kNoResponse = "No response from the SNMP/Web device.";
inline constexpr const char* kNoResponseLan =
    "No response from the SNMP/Web device.\n\nPlease make sure both of the IP addresses of\n"
    "the SNMP/Web device and this PC are in the same LAN.";

struct OutcomeMessage {
  const char* text;
  const char* title;
  MbIcon icon;
};
OutcomeMessage Present(Outcome outcome);

// What the hub needs of the main window.
class IOperationWindow {
 public:
  virtual ~IOperationWindow() = default;
  virtual void EnableCommands(bool enable) = 0;
  virtual void StartControllerTimer() = 0;
  virtual void StopControllerTimer() = 0;
};

class OperationHub : public IReplySink, private IControllerHost {
 public:
  // endpoint and tftp may still be unopened; they are used only later.
  OperationHub(CDialog& window, IOperationWindow& host, DeviceList& devices, ProtocolEndpoint& endpoint, TftpSocket& tftp);
  ~OperationHub() override;

  const OperationController& Controller() const { return controller_; }
  CardTraffic& Traffic() { return traffic_; }
  DiscoveryFlow& Discovery() { return discovery_; }
  ConfigurationFlow& Configurations() { return configuration_; }
  PacedTransfers& Transfers() { return transfers_; }
  // What the tests look at.
  const ConfigurationOperation& Configuration() const { return configuration_.Operation(); }
  CConfiguration& ConfigurationDialog() { return configuration_.Dialog(); }
  const SnmpOperation& Snmp() const { return configuration_.Snmp(); }
  void StartUpgrade(const CapturedCard& card, const std::string& path, const std::string& name) {
    transfers_.StartUpgrade(card, path, name);
  }

  // The window initialises its controls: nothing is pending.
  void WindowOpened() { controller_.On(ControllerEvent::WindowOpened); }
  // Timer 1.
  void OnControllerTick();

  // IReplySink
  void OnReply(ReplyCommand command, std::string_view fields, std::uint32_t sender) override;

 private:
  // IControllerHost
  void EnableCommands(bool enable) override { host_.EnableCommands(enable); }
  void StartControllerTimer() override { host_.StartControllerTimer(); }
  void StopControllerTimer() override { host_.StopControllerTimer(); }
  void Report(Outcome outcome) override;
  void RunStep(OperationState state) override;
  void RowUnanswered(TransferBatch) override { transfers_.EndWait(); }
  void WaitsStopped() override { exchanges_.ExpireAll(); }

  CDialog& window_;
  IOperationWindow& host_;
  OperationController controller_{*this};
  // The window's exchanges count the controller's ticks.
  std::int64_t ticks_ = 0;
  Exchanges exchanges_{[this] { return ticks_; }, 1};
  // Replies go where the command line's go, by the same rules.
  CardTraffic traffic_;
  DiscoveryFlow discovery_;
  ConfigurationFlow configuration_;
  PacedTransfers transfers_;
};

}  // namespace corvane
