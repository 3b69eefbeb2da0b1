// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: owns the device list, the transfer files, the subnet
// table, both sockets, the dialogs, and the operation hub, which holds the
// controller and wires the operations to them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FleetTools.h"
#include "app/OperationHub.h"
#include "devices/DeviceList.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/InputDlg.h"
#include "app/RowOrder.h"
#include "operations/Subnets.h"
#include "app/Templates.h"
#include "app/TransferCommands.h"
#include "app/TransferFiles.h"
#include "operations/ProtocolEndpoint.h"
#include "tftp/TftpSocket.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr int kControllerTimer = 1;
inline constexpr int kRetransmitTimer = 2;
inline constexpr int kProgressTimer = 3;
inline constexpr int IDM_ABOUTBOX = 0x0010;
inline constexpr int IDM_IMPORT_DEVICES = 0x0020;
inline constexpr int IDM_EXPORT_DEVICES = 0x0030;
inline constexpr int IDM_UPGRADE_CHECKED = 0x0040;
inline constexpr int IDM_APPLY_SETTINGS = 0x0050;
inline constexpr int IDM_CHECK_SETTINGS = 0x0060;
inline constexpr int IDM_SAVE_RESULTS = 0x0070;
inline constexpr const char* kAboutMenuText = "&About Corvane...";
inline constexpr const char* kImportMenuText = "Import Device List...";
inline constexpr const char* kExportMenuText = "Export Device List...";
// With their mnemonics: the list's menu opens on the keyboard's menu key too.
inline constexpr const char* kUpgradeCheckedMenuText = "&Upgrade Checked Cards...";
inline constexpr const char* kApplySettingsMenuText = "Apply &Settings to Checked Cards...";
inline constexpr const char* kCheckSettingsMenuText = "&Check Checked Cards...";
inline constexpr const char* kSaveResultsMenuText = "Save &Results...";

struct MainWindowOptions {
  bool openTftp = true;
  std::uint16_t tftpPort = kTftpPort;
  // A bound socket handed over (by the port-69 launcher): served instead of binding tftpPort.
  std::optional<int> tftpFd;
  // Where the adapters come from (the system's by default).
  std::function<std::vector<Adapter>()> adapters = ListAdapters;
  // The directory that holds Corvane.ini (the current one by default).
  std::optional<std::string> settingsDirectory;
  // Rows the device list keeps (the command line's discovery takes more).
  int deviceCapacity = kMaxDevices;
  // A local address for the protocol endpoint: every request then leaves
  // from it, the limited broadcast by its interface, and replies come to it.
  // Any address by default.
  std::optional<IPv4Bytes> endpointAddress;
  // Where the fleet tools save a card's configuration before they write to
  // it; by default the command line's ($XDG_STATE_HOME/corvane/backups),
  // read once when the window is made.
  std::optional<std::string> backupDirectory;
};

class CCorvaneDlg : public CDialogOf<MainWindowIds::Id>,
                    public IDeviceListObserver,
                    public ITftpHost,
                    private IOperationWindow {
 public:
  using enum MainWindowIds::Id;
  CCorvaneDlg(IWindowSystem& ws, MainWindowOptions options = {});
  ~CCorvaneDlg() override;

  DeviceList& Devices() { return devices_; }
  // The order the list view shows the rows in (the list's own until sorted).
  const RowOrder& Order() const { return order_; }
  const std::vector<SubnetEntry>& Subnets() const { return subnets_; }
  TransferFiles& Files() { return transferFiles_; }
  const std::string& SettingsDirectory() const { return settingsDirectory_; }
  bool EndpointReady() const { return endpointReady_; }
  bool TftpReady() const { return tftpSocketReady_; }
  bool ProgressRequested() const { return progressRequested_; }
  ProtocolEndpoint& Endpoint() { return endpoint_; }
  TftpSocket& Tftp() { return tftp_; }
  OperationHub& Operations() { return operations_; }
  TransferCommands& Transfers() { return transfers_; }
  FleetTools& Fleet() { return fleet_; }
  const OperationController& Controller() { return operations_.Controller(); }
  const DiscoverySweep* Sweep() { return operations_.Discovery().Sweep(); }
  bool Busy() const { return busy_; }
  std::vector<std::pair<int, std::string>> SystemMenuItems() const override {
    return {{IDM_ABOUTBOX, kAboutMenuText}, {IDM_IMPORT_DEVICES, kImportMenuText}, {IDM_EXPORT_DEVICES, kExportMenuText}};
  }
  // The device list's own: its import and export, and the fleet tools.
  std::vector<std::pair<int, std::string>> ControlMenuItems(int id) const override;
  // Import adds rows as Add does, so it is off while Add is; so are the
  // fleet tools, which also need the protocol socket (an upgrade the TFTP
  // socket), and there are results to save only after a run.
  bool SystemMenuItemEnabled(int command) const override;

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
  void OnColumnClick(int id, int column) override;
  void OnTimer(int id) override;
  void OnDestroy() override;

  // IDeviceListObserver: the list view mirrors the model, each row at its
  // place in the view's order.
  void RowInserted(int row, const DeviceEntry& entry) override;
  void RowRemoved(int row) override;
  void TextChanged(int row, int column, const std::string& text) override;
  void CheckChanged(int row, bool checked) override;
  void TipChanged(int row, int column, const std::string& tip) override;
  void SelectionChanged(int row) override;
  void Cleared() override;

  // ITftpHost
  void OnTftpEffect(const TftpEffect& effect) override;
  std::optional<std::string> ServedPath(std::uint32_t ip, std::string_view name) override;

 private:
  // IOperationWindow
  void StartControllerTimer() override { SetTimer(kControllerTimer, 1000); }
  void StopControllerTimer() override { KillTimer(kControllerTimer); }
  // The selected local address, for the classful rule; none without one.
  std::optional<IPv4Bytes> LocalAddress();

  void OpenEndpoint();
  void ShowRow(int place, const DeviceEntry& entry);
  void ShowAllRows();
  void LoadSubnets();
  void OpenWebPage();
  void ShowAbout();
  void ImportDeviceList();
  void ExportDeviceList();
  std::optional<AccountInput> AskAccount(const AccountInput& start) { return inputDlg_.Ask(start); }

  MainWindowOptions options_;
  DeviceList devices_;
  RowOrder order_{devices_};
  TransferFiles transferFiles_;
  std::string settingsDirectory_;
  std::vector<SubnetEntry> subnets_;
  bool endpointReady_ = false;
  bool tftpSocketReady_ = false;
  bool progressRequested_ = false;
  bool busy_ = false;
  // The hub is built before the sockets it routes for; it uses them later.
  OperationHub operations_;
  ProtocolEndpoint endpoint_;
  TftpSocket tftp_;
  CInputDlg inputDlg_;
  CAboutDlg aboutDlg_;
  TransferCommands transfers_;
  FleetTools fleet_;
};

}  // namespace corvane
