#include "app/CorvaneDlg.h"

#include "app/Templates.h"
#include "platform/Files.h"

namespace corvane {

namespace {
using enum MainWindowIds::Id;
constexpr MainWindowIds::Id kCommandButtons[] = {IDC_ADD, IDC_MODIFY, IDC_REMOVE, IDC_DISCOVER,
                                   IDC_CONFIGURATION, IDC_SELECT_ALL, IDC_DESELECT_ALL};
constexpr MainWindowIds::Id kTransferButtons[] = {IDC_UPGRADE, IDC_BATCH_UPGRADE, IDC_BATCH_CONFIGURATION};
}  // namespace

CCorvaneDlg::CCorvaneDlg(IWindowSystem& ws, MainWindowOptions options)
    : CDialogOf(ws, IDD_CORVANE_DIALOG),
      options_(std::move(options)),
      endpoint_(ws.Loop(), *this),
      tftp_(ws.Loop(), *this),
      inputDlg_(ws, this),
      aboutDlg_(ws, this) {
  devices.SetObserver(this);
  OpenEndpoint();
  if (options_.openTftp) {
    tftpSocketReady = options_.tftpFd ? tftp_.Adopt(*options_.tftpFd) : tftp_.Open(options_.tftpPort);
    if (!tftpSocketReady) MessageBox("Can't open TFTP port, network fail!", "Error");
  }
  settingsDirectory = options_.settingsDirectory ? *options_.settingsDirectory : CurrentDirectory();
  LoadTransferFiles(settingsDirectory, transferFiles);
  progressRequested = false;
}

CCorvaneDlg::~CCorvaneDlg() {
  if (sweepPause_) Loop().StopTimer(sweepPause_);
  DestroyWindow();
  devices.SetObserver(nullptr);
}

void CCorvaneDlg::OpenEndpoint() {
  switch (endpoint_.Open()) {
    case CUDPSocket::OpenResult::Ok:
      endpointReady = true;
      break;
    case CUDPSocket::OpenResult::CreateFailed:
      MessageBox("Can't open UDP port, network fail!", "Error");
      break;
    case CUDPSocket::OpenResult::BroadcastFailed:
      MessageBox("Can't set the sockopt, network fail!", "Error");
      break;
  }
}

bool CCorvaneDlg::OnInitDialog() {
  if (!endpointReady) EnableCommands(false);
  if (tftpSocketReady) {
    SetTimer(kRetransmitTimer, 100);
    SetTimer(kProgressTimer, 10);
  } else {
    for (auto id : kTransferButtons) Item(id).Enable(false);
  }
  SetWindowText(kWindowTitle);
  controller.batchAccount.clear();
  controller.batchPassword.clear();
  LoadSubnets();
  std::vector<ListColumn> columns;
  for (const auto& c : kColumnInfo) columns.push_back({c.header, c.width});
  Item(IDC_LIST).SetColumns(columns);
  // Rows that exist before the window opens (none in the program's own flow).
  for (int i = 0; i < devices.Count(); ++i) RowInserted(i, devices.Entry(i));
  controller.state = OperationState::Idle;
  return true;
}

void CCorvaneDlg::EnableCommands(bool enable) {
  busy_ = !enable;
  if (!IsOpen()) return;
  for (auto id : kCommandButtons) Item(id).Enable(enable);
  // Without a TFTP socket the transfer commands never come on.
  if (enable && !tftpSocketReady) return;
  for (auto id : kTransferButtons) Item(id).Enable(enable);
}

void CCorvaneDlg::LoadSubnets() {
  subnets = BuildSubnetTable(options_.adapters());
  auto& combo = Item(IDC_LOCAL_ADDRESS);
  combo.ResetContent();
  for (const auto& s : subnets) combo.AddString(s.text);
  if (!subnets.empty()) {
    combo.SetCurSel(0);
    OnSubnetChanged();
  }
}

int CCorvaneDlg::SelectedSubnet() { return IsOpen() ? Item(IDC_LOCAL_ADDRESS).CurSel() : -1; }

void CCorvaneDlg::OnSubnetChanged() {
  std::string network, mask;
  DescribeSubnet(subnets, SelectedSubnet(), network, mask);
  Item(IDC_SUBNET).SetText(network);
  Item(IDC_MASK).SetText(mask);
}

void CCorvaneDlg::OnCommand(int id) {
  switch (id) {
    case IDC_DISCOVER:
      StartDiscovery();
      break;
    case IDC_ADD:
      AddDevice(devices, [this](const AccountInput& s) { return AskAccount(s); },
                [this](const std::string& t, const std::string& title) { MessageBox(t, title); });
      break;
    case IDC_MODIFY:
      ModifyDevice(devices, [this](const AccountInput& s) { return AskAccount(s); },
                   [this](const std::string& t, const std::string& title) { MessageBox(t, title); });
      break;
    case IDC_REMOVE:
      RemoveDevice(devices);
      break;
    case IDC_SELECT_ALL:
      devices.CheckAll(true);
      break;
    case IDC_DESELECT_ALL:
      devices.CheckAll(false);
      break;
    case IDM_ABOUTBOX:
      ShowAbout();
      break;
    case IDC_CONFIGURATION:
    case IDC_UPGRADE:
    case IDC_BATCH_UPGRADE:
    case IDC_BATCH_CONFIGURATION:
      // Their exchanges and dialogs are not built yet: the buttons do nothing.
      break;
    default:
      CDialog::OnCommand(id);
  }
}

void CCorvaneDlg::ShowAbout() { aboutDlg_.DoModal(); }

void CCorvaneDlg::OnSelChange(int id) {
  if (id == IDC_LOCAL_ADDRESS) OnSubnetChanged();
}

void CCorvaneDlg::OnDoubleClick(int id) {
  if (id == IDC_LIST) OpenWebPage();
}

void CCorvaneDlg::OpenWebPage() {
  const int row = devices.Selected();
  if (row < 0) return;
  IPv4Bytes a{};
  if (!ParseIPv4(std::string_view(devices.Text(row, ColAddress)).substr(0, kAddressColumnChars), a)) return;
  Windows().ShellOpen("http://" + FormatIPv4(a));
}

void CCorvaneDlg::OnListSelect(int id, int row) {
  if (id == IDC_LIST) devices.Select(row);
}

void CCorvaneDlg::OnListCheck(int id, int row, bool checked) {
  if (id == IDC_LIST) devices.SetChecked(row, checked);
}

void CCorvaneDlg::OnTimer(int id) {
  switch (id) {
    case kControllerTimer:
      // A sweep in progress holds the busy state; its countdown starts after
      // the last send.
      if (sweep_ && controller.countdown < 2) controller.countdown = 2;
      controller.OnControllerTick();
      break;
    case kRetransmitTimer:
      tftp_.OnRetransmitTick();
      break;
    case kProgressTimer:
      // The progress window answers progressRequested here once it exists.
      break;
    default:
      break;
  }
}

void CCorvaneDlg::OnDestroy() {
  if (sweepPause_) Loop().StopTimer(sweepPause_);
  sweepPause_ = 0;
  sweep_.reset();
  devices.Clear();
  endpoint_.Close();
  tftp_.Close();
}

void CCorvaneDlg::StartDiscovery() {
  if (!endpointReady || sweep_) return;
  controller.Start(3, true);
  toldListFull_ = false;
  if (SelectedSubnet() < 0) return;  // no local address: nothing to send from

  IPv4Bytes network{}, mask{};
  if (!ParseIPv4(Item(IDC_SUBNET).Text().substr(0, 63), network) ||
      !ParseIPv4(Item(IDC_MASK).Text().substr(0, 63), mask)) {
    MessageBox(kCheckSubnetFields, "Warning", MbIcon::Warning);
    return;
  }
  RequestBuilder request("Discover");
  discoverRequest_ = std::string(request.Encode());

  const std::string directed = FormatIPv4(DiscoverySweep(network, mask).DirectedBroadcast());
  const std::string limited = "255.255.255.255";
  endpoint_.SendToHost(discoverRequest_, &directed);
  endpoint_.SendToHost(discoverRequest_, &limited);
  sweep_ = std::make_unique<SweepRunner>(network, mask, static_cast<ISweepIo&>(*this));
  SweepStep();
}

void CCorvaneDlg::SweepStep() {
  if (!sweep_ || !sweep_->Run()) return;
  sweep_.reset();
  controller.Start(3, false);  // the countdown starts after the last send
}

SendResult CCorvaneDlg::SendDiscover(const std::string& address) {
  return endpoint_.SendToHost(discoverRequest_, &address);
}

void CCorvaneDlg::WaitWritable() {
  endpoint_.WhenWritable([this] { SweepStep(); });
}

void CCorvaneDlg::WaitPause(int ms) {
  sweepPause_ = Loop().StartTimer(ms, [this] {
    Loop().StopTimer(sweepPause_);
    sweepPause_ = 0;
    SweepStep();
  });
}

void CCorvaneDlg::OnDiscoverReply(FieldReader& fields) {
  std::string_view ip, mac, version, model, host;
  if (!fields.Next(ip) || !fields.Next(mac) || !fields.Next(version) || !fields.Next(model)) return;
  const bool hasHost = fields.Next(host);
  int row = devices.FindByIp(ip);
  if (row < 0) {
    if (devices.Count() >= kMaxDevices) {
      if (!toldListFull_) {
        toldListFull_ = true;
        MessageBox(kTooManyDevices, "Warning", MbIcon::Warning);
      }
      return;
    }
    row = devices.AppendDiscovered(std::string(ip));
  }
  devices.SetText(row, ColAddress, std::string(ip));
  devices.SetText(row, ColMac, std::string(mac));
  devices.SetText(row, ColVersion, std::string(version));
  devices.SetText(row, ColModel, std::string(model));
  if (hasHost) devices.SetText(row, ColHostName, std::string(host));
}

void CCorvaneDlg::OnUpgradeReply(FieldReader& fields) { controller.OnUpgradeReply(fields); }

void CCorvaneDlg::OnErrorReply(FieldReader& fields) { controller.OnErrorReply(fields); }

std::optional<std::string> CCorvaneDlg::ServedPath(std::string_view name) {
  if (!transferFiles.firmwareName.empty() && name == transferFiles.firmwareName) return transferFiles.firmwarePath;
  if (!transferFiles.configName.empty() && name == transferFiles.configName) return transferFiles.configPath;
  return std::nullopt;
}

void CCorvaneDlg::RowInserted(int row, const DeviceEntry& entry) {
  if (!IsOpen()) return;
  std::vector<std::string> cells(entry.text.begin(), entry.text.end());
  Item(IDC_LIST).InsertRow(row, cells);
  Item(IDC_LIST).SetRowChecked(row, entry.checked);
}

void CCorvaneDlg::RowRemoved(int row) {
  if (IsOpen()) Item(IDC_LIST).RemoveRow(row);
}

void CCorvaneDlg::TextChanged(int row, int column, const std::string& text) {
  if (IsOpen()) Item(IDC_LIST).SetCell(row, column, text);
}

void CCorvaneDlg::CheckChanged(int row, bool checked) {
  if (IsOpen()) Item(IDC_LIST).SetRowChecked(row, checked);
}

void CCorvaneDlg::SelectionChanged(int row) {
  if (IsOpen()) Item(IDC_LIST).SetSelectedRow(row);
}

void CCorvaneDlg::Cleared() {
  if (IsOpen()) Item(IDC_LIST).RemoveAllRows();
}

}  // namespace corvane
