// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CorvaneDlg.h"

#include <cstdlib>

#include "app/Templates.h"
#include "app/TftpTexts.h"
#include "devices/DeviceFile.h"
#include "fleet/BackupStore.h"
#include "platform/Files.h"

namespace corvane {

namespace {
using enum MainWindowIds::Id;
constexpr MainWindowIds::Id kCommandButtons[] = {IDC_ADD, IDC_MODIFY, IDC_REMOVE, IDC_DISCOVER,
                                   IDC_CONFIGURATION, IDC_SELECT_ALL, IDC_DESELECT_ALL};
constexpr MainWindowIds::Id kTransferButtons[] = {IDC_UPGRADE, IDC_BATCH_UPGRADE, IDC_BATCH_CONFIGURATION};

std::string BackupsOf(const MainWindowOptions& o) {
  if (o.backupDirectory) return *o.backupDirectory;
  return BackupDirectory([](const char* name) { return std::getenv(name); });
}
}  // namespace

CCorvaneDlg::CCorvaneDlg(IWindowSystem& ws, MainWindowOptions options)
    : CDialogOf(ws, IDD_CORVANE_DIALOG),
      options_(std::move(options)),
      devices_(options_.deviceCapacity),
      operations_(*this, *this, devices_, endpoint_, tftp_),
      endpoint_(ws.Loop(), operations_),
      tftp_(ws.Loop(), *this),
      inputDlg_(ws, this),
      aboutDlg_(ws, this),
      transfers_(ws, *this, devices_, transferFiles_, settingsDirectory_, operations_.Transfers(), tftp_),
      fleet_(*this, devices_, order_, endpoint_, tftp_, operations_.Traffic(), transferFiles_, settingsDirectory_,
             transfers_.SharedBatch(), BackupsOf(options_)) {
  devices_.SetObserver(this);
  // A transfer of the transfer dialogs and a fleet tool never run at once.
  fleet_.partsTransferring = [this] { return operations_.Transfers().Active(); };
  transfers_.fleetRunning = [this] { return fleet_.Running(); };
  // One selected subnet for every card.
  endpoint_.SetLocalAddress([this](const IPv4Bytes&) { return LocalAddress(); });
  OpenEndpoint();
  if (options_.openTftp) {
    tftpSocketReady_ = options_.tftpFd ? tftp_.Adopt(*options_.tftpFd) : tftp_.Open(options_.tftpPort);
    if (!tftpSocketReady_) MessageBox("Can't open TFTP port, network fail!", "Error");
  }
  settingsDirectory_ = options_.settingsDirectory ? *options_.settingsDirectory : CurrentDirectory();
  LoadTransferFiles(settingsDirectory_, transferFiles_);
  progressRequested_ = false;
}

CCorvaneDlg::~CCorvaneDlg() {
  // Now, while the sockets are there: the hub goes after them.
  operations_.Discovery().Stop();
  operations_.Transfers().End();
  DestroyWindow();
  devices_.SetObserver(nullptr);
}

void CCorvaneDlg::OpenEndpoint() {
  // Zero stands for any local address.
  switch (endpoint_.Open(options_.endpointAddress ? ToHostOrder(*options_.endpointAddress) : 0)) {
    case ProtocolEndpoint::OpenResult::Ok:
      endpointReady_ = true;
      break;
    case ProtocolEndpoint::OpenResult::CreateFailed:
      MessageBox("Can't open UDP port, network fail!", "Error");
      break;
    case ProtocolEndpoint::OpenResult::BroadcastFailed:
      MessageBox("Can't set the sockopt, network fail!", "Error");
      break;
  }
}

bool CCorvaneDlg::OnInitDialog() {
  if (!endpointReady_) EnableCommands(false);
  if (tftpSocketReady_) {
    SetTimer(kRetransmitTimer, 100);
    SetTimer(kProgressTimer, 10);
  } else {
    for (auto id : kTransferButtons) Item(id).Enable(false);
  }
  SetWindowText(kWindowTitle);
  LoadSubnets();
  std::vector<ListColumn> columns;
  for (const auto& c : kColumnInfo) columns.push_back({c.header, c.width});
  Item(IDC_LIST).SetColumns(columns);
  // Rows that exist before the window opens (none in the program's own flow).
  ShowAllRows();
  operations_.WindowOpened();
  return true;
}

void CCorvaneDlg::EnableCommands(bool enable) {
  // Recorded even while the window is closed, since SystemMenuItemEnabled reads it rather than the
  // state of a button.
  busy_ = !enable;
  if (!IsOpen()) return;
  for (auto id : kCommandButtons) Item(id).Enable(enable);
  // Without a TFTP socket the transfer commands never come on.
  if (enable && !tftpSocketReady_) return;
  for (auto id : kTransferButtons) Item(id).Enable(enable);
}

void CCorvaneDlg::LoadSubnets() {
  subnets_ = BuildSubnetTable(options_.adapters());
  auto& combo = Item(IDC_LOCAL_ADDRESS);
  combo.ResetContent();
  for (const auto& s : subnets_) combo.AddString(s.text);
  // The first adapter is preselected and its network and mask are filled in at once. With no
  // adapters nothing is selected, and discovery is told there is no local address.
  if (!subnets_.empty()) {
    combo.SetCurSel(0);
    OnSubnetChanged();
  }
}

// A closed window and an empty selection both give -1, so callers need a single test.
int CCorvaneDlg::SelectedSubnet() { return IsOpen() ? Item(IDC_LOCAL_ADDRESS).CurSel() : -1; }

void CCorvaneDlg::OnSubnetChanged() {
  std::string network, mask;
  DescribeSubnet(subnets_, SelectedSubnet(), network, mask);
  Item(IDC_SUBNET).SetText(network);
  Item(IDC_MASK).SetText(mask);
}

void CCorvaneDlg::OnCommand(int id) {
  switch (id) {
    case IDC_DISCOVER:
      StartDiscovery();
      break;
    case IDC_ADD:
      AddDevice(devices_, [this](const AccountInput& s) { return AskAccount(s); },
                [this](const std::string& t, const std::string& title) { MessageBox(t, title); });
      break;
    case IDC_MODIFY:
      ModifyDevice(devices_, [this](const AccountInput& s) { return AskAccount(s); },
                   [this](const std::string& t, const std::string& title) { MessageBox(t, title); });
      break;
    case IDC_REMOVE:
      RemoveDevice(devices_);
      break;
    case IDC_SELECT_ALL:
      devices_.CheckAll(true);
      break;
    case IDC_DESELECT_ALL:
      devices_.CheckAll(false);
      break;
    case IDM_ABOUTBOX:
      ShowAbout();
      break;
    case IDM_IMPORT_DEVICES:
      ImportDeviceList();
      break;
    case IDM_EXPORT_DEVICES:
      ExportDeviceList();
      break;
    case IDM_UPGRADE_CHECKED:
      if (SystemMenuItemEnabled(id)) fleet_.UpgradeChecked();
      break;
    case IDM_APPLY_SETTINGS:
      if (SystemMenuItemEnabled(id)) fleet_.ApplySettings();
      break;
    case IDM_CHECK_SETTINGS:
      if (SystemMenuItemEnabled(id)) fleet_.CheckSettings();
      break;
    case IDM_SAVE_RESULTS:
      if (SystemMenuItemEnabled(id)) fleet_.SaveResults();
      break;
    case IDC_CONFIGURATION:
      if (devices_.Count() > 0 && devices_.Selected() >= 0) operations_.Configurations().Start(devices_.Selected());
      break;
    case IDC_UPGRADE:
      transfers_.Upgrade();
      break;
    case IDC_BATCH_UPGRADE:
      transfers_.BatchUpgrade();
      break;
    case IDC_BATCH_CONFIGURATION:
      transfers_.BatchConfiguration();
      break;
    default:
      CDialog::OnCommand(id);
  }
}

void CCorvaneDlg::ShowAbout() { aboutDlg_.DoModal(); }

std::vector<std::pair<int, std::string>> CCorvaneDlg::ControlMenuItems(int id) const {
  if (id != IDC_LIST) return {};
  return {{IDM_IMPORT_DEVICES, kImportMenuText},
          {IDM_EXPORT_DEVICES, kExportMenuText},
          {0, {}},
          {IDM_UPGRADE_CHECKED, kUpgradeCheckedMenuText},
          {IDM_APPLY_SETTINGS, kApplySettingsMenuText},
          {IDM_CHECK_SETTINGS, kCheckSettingsMenuText},
          {0, {}},
          {IDM_SAVE_RESULTS, kSaveResultsMenuText}};
}

bool CCorvaneDlg::SystemMenuItemEnabled(int command) const {
  switch (command) {
    case IDM_IMPORT_DEVICES: return !busy_;
    case IDM_UPGRADE_CHECKED: return !busy_ && endpointReady_ && tftpSocketReady_;
    case IDM_APPLY_SETTINGS:
    case IDM_CHECK_SETTINGS: return !busy_ && endpointReady_;
    case IDM_SAVE_RESULTS: return fleet_.HasResults();
    default: return true;
  }
}

void CCorvaneDlg::ImportDeviceList() {
  // Tested again here, so the command does nothing while busy even if it arrives with its menu
  // item off.
  if (!SystemMenuItemEnabled(IDM_IMPORT_DEVICES)) return;
  if (devices_.Count() >= devices_.Capacity()) {  // as Add: no dialog then
    MessageBox(kTooManyDevices, "Warning");
    return;
  }
  const auto path = Windows().OpenFile(View(), kDeviceFileFilter, std::string());
  if (!path) return;
  std::string error;
  const auto entries = ReadDeviceFile(*path, error);
  if (!entries) {
    MessageBox(error, "Error");
    return;
  }
  const ImportResult result = ImportDevices(devices_, *entries);
  // Both messages can follow one import: some entries may repeat an address while others find the
  // list full.
  if (result.duplicates > 0) MessageBox(kSameAddress, "Error");
  if (result.full) MessageBox(kTooManyDevices, "Warning");
}

void CCorvaneDlg::ExportDeviceList() {
  const auto path = Windows().SaveFile(View(), kDeviceFileFilter, std::string());
  if (!path) return;
  int skipped = 0;
  const auto entries = DeviceFileEntries(devices_, &skipped);
  std::string error;
  if (!WriteDeviceFile(*path, entries, error)) {
    MessageBox(error, "Error");
    return;
  }
  // Rows left out are told of only once the file is written; a failed write reports its own error
  // and returns.
  if (skipped > 0) MessageBox(RowsLeftOut(skipped), "Warning");
}

void CCorvaneDlg::OnSelChange(int id) {
  if (id == IDC_LOCAL_ADDRESS) OnSubnetChanged();
}

void CCorvaneDlg::OnDoubleClick(int id) {
  if (id == IDC_LIST) OpenWebPage();
}

void CCorvaneDlg::OpenWebPage() {
  const int row = devices_.Selected();
  if (row < 0) return;
  IPv4Bytes a{};
  // Only the leading part of the cell is parsed, and the link is rebuilt from the four bytes.
  // Whatever text the cell holds, the shell gets a plain numeric address, and a cell that doesn't
  // parse opens nothing.
  if (!ParseIPv4(std::string_view(devices_.Text(row, ColAddress)).substr(0, kAddressColumnChars), a)) return;
  Windows().ShellOpen("http://" + FormatIPv4(a));
}

// The view speaks of its places; the list of its rows.
void CCorvaneDlg::OnListSelect(int id, int place) {
  if (id == IDC_LIST) devices_.Select(order_.RowAt(place));
}

void CCorvaneDlg::OnListCheck(int id, int place, bool checked) {
  if (id == IDC_LIST) devices_.SetChecked(order_.RowAt(place), checked);
}

void CCorvaneDlg::OnColumnClick(int id, int column) {
  if (id != IDC_LIST || column < 0 || column >= kColumns) return;
  order_.SortBy(column);
  ShowAllRows();
}

void CCorvaneDlg::OnTimer(int id) {
  switch (id) {
    case kControllerTimer:
      operations_.OnControllerTick();
      break;
    case kRetransmitTimer:
      tftp_.OnRetransmitTick();
      break;
    case kProgressTimer:
      if (!progressRequested_) break;
      // Cleared before the call, so a tick that arrives while OpenProgress is still running can't
      // open the window again.
      progressRequested_ = false;
      transfers_.OpenProgress();
      break;
    default:
      break;
  }
}

// The sweep stops first because it sends through endpoint_ and its replies add rows to devices_.
void CCorvaneDlg::OnDestroy() {
  operations_.Discovery().Stop();
  devices_.Clear();
  endpoint_.Close();
  tftp_.Close();
}

void CCorvaneDlg::StartDiscovery() {
  if (!endpointReady_) return;
  operations_.Discovery().Start(SelectedSubnet() >= 0, Item(IDC_SUBNET).Text(), Item(IDC_MASK).Text());
}

std::optional<IPv4Bytes> CCorvaneDlg::LocalAddress() {
  const int i = SelectedSubnet();
  // An index beyond the table counts as no address.
  if (i < 0 || i >= int(subnets_.size())) return std::nullopt;
  return subnets_[std::size_t(i)].address;
}

void CCorvaneDlg::OnTftpEffect(const TftpEffect& effect) {
  // A fleet tool's cards first: their fetches show in its own window.
  if (fleet_.OnTftpEffect(effect)) return;
  if (effect.kind == TftpEffect::Accepted) progressRequested_ = true;
  // A transfer that ends before timer 3 came round opens no window that
  // nothing would close.
  if (effect.kind == TftpEffect::Completed || effect.kind == TftpEffect::Abandoned) progressRequested_ = false;
  transfers_.OnTftpEffect(effect);
  if (const auto notice = TftpEffectNotice(effect)) MessageBox(notice->text, notice->title, notice->icon);
}

std::optional<std::string> CCorvaneDlg::ServedPath(std::uint32_t ip, std::string_view name) {
  // What the running transfer was started with, whatever Browse chose since.
  if (auto path = fleet_.ServedPath(ip, name)) return path;
  return operations_.Transfers().ServedPath(ip, name);
}

void CCorvaneDlg::ShowRow(int place, const DeviceEntry& entry) {
  std::vector<std::string> cells(entry.text.begin(), entry.text.end());
  Item(IDC_LIST).InsertRow(place, cells);
  Item(IDC_LIST).SetRowChecked(place, entry.checked);
  for (int column = 0; column < kColumns; ++column) {
    const std::string& tip = entry.tip[std::size_t(column)];
    if (!tip.empty()) Item(IDC_LIST).SetCellTip(place, column, tip);
  }
}

void CCorvaneDlg::ShowAllRows() {
  if (!IsOpen()) return;
  auto& list = Item(IDC_LIST);
  list.RemoveAllRows();
  for (int place = 0; place < int(order_.Rows().size()); ++place) ShowRow(place, devices_.Entry(order_.RowAt(place)));
  list.SetSelectedRow(order_.PlaceOf(devices_.Selected()));
  list.SetSortIndicator(order_.SortColumn(), order_.Ascending());
}

void CCorvaneDlg::RowInserted(int row, const DeviceEntry& entry) {
  const int place = order_.Inserted(row);
  if (IsOpen()) ShowRow(place, entry);
}

void CCorvaneDlg::RowRemoved(int row) {
  const int place = order_.Removed(row);
  if (IsOpen() && place >= 0) Item(IDC_LIST).RemoveRow(place);
}

void CCorvaneDlg::TextChanged(int row, int column, const std::string& text) {
  const int before = order_.PlaceOf(row);
  const auto moved = order_.TextChanged(row, column);
  if (!IsOpen()) return;
  auto& list = Item(IDC_LIST);
  if (!moved) {
    list.SetCell(before, column, text);
    return;
  }
  // A row of the sorted column takes its new place; a selected one stays
  // selected (the view keeps the selection of the rows around it).
  list.RemoveRow(moved->first);
  ShowRow(moved->second, devices_.Entry(row));
  if (devices_.Selected() == row) list.SetSelectedRow(moved->second);
}

void CCorvaneDlg::TipChanged(int row, int column, const std::string& tip) {
  if (IsOpen()) Item(IDC_LIST).SetCellTip(order_.PlaceOf(row), column, tip);
}

void CCorvaneDlg::CheckChanged(int row, bool checked) {
  if (IsOpen()) Item(IDC_LIST).SetRowChecked(order_.PlaceOf(row), checked);
}

void CCorvaneDlg::SelectionChanged(int row) {
  if (IsOpen()) Item(IDC_LIST).SetSelectedRow(row < 0 ? -1 : order_.PlaceOf(row));
}

void CCorvaneDlg::Cleared() {
  order_.Cleared();
  if (IsOpen()) Item(IDC_LIST).RemoveAllRows();
}

}  // namespace corvane
