// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wires the core's operations to the main window: replies to the exchanges
// and transfers that wait for them, the controller's steps to their
// operations, the operations' events to the controller's table, the
// operations' questions to the dialogs, and outcomes to messages.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/DeviceList.h"
#include "dialogs/ConfigurationDlg.h"
#include "dialogs/SNMPv3Dlg.h"
#include "operations/CardTraffic.h"
#include "operations/ConfigurationOperation.h"
#include "operations/DiscoveryOperation.h"
#include "operations/Exchanges.h"
#include "operations/OperationController.h"
#include "operations/ProtocolEndpoint.h"
#include "operations/SnmpOperation.h"
#include "operations/TransferEngine.h"
#include "tftp/TftpSocket.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kNoResponse = "No response from the SNMP/Web device.";
inline constexpr const char* kNoResponseLan =
    "No response from the SNMP/Web device.\n\nPlease make sure both of the IP addresses of\n"
    "the SNMP/Web device and this PC are in the same LAN.";
inline constexpr const char* kResetting = "Please wait while the SNMP card is resetting.";
inline constexpr const char* kUpgradeCompleted = "Upgrade process completed.";
inline constexpr const char* kUploadCompleted = "Upload process completed.";
inline constexpr const char* kUploadSuccessful = "Upload successful!\nPlease wait for the process to be completed.";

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

class OperationHub : public IReplySink,
                     private IControllerHost,
                     private ConfigurationOperation::Host,
                     private SnmpOperation::Host,
                     private DiscoveryOperation::Host,
                     private IConfigurationEditor,
                     private IUsmEditor,
                     private ITransferPort {
 public:
  // endpoint and tftp may still be unopened; they are used only later.
  OperationHub(CDialog& window, IOperationWindow& host, DeviceList& devices, ProtocolEndpoint& endpoint, TftpSocket& tftp);
  ~OperationHub() override;

  const OperationController& Controller() const { return controller_; }
  DiscoveryOperation& Discovery() { return discovery_; }
  CConfiguration& ConfigurationDialog() { return configurationDlg_; }
  CSNMPv3& UsmDialog() { return usmDlg_; }
  const ConfigurationOperation& Configuration() const { return configuration_; }
  const SnmpOperation& Snmp() const { return snmp_; }

  // The window initialises its controls: nothing is pending.
  void WindowOpened() { controller_.On(ControllerEvent::WindowOpened); }
  // The buttons.
  void StartDiscovery(bool haveLocalAddress, const std::string& subnetText, const std::string& maskText);
  // Configuration... for the card of `row`; false when nothing was sent.
  bool StartConfiguration(int row);
  // SNMPv3... of the open Configuration dialog, for its card.
  void StartUsm();
  // Upgrade, confirmed for the captured card.
  void StartUpgrade(const CapturedCard& card, const std::string& path, const std::string& name);
  // Batch Upgrade or Batch Configuration, confirmed: every checked row in
  // turn; rows without a stored password use `batch`.
  void StartBatch(bool firmware, const std::string& path, const std::string& name, const CardCredentials& batch);

  void OnControllerTick();
  // The TFTP server's effects for the transfers.
  void TransferAccepted(std::uint32_t ip, const std::string& name);
  void TransferCompleted(std::uint32_t ip);
  void TransferAbandoned(std::uint32_t ip);
  // The file a running transfer serves the card under the name it asks for.
  std::optional<std::string> ServedPath(std::uint32_t ip, std::string_view name) const;
  // The progress window's caption for the card being served.
  std::string ProgressCaption() const;
  // The window goes: its transfers end while the TFTP server that holds
  // their permissions still exists (the window destroys it before the hub).
  void EndTransfers();

  // IReplySink
  void OnReply(ReplyCommand command, std::string_view fields, std::uint32_t sender) override;

  // Closes the progress window, if open, before a batch's completion message.
  std::function<void()> closeProgress;

 private:
  struct TransferRun;

  // IControllerHost
  void EnableCommands(bool enable) override { host_.EnableCommands(enable); }
  void StartControllerTimer() override { host_.StartControllerTimer(); }
  void StopControllerTimer() override { host_.StopControllerTimer(); }
  void Report(Outcome outcome) override;
  void RunStep(OperationState state) override;
  void RowUnanswered(TransferBatch batch) override;
  void WaitsStopped() override { exchanges_.ExpireAll(); }
  // ConfigurationOperation::Host
  void ConfigurationWaiting(bool write) override;
  void ConfigurationRead() override { controller_.On(ControllerEvent::ConfigureReplied); }
  void ConfigurationAnswered(const std::string&) override { controller_.On(ControllerEvent::SetConfigureOther); }
  void Ended(const ConfigurationOutcome& outcome) override;
  // SnmpOperation::Host
  void UsmWaiting(bool write) override;
  void TableRead() override { controller_.On(ControllerEvent::UsmReplied); }
  void UsmAnswered(const std::string&) override { controller_.On(ControllerEvent::SetUsmOther); }
  void Ended(const UsmOutcome& outcome) override;
  // DiscoveryOperation::Host
  void SweepEnded() override { controller_.On(ControllerEvent::SweepEnded); }
  void ListFull() override;
  // The editors: the dialogs.
  ConfigurationEdit EditConfiguration(const DeviceConfig& read) override;
  UsmEdit EditUsm(const UsmTable& read) override;
  // ITransferPort
  SendError Send(const TransferCard& card, const std::string& encoded) override;
  void Authorize(std::uint32_t ip, const std::string& name) override;
  void Revoke(std::uint32_t ip) override;

  CardSource SourceOf(const CapturedCard& card) const;
  void StartRun(std::unique_ptr<TransferRun> run, ControllerEvent armed);
  void TransferStep();
  void OnTransferEvent(TransferRun& run, const TransferEvent& event);
  TransferRun* Current() const;
  TransferRun* RunOf(std::uint32_t ip) const;
  void Prune();

  CDialog& window_;
  IOperationWindow& host_;
  DeviceList& devices_;
  ProtocolEndpoint& endpoint_;
  TftpSocket& tftp_;
  OperationController controller_{*this};
  // The window's exchanges count the controller's ticks.
  std::int64_t ticks_ = 0;
  Exchanges exchanges_{[this] { return ticks_; }, 1};
  // Replies go where the command line's go, by the same rules.
  CardTraffic traffic_;
  DiscoveryOperation discovery_;
  std::optional<CapturedCard> configurationCard_;
  ConfigurationOperation configuration_;
  SnmpOperation snmp_;
  UsmTable usmTable_;
  CConfiguration configurationDlg_;
  CSNMPv3 usmDlg_;
  // Transfers, oldest first: the last is the controller's, the others only
  // finish their fetches.
  std::vector<std::unique_ptr<TransferRun>> runs_;
  int telling_ = 0;  // transfer events under way
  bool lastAcceptedUpload_ = false;
  std::string lastAcceptedCard_;
};

}  // namespace corvane
