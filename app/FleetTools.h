// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's fleet tools, in the device list's right-click menu: the
// checked rows upgraded, given shared settings or compared with them, each
// through the fleet layer's jobs and rules (cards at once, canary, the
// vocabulary of outcomes, backups, the report) on the window's own loop.
//
// A tool asks its dialog, then runs the job over the checked cards in the
// order the list shows them, while its progress window is open (modal: the
// window's other commands wait), marking each card's row as it ends; at the
// end one box tells the counts. The last run's report can be saved for the
// command line's --retry-from.
//
// The jobs' exchanges count milliseconds (the window's own count the
// controller's ticks) and sit on the window's card traffic; a fleet
// transfer's cards are served by the window's TFTP server, whose effects
// for them the main window hands here first. A tool does not start while a
// transfer of the Upgrade, Batch Upgrade or Batch Configuration dialog runs.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/RowOrder.h"
#include "app/RunsNow.h"
#include "app/TransferFiles.h"
#include "devices/DeviceList.h"
#include "dialogs/FleetProgressDlg.h"
#include "dialogs/SharedSettingsDlg.h"
#include "dialogs/UpgradeCheckedDlg.h"
#include "fleet/BackupStore.h"
#include "fleet/FleetRun.h"
#include "fleet/Report.h"
#include "operations/CardTraffic.h"
#include "operations/Exchanges.h"
#include "operations/ProtocolEndpoint.h"
#include "operations/UpgradeCommand.h"
#include "tftp/TftpSocket.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kNoCardChecked =
    "No card is checked. Tick the check boxes of the cards in the Device List first.";
inline constexpr const char* kReportFilter = "Report (*.json)|*.json|Report (*.csv)|*.csv|";

class FleetTools {
 public:
  FleetTools(CDialog& window, DeviceList& devices, const RowOrder& order, ProtocolEndpoint& endpoint,
             TftpSocket& tftp, CardTraffic& traffic, TransferFiles& files, const std::string& settingsDirectory,
             CardCredentials& batch, std::string backupDirectory);
  ~FleetTools();
  FleetTools(const FleetTools&) = delete;
  FleetTools& operator=(const FleetTools&) = delete;

  // The menu's commands.
  void UpgradeChecked();
  void ApplySettings();
  void CheckSettings();
  void SaveResults();

  // A tool's run is under way.
  bool Running() const { return run_ != nullptr; }
  bool HasResults() const { return !report_.empty(); }
  // Whether a transfer of the transfer dialogs runs (set by the window).
  std::function<bool()> partsTransferring;

  // The TFTP server's effect for a card that a fleet transfer runs: taken
  // here (true); any other is the transfer dialogs'.
  bool OnTftpEffect(const TftpEffect& effect);
  std::optional<std::string> ServedPath(std::uint32_t ip, std::string_view name);

  // The last run's report, each card as it ended.
  const std::vector<CardReport>& Report() const { return report_; }
  const BackupStore& Backups() const { return backups_; }
  CUpgradeChecked& UpgradeDialog() { return upgradeDlg_; }
  CSharedSettings& SettingsDialog() { return settingsDlg_; }
  CFleetProgress& Progress() { return progress_; }

 private:
  enum class Tool { Upgrade, Apply, Check };
  struct Picked {
    std::vector<FleetCard> cards;
    std::vector<std::pair<std::uint32_t, std::string>> passwords;  // by address (host order)
  };
  // Whether a tool may start now; false after its message.
  bool MayStart();
  // The checked rows as the list shows them, each with the account and
  // password the transfer dialogs' rule gives it.
  Picked CheckedCards(int column);
  OwnPassword PasswordsOf(const Picked& picked) const;
  void Settings(CSharedSettings::Mode mode);
  void Run(IFleetJob& job, const Picked& picked, FleetRules rules, Tool tool);
  void Mark(const FleetRun& run, std::size_t index, Tool tool);
  std::string Tip(const CardResult& result, Tool tool) const;
  std::string Activity(const FleetRun& run) const;
  void Refresh();

  CDialog& window_;
  DeviceList& devices_;
  const RowOrder& order_;
  CardTraffic& traffic_;
  TransferFiles& files_;
  const std::string& settingsDirectory_;
  CardCredentials& batch_;
  Exchanges exchanges_;
  FleetNetwork network_;
  BackupStore backups_;
  CUpgradeChecked upgradeDlg_;
  CSharedSettings settingsDlg_;
  CFleetProgress progress_;
  FleetRun* run_ = nullptr;
  bool transfer_ = false;    // the run's job is a transfer
  ImageFacts image_;         // its image
  std::set<std::uint32_t> fetching_;
  std::vector<CardReport> report_;
};

}  // namespace corvane
