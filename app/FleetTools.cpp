// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FleetTools.h"

#include "devices/Csv.h"
#include "fleet/ConfigJob.h"
#include "fleet/TransferJob.h"
#include "operations/CardTarget.h"
#include "fleet/VersionOrder.h"

namespace corvane {

namespace {

// The jobs' waits are looked at, and the progress window redrawn, this often.
constexpr int kTickMs = 50;

std::string Trimmed(std::string_view s) { return Printable(TrimSpaces(s)); }

}  // namespace

FleetTools::FleetTools(CDialog& window, DeviceList& devices, const RowOrder& order, ProtocolEndpoint& endpoint,
                       TftpSocket& tftp, CardTraffic& traffic, TransferFiles& files,
                       const std::string& settingsDirectory, CardCredentials& batch, std::string backupDirectory)
    : window_(window),
      devices_(devices),
      order_(order),
      traffic_(traffic),
      files_(files),
      settingsDirectory_(settingsDirectory),
      batch_(batch),
      exchanges_([&loop = window.Loop()] { return loop.NowMs(); }, 1000),
      // The defaults are the window's own timings: the first answer taken,
      // no request told again, its TFTP server on its ticks.
      network_{window.Loop(), exchanges_, endpoint, traffic, &tftp},
      backups_(std::move(backupDirectory)),
      upgradeDlg_(window.Windows(), &window),
      settingsDlg_(window.Windows(), &window),
      progress_(window.Windows(), &window) {
  traffic_.Add(exchanges_);
}

FleetTools::~FleetTools() {
  exchanges_.CloseAll();
  traffic_.Remove(exchanges_);
}

bool FleetTools::MayStart() {
  if (run_) {
    window_.MessageBox(kFleetToolRuns, "Warning", MbIcon::Warning);
    return false;
  }
  if (partsTransferring && partsTransferring()) {
    window_.MessageBox(kTransferRuns, "Warning", MbIcon::Warning);
    return false;
  }
  for (int row = 0; row < devices_.Count(); ++row)
    if (devices_.IsChecked(row)) return true;
  window_.MessageBox(kNoCardChecked, "Warning", MbIcon::Warning);
  return false;
}

FleetTools::Picked FleetTools::CheckedCards(int column) {
  // The marks of the last run go, also those of rows no longer checked.
  devices_.ClearColumn(column);
  Picked p;
  for (int row : order_.Rows()) {
    if (!devices_.IsChecked(row)) continue;
    const auto ip = CardAddress(devices_.Text(row, ColAddress));
    if (!ip) {
      // No card to ask: its row tells so.
      devices_.SetText(row, column, OutcomeWord(CardOutcome::NotReached));
      devices_.SetTip(row, column, "its address cannot be read");
      continue;
    }
    // The transfer dialogs' rule: a row without a stored password is served
    // with the batch account and password.
    const CardCredentials c = ChooseCredentials(devices_, row, true, batch_);
    FleetCard card;
    card.address = FromHostOrder(*ip);
    card.account = c.account;
    card.hostName = devices_.Text(row, ColHostName);
    card.mac = devices_.Text(row, ColMac);
    p.cards.push_back(std::move(card));
    p.passwords.emplace_back(*ip, c.password);
  }
  return p;
}

OwnPassword FleetTools::PasswordsOf(const Picked& picked) const {
  return [passwords = picked.passwords](const FleetCard& card) -> std::optional<std::string> {
    const std::uint32_t ip = ToHostOrder(card.address);
    for (const auto& [address, password] : passwords)
      if (address == ip) return password;
    return std::nullopt;
  };
}

void FleetTools::UpgradeChecked() {
  if (!MayStart()) return;
  CUpgradeChecked& d = upgradeDlg_;
  d.firmwarePath = files_.firmwarePath;
  d.firmwareName = files_.firmwareName;
  d.batchAccount = batch_.account;
  d.batchPassword = batch_.password;
  d.pathRule = {PathFitsSettingsFile, kPathBreaksSettingsFile};
  const int result = d.DoModal();
  // A Browse choice stays, as in the transfer dialogs.
  files_.firmwarePath = d.firmwarePath;
  files_.firmwareName = d.firmwareName;
  if (result != IDOK || !d.choice) return;
  batch_ = {d.batchAccount, d.batchPassword};
  SaveTransferFiles(settingsDirectory_, files_);
  const UpgradeCheckedChoice& c = *d.choice;

  TransferWork work;
  work.firmware = true;
  work.path = c.path;
  work.name = c.name;
  work.reportedFile = c.path;
  if (!TakeFile(work)) {
    window_.MessageBox(kCantOpenFile, "Warning");
    return;
  }
  work.match = c.match;
  work.verifySeconds = c.verifySeconds;
  work.stallStops = StallStops(c.rules);
  const Picked picked = CheckedCards(ColUpgrade);
  work.password = batch_.password;
  work.ownPassword = PasswordsOf(picked);
  image_ = work.image;
  {
    TransferJob job(network_, std::move(work));
    Run(job, picked, c.rules, Tool::Upgrade);
  }
  exchanges_.CloseAll();
}

void FleetTools::ApplySettings() { Settings(CSharedSettings::Mode::Apply); }

void FleetTools::CheckSettings() { Settings(CSharedSettings::Mode::Check); }

void FleetTools::Settings(CSharedSettings::Mode mode) {
  if (!MayStart()) return;
  CSharedSettings& d = settingsDlg_;
  d.mode = mode;
  d.batchAccount = batch_.account;
  d.batchPassword = batch_.password;
  if (d.DoModal() != IDOK) return;
  batch_ = {d.batchAccount, d.batchPassword};
  const bool apply = mode == CSharedSettings::Mode::Apply;
  const Picked picked = CheckedCards(ColConfigure);
  ConfigWork work;
  work.mode = apply ? ConfigWork::Mode::Write : ConfigWork::Mode::Check;
  work.want = [settings = d.settings](const DeviceConfig& read) { return SharedRecord(settings, read); };
  work.fields = SharedFieldNames(d.settings);
  work.backups = apply ? &backups_ : nullptr;
  work.password = batch_.password;
  work.ownPassword = PasswordsOf(picked);
  FleetRules rules;
  rules.parallel = apply ? kConfigWritesAtOnce : kConfigReadsAtOnce;
  {
    ConfigJob job(network_, std::move(work));
    Run(job, picked, rules, apply ? Tool::Apply : Tool::Check);
  }
  exchanges_.CloseAll();
}

void FleetTools::Run(IFleetJob& job, const Picked& picked, FleetRules rules, Tool tool) {
  if (picked.cards.empty()) return;  // none of the checked rows had an address
  IEventLoop& loop = window_.Loop();
  FleetRun run(network_, job, picked.cards, rules);
  run_ = &run;
  transfer_ = tool == Tool::Upgrade;
  fetching_.clear();
  const std::int64_t began = loop.NowMs();
  run.onCardEnded = [this, &run, tool](std::size_t i) {
    Mark(run, i, tool);
    Refresh();
  };
  run.onOver = [this] { progress_.Close(); };
  progress_.caption = tool == Tool::Upgrade ? "Upgrading Checked Cards"
                      : tool == Tool::Apply  ? "Applying Settings to Checked Cards"
                                             : "Checking Checked Cards";
  progress_.total = picked.cards.size();
  progress_.onOpened = [this, &run] {
    run.Start();
    Refresh();
  };
  progress_.onStop = [this, &run] {
    if (run.Over()) return;
    if (run.Stopping()) run.Cut();
    else run.Stop();
    Refresh();
  };
  const auto tick = loop.StartTimer(kTickMs, [this] {
    exchanges_.Expire();
    Refresh();
  });
  progress_.DoModal();
  loop.StopTimer(tick);
  progress_.onOpened = nullptr;
  progress_.onStop = nullptr;
  const bool over = run.Over();
  if (!over) run.Cut();  // the window goes while it runs
  report_.clear();
  for (std::size_t i = 0; i < run.Cards().size(); ++i) report_.push_back(run.ReportOf(i));
  run_ = nullptr;
  transfer_ = false;
  fetching_.clear();
  if (!over) return;

  std::string text = run.Summary(double(loop.NowMs() - began) / 1000.0);
  bool well = true, left = false;
  for (const CardResult& r : run.Results()) {
    well = well && EndedWell(r.outcome);
    left = left || r.outcome == CardOutcome::NotReached;
  }
  if (left && run.Stopped() != FleetStop::None)
    text += "\n\nNo other card was begun after " + FleetStopPlainText(run.Stopped()) + ".";
  window_.MessageBox(text, well ? "Information" : "Warning", well ? MbIcon::Information : MbIcon::Warning);
}

void FleetTools::Mark(const FleetRun& run, std::size_t i, Tool tool) {
  const FleetCard& card = run.Cards()[i];
  const CardResult& r = run.Results()[i];
  const int row = devices_.FindByAddress(FormatIPv4(card.address));
  if (row < 0) return;
  const int column = tool == Tool::Upgrade ? ColUpgrade : ColConfigure;
  devices_.SetText(row, column, OutcomeWord(r.outcome, r.version));
  devices_.SetTip(row, column, Tip(r, tool));
}

std::string FleetTools::Tip(const CardResult& r, Tool tool) const {
  std::vector<std::string> lines;
  if (r.outcome == CardOutcome::Refused) {
    if (!r.answer.empty()) {
      lines.push_back("the card answered \"" + Printable(r.answer) + "\" instead of \"OK\"");
    } else {
      const std::string meaning = ErrorMeaningInFull(r.code);
      lines.push_back("the card answered \"Error\" " + Printable(r.codeText) +
                      (meaning.empty() ? "" : " (" + meaning + ")"));
    }
  }
  if (!r.differences.empty()) lines.push_back(DifferencesText(r.differences));
  const bool skipped = ClassOf(r.outcome) == OutcomeClass::Skipped;
  if (tool == Tool::Upgrade && r.identity)
    lines.push_back("the card: " + Trimmed(r.identity->model) + " " + Trimmed(r.identity->version));
  if (tool == Tool::Upgrade && skipped)
    lines.push_back("the image: " + Trimmed(image_.product) + " " + Trimmed(image_.version));
  if (r.block) lines.push_back("the last block it acknowledged: " + std::to_string(*r.block));
  // A skip's notes speak of the command line's options; its card and the
  // image tell the window's user the same.
  if (!skipped)
    for (const std::string& note : r.notes) lines.push_back(Printable(note));
  std::string tip;
  for (const std::string& line : lines) tip += (tip.empty() ? "" : "\n") + line;
  return tip;
}

std::string FleetTools::Activity(const FleetRun& run) const {
  std::vector<std::string> lines;
  if (run.Cutting()) lines.push_back("Cutting what is under way.");
  else if (run.Stopping()) lines.push_back("Stopping: no new card begins. Stop again cuts the cards under way.");
  if (transfer_) {
    if (!fetching_.empty()) {
      std::string line = "Fetching:";
      for (std::uint32_t ip : fetching_) line += (line.back() == ':' ? " " : ", ") + FormatIPv4(FromHostOrder(ip));
      lines.push_back(line);
    }
    const IFleetJob::Activity a = run.Activity();
    std::string waits;
    if (a.waiting) waits = std::to_string(a.waiting) + " waited for after the command";
    if (a.watching) waits += (waits.empty() ? "" : "; ") + std::to_string(a.watching) + " watched until back";
    if (!waits.empty()) lines.push_back(waits);
  } else if (run.Running() > 0) {
    lines.push_back(std::to_string(run.Running()) + (run.Running() == 1 ? " card" : " cards") + " under way");
  }
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

void FleetTools::Refresh() {
  if (run_) progress_.Show(run_->EndedCount(), Activity(*run_));
}

bool FleetTools::OnTftpEffect(const TftpEffect& e) {
  if (!run_ || !transfer_ || !traffic_.TransferOf(e.ip)) return false;
  const bool began = e.kind == TftpEffect::Accepted;
  const bool ended = e.kind == TftpEffect::Completed || e.kind == TftpEffect::Abandoned;
  if (began) fetching_.insert(e.ip);
  if (ended) fetching_.erase(e.ip);
  traffic_.OnTftpEffect(e);
  // Redrawn at once only when the cards fetching change: a block's
  // acknowledgement comes often and the tick redraws anyway.
  if (began || ended) Refresh();
  return true;
}

std::optional<std::string> FleetTools::ServedPath(std::uint32_t ip, std::string_view name) {
  if (!run_ || !transfer_ || !traffic_.TransferOf(ip)) return std::nullopt;
  return traffic_.ServedPath(ip, name);
}

void FleetTools::SaveResults() {
  if (report_.empty()) return;
  const auto path = window_.Windows().SaveFile(window_.View(), kReportFilter, std::string());
  if (!path) return;
  std::string error;
  if (!WriteReport(*path, report_, error)) window_.MessageBox(error, "Error");
}

}  // namespace corvane
