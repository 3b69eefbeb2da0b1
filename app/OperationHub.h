#pragma once
// Wires the operations to the main window: routes replies to the operation
// that waits for them, runs the controller's steps in their operations,
// turns the controller's outcomes into messages, and gives the operations
// the endpoint and the TFTP server's permissions.
#include <optional>

#include "devices/DeviceList.h"
#include "app/DiscoveryOperation.h"
#include "operations/OperationController.h"
#include "operations/ProtocolEndpoint.h"
#include "app/ConfigUploadJob.h"
#include "app/ConfigurationOperation.h"
#include "app/SnmpOperation.h"
#include "tftp/TftpSocket.h"
#include "app/FirmwareUpgradeJob.h"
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
  // The selected local address, for the classful rule; none without one.
  virtual std::optional<IPv4Bytes> LocalAddress() = 0;
};

class OperationHub : public IReplyHandlers,
                     private IControllerHost,
                     private IDeviceEndpoint,
                     private ITransferGate {
 public:
  // endpoint and tftp may still be unopened; they are used only later.
  OperationHub(CDialog& window, IOperationWindow& host, DeviceList& devices, ProtocolEndpoint& endpoint, TftpSocket& tftp);

  OperationController& Controller() { return controller_; }
  DiscoveryOperation& Discovery() { return discovery_; }
  ConfigurationOperation& Configuration() { return configuration_; }
  SnmpOperation& Snmp() { return snmp_; }
  FirmwareUpgradeJob& Upgrade() { return upgrade_; }
  ConfigUploadJob& Upload() { return upload_; }

  void OnControllerTick();
  // The TFTP server accepted a read request of `ip` for `name`, completed
  // the transfer to `ip`, or abandoned it.
  void TransferAccepted(std::uint32_t ip, const std::string& name);
  void TransferCompleted(std::uint32_t ip);
  void TransferAbandoned(std::uint32_t ip);
  // The progress window's caption for the card being served.
  std::string ProgressCaption();

  // IReplyHandlers
  void OnDiscoverReply(FieldReader& fields, std::uint32_t sender) override;
  void OnConfigureReply(FieldReader& fields, std::uint32_t sender) override;
  void OnSetConfigureReply(FieldReader& fields, std::uint32_t sender) override;
  void OnUpgradeReply(FieldReader& fields, std::uint32_t sender) override;
  void OnUsmReply(FieldReader& fields, std::uint32_t sender) override;
  void OnSetUsmReply(FieldReader& fields, std::uint32_t sender) override;
  void OnErrorReply(FieldReader& fields, std::uint32_t sender) override;

 private:
  // IControllerHost
  void EnableCommands(bool enable) override { host_.EnableCommands(enable); }
  void StartControllerTimer() override { host_.StartControllerTimer(); }
  void StopControllerTimer() override { host_.StopControllerTimer(); }
  void Report(Outcome outcome) override;
  void RunStep(OperationState state) override;
  void RowUnanswered(TransferBatch batch) override;
  // IDeviceEndpoint
  bool SendToDevice(std::string_view encoded, const std::string& cardText, Peer peer) override;
  bool SendStraightToDevice(std::string_view encoded, const std::string& cardText, Peer peer) override;
  void ExpectFrom(Peer peer, std::uint32_t ip) override { endpoint_.Dispatcher().ExpectFrom(peer, ip); }
  void Forget(Peer peer) override { endpoint_.Dispatcher().Forget(peer); }
  // ITransferGate
  void Authorize(std::uint32_t ip, const std::string& name) override { tftp_.Server().Authorize(ip, name); }
  void Revoke(std::uint32_t ip) override { tftp_.Server().Revoke(ip); }

  CDialog& window_;
  IOperationWindow& host_;
  ProtocolEndpoint& endpoint_;
  TftpSocket& tftp_;
  OperationController controller_{*this};
  OperationContext context_;
  DiscoveryOperation discovery_;
  SnmpOperation snmp_;
  ConfigurationOperation configuration_;
  FirmwareUpgradeJob upgrade_;
  ConfigUploadJob upload_;
};

}  // namespace corvane
