#pragma once
// The main window: owns the device list, the transfer files, the subnet
// table, both sockets, the operation controller and every dialog.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/DeviceList.h"
#include "app/InputDlg.h"
#include "app/Subnets.h"
#include "app/Templates.h"
#include "app/TransferFiles.h"
#include "protocol/Discovery.h"
#include "protocol/OperationController.h"
#include "protocol/UDPSocket.h"
#include "tftp/TFTPSocket.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr int kControllerTimer = 1;
inline constexpr int kRetransmitTimer = 2;
inline constexpr int kProgressTimer = 3;
inline constexpr int IDM_ABOUTBOX = 0x0010;
inline constexpr const char* kAboutMenuText = "&About Corvane...";
inline constexpr const char* kCheckSubnetFields = "Please check the Subnet and Mask fields.";

struct MainWindowOptions {
  bool openTftp = true;
  std::uint16_t tftpPort = 69;
  // A bound socket handed over (by the port-69 launcher): served instead of binding tftpPort.
  std::optional<int> tftpFd;
  // Where the adapters come from (the system's by default).
  std::function<std::vector<Adapter>()> adapters = ListAdapters;
  // The directory that holds Corvane.ini (the current one by default).
  std::optional<std::string> settingsDirectory;
};

class CCorvaneDlg : public CDialogOf<MainWindowIds::Id>,
                    public IReplyHandlers,
                    public IControllerHost,
                    public IDeviceListObserver,
                    public ITftpHost,
                    private ISweepIo {
 public:
  using enum MainWindowIds::Id;
  CCorvaneDlg(IWindowSystem& ws, MainWindowOptions options = {});
  ~CCorvaneDlg() override;

  // State other Parts and the tests read.
  DeviceList devices;
  TransferFiles transferFiles;
  std::string settingsDirectory;
  std::vector<SubnetEntry> subnets;
  OperationController controller{*this};
  bool endpointReady = false;
  bool tftpSocketReady = false;
  bool progressRequested = false;

  DeviceList& Devices() { return devices; }
  const std::vector<SubnetEntry>& Subnets() const { return subnets; }
  bool EndpointReady() const { return endpointReady; }
  CUDPSocket& Endpoint() { return endpoint_; }
  CTFTPSocket& Tftp() { return tftp_; }
  const DiscoverySweep* Sweep() const { return sweep_ ? &sweep_->Sweep() : nullptr; }
  bool Busy() const { return busy_; }
  std::vector<std::pair<int, std::string>> SystemMenuItems() const override { return {{IDM_ABOUTBOX, kAboutMenuText}}; }

  // Commands.
  void StartDiscovery();
  void EnableCommands(bool enable) override;
  int SelectedSubnet();
  void OnSubnetChanged();

  // CDialog
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnSelChange(int id) override;
  void OnDoubleClick(int id) override;
  void OnListSelect(int id, int row) override;
  void OnListCheck(int id, int row, bool checked) override;
  void OnTimer(int id) override;
  void OnDestroy() override;

  // IReplyHandlers
  void OnDiscoverReply(FieldReader& fields) override;
  void OnUpgradeReply(FieldReader& fields) override;
  void OnErrorReply(FieldReader& fields) override;
  void OnSetConfigureReply(FieldReader& fields) override { controller.OnSetConfigureReply(fields); }
  void OnSetUsmReply(FieldReader& fields) override { controller.OnSetUsmReply(fields); }

  // IControllerHost
  void StartControllerTimer() override { SetTimer(kControllerTimer, 1000); }
  void StopControllerTimer() override { KillTimer(kControllerTimer); }
  int ShowMessage(const std::string& text, const std::string& title, MbIcon icon) override {
    return MessageBox(text, title, icon);
  }
  void SetRowStatus(int row, int column, const std::string& text) override { devices.SetText(row, column, text); }
  // The steps of the exchanges that open the settings dialogs and send the
  // Upgrade commands come with those exchanges; no command enters them yet.
  void StepConfigReceived() override { controller.state = OperationState::Idle; }
  void StepUpgradeNext() override { controller.state = OperationState::Idle; }
  void StepUsmReceived() override { controller.state = OperationState::Idle; }
  void StepUploadNext() override { controller.state = OperationState::Idle; }

  // IDeviceListObserver: the list view mirrors the model.
  void RowInserted(int row, const DeviceEntry& entry) override;
  void RowRemoved(int row) override;
  void TextChanged(int row, int column, const std::string& text) override;
  void CheckChanged(int row, bool checked) override;
  void SelectionChanged(int row) override;
  void Cleared() override;

  // ITftpHost
  void RequestProgress() override { progressRequested = true; }
  void SetProgressPos(int) override {}
  void CloseProgress() override {}
  void TransferCompleted() override { controller.TransferCompleted(); }
  int TftpMessage(const std::string& text, const std::string& title, MbIcon icon) override {
    return MessageBox(text, title, icon);
  }
  std::optional<std::string> ServedPath(std::string_view name) override;

 private:
  void OpenEndpoint();
  void LoadSubnets();
  void SweepStep();
  void OpenWebPage();
  void ShowAbout();
  std::optional<AccountInput> AskAccount(const AccountInput& start) { return inputDlg_.Ask(start); }

  MainWindowOptions options_;
  CUDPSocket endpoint_;
  CTFTPSocket tftp_;
  CInputDlg inputDlg_;
  CAboutDlg aboutDlg_;
  bool busy_ = false;
  // ISweepIo
  SendResult SendDiscover(const std::string& address) override;
  void WaitWritable() override;
  void WaitPause(int ms) override;

  std::unique_ptr<SweepRunner> sweep_;
  std::string discoverRequest_;
  IEventLoop::Handle sweepPause_ = 0;
  bool toldListFull_ = false;
};

}  // namespace corvane
