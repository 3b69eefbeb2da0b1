// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OperationHub.h"

#include <algorithm>

#include "dialogs/ProgressDlg.h"
#include "wire/Crc32.h"

namespace corvane {

OutcomeMessage Present(Outcome outcome) {
  switch (outcome) {
    case Outcome::NoResponse: return {kNoResponse, "Warning", MbIcon::Warning};
    case Outcome::NoResponseLan: return {kNoResponseLan, "Error", MbIcon::Warning};
    case Outcome::UpdateOk: return {"Update successful.", "Information", MbIcon::None};
    case Outcome::UsmUpdateOk: return {"Update SNMPv3 USM successfully.", "Information", MbIcon::None};
    case Outcome::PacketFormatMismatched: return {"Packet format mismatched.", "Error", MbIcon::None};
    case Outcome::AccountMismatched: return {"Account or Password mismatched.", "Error", MbIcon::None};
  }
  return {"", "", MbIcon::None};
}

namespace {

// The checked rows in turn, as they are when each card's turn comes: the
// list stays clickable while a batch runs. Rows are visited once; the walk
// goes on past the row that now holds the card just served (rows above it
// may have gone meanwhile).
class CheckedRows : public ITransferCards {
 public:
  CheckedRows(const IDeviceRows& rows, CardCredentials batch) : rows_(rows), batch_(std::move(batch)) {}
  std::optional<TransferCard> Next() override {
    if (last_) cursor_.MovePast(last_->Find(rows_));
    last_.reset();
    const auto row = cursor_.FindNext(rows_);
    if (!row) return std::nullopt;
    last_ = CapturedCard::Capture(rows_, *row);
    const std::string& text = rows_.Text(*row, ColAddress);
    return TransferCard{CardAddress(text).value_or(0), text, ChooseCredentials(rows_, *row, true, batch_)};
  }

 private:
  const IDeviceRows& rows_;
  CardCredentials batch_;
  BatchCursor cursor_;
  std::optional<CapturedCard> last_;
};

// The card captured when the user confirmed Upgrade, wherever its row is now;
// gone: nothing is sent.
class CapturedRow : public ITransferCards {
 public:
  CapturedRow(const IDeviceRows& rows, CapturedCard card) : rows_(rows), card_(std::move(card)) {}
  std::optional<TransferCard> Next() override {
    if (given_) return std::nullopt;
    given_ = true;
    const int row = card_.Find(rows_);
    if (row < 0) return std::nullopt;
    const std::string& text = rows_.Text(row, ColAddress);
    return TransferCard{CardAddress(text).value_or(0), text, ChooseCredentials(rows_, row, false, {})};
  }

 private:
  const IDeviceRows& rows_;
  CapturedCard card_;
  bool given_ = false;
};

}  // namespace

struct OperationHub::TransferRun {
  bool firmware = true;
  bool batch = false;
  std::unique_ptr<ITransferCards> cards;
  std::unique_ptr<TransferEngine> engine;
};

OperationHub::OperationHub(CDialog& window, IOperationWindow& host, DeviceList& devices, ProtocolEndpoint& endpoint,
                           TftpSocket& tftp)
    : window_(window),
      host_(host),
      devices_(devices),
      endpoint_(endpoint),
      tftp_(tftp),
      discovery_(window.Loop(), endpoint, devices, *this),
      configuration_(exchanges_, endpoint, *this, *this, ErrorReplies::ToController),
      snmp_(exchanges_, endpoint, *this, *this, ErrorReplies::ToController),
      configurationDlg_(window.Windows(), &window),
      // The SNMPv3 dialog opens over the main window; the toolkit stacks it
      // above the open Configuration dialog.
      usmDlg_(window.Windows(), &window, usmTable_) {
  configurationDlg_.onSnmp = [this] { StartUsm(); };
}

OperationHub::~OperationHub() {
  discovery_.Stop();
  runs_.clear();
}

// ---- Discovery, configuration, SNMPv3 ---------------------------------------

void OperationHub::StartDiscovery(bool haveLocalAddress, const std::string& subnetText, const std::string& maskText) {
  if (discovery_.Sweeping()) return;
  // The timer, the countdown and busy come first, whatever is sent.
  controller_.On(ControllerEvent::DiscoverPressed);
  if (discovery_.Start(haveLocalAddress, subnetText, maskText) == DiscoveryOperation::StartResult::BadSubnet)
    window_.MessageBox(kCheckSubnetFields, "Warning", MbIcon::Warning);
}

void OperationHub::ListFull() { window_.MessageBox(kTooManyDevices, "Warning"); }

CardSource OperationHub::SourceOf(const CapturedCard& card) const {
  return [this, card]() -> std::optional<CardAccess> {
    const int row = card.Find(devices_);
    if (row < 0) return std::nullopt;
    return CardAccess{devices_.Text(row, ColAddress), devices_.Text(row, ColMac), devices_.Text(row, ColAccount),
                      devices_.Password(row)};
  };
}

bool OperationHub::StartConfiguration(int row) {
  configurationCard_ = CapturedCard::Capture(devices_, row);
  if (!configurationCard_) return false;
  return configuration_.Start(SourceOf(*configurationCard_));
}

void OperationHub::StartUsm() {
  if (configurationCard_) snmp_.Start(SourceOf(*configurationCard_));
}

void OperationHub::ConfigurationWaiting(bool write) {
  controller_.On(write ? ControllerEvent::SetConfigureSent : ControllerEvent::ConfigurePressed);
}

void OperationHub::Ended(const ConfigurationOutcome& outcome) {
  switch (outcome.result) {
    case ConfigurationOutcome::Written:
      controller_.On(ControllerEvent::SetConfigureOk);
      break;
    case ConfigurationOutcome::ResetSent:
      controller_.On(ControllerEvent::ResetSent);
      window_.MessageBox(kResetting, "Information", MbIcon::Information);
      break;
    default:
      break;  // the controller's countdown tells of silence; "Error" goes to it directly
  }
}

ConfigurationEdit OperationHub::EditConfiguration(const DeviceConfig& read) {
  const int row = configurationCard_ ? configurationCard_->Find(devices_) : -1;
  if (row < 0) return {};
  configurationDlg_.checkRequest = [this](const DeviceConfig& c) -> std::optional<Refusal> {
    const auto card = SourceOf(*configurationCard_)();
    return card ? CheckSendable(*card, c) : std::nullopt;
  };
  DeviceConfig record = read;
  if (!configurationDlg_.Edit(record, devices_.Text(row, ColVersion), devices_.Text(row, ColModel))) return {};
  if (configurationDlg_.resetRequested) return {ConfigurationEdit::Reset, read};
  return {ConfigurationEdit::Write, record};
}

void OperationHub::UsmWaiting(bool write) {
  // The SNMPv3 request leaves the state and the busy state alone: the
  // Configuration dialog stays open and its own exchange goes on.
  controller_.On(write ? ControllerEvent::SetUsmSent : ControllerEvent::UsmRequested);
}

void OperationHub::Ended(const UsmOutcome& outcome) {
  if (outcome.result == UsmOutcome::Written) controller_.On(ControllerEvent::SetUsmOk);
}

UsmEdit OperationHub::EditUsm(const UsmTable& read) {
  usmTable_ = read;
  usmTable_.usmResetRequested = false;
  if (usmDlg_.DoModal() != IDOK) return {};
  if (usmTable_.usmResetRequested) return {UsmEdit::Reset, usmTable_};
  return {usmTable_.contextUpdateRequested ? UsmEdit::Context : UsmEdit::User, usmTable_};
}

// ---- The controller ----------------------------------------------------------

void OperationHub::OnControllerTick() {
  ++ticks_;
  exchanges_.Expire();
  // A sweep in progress holds the busy state; its countdown starts after the
  // last send.
  if (discovery_.Sweeping()) controller_.On(ControllerEvent::SweepRunning);
  controller_.OnControllerTick();
  // With the countdown over nothing is pending: no late reply is taken.
  if (!controller_.Pending()) exchanges_.ExpireAll();
}

void OperationHub::Report(Outcome outcome) {
  // A single upgrade's wait ran out: the card is served nothing more.
  if (outcome == Outcome::NoResponseLan)
    if (TransferRun* run = Current()) run->engine->EndWait(ticks_);
  const OutcomeMessage m = Present(outcome);
  window_.MessageBox(m.text, m.title, m.icon);
}

void OperationHub::RunStep(OperationState state) {
  switch (state) {
    case OperationState::ConfigReceived:
      controller_.On(ControllerEvent::DialogOpening);
      configuration_.Edit();
      break;
    case OperationState::UsmReceived:
      controller_.On(ControllerEvent::DialogOpening);
      snmp_.Edit();
      break;
    case OperationState::UpgradeNext:
    case OperationState::UploadNext:
      TransferStep();
      break;
    default:
      break;
  }
}

void OperationHub::RowUnanswered(TransferBatch) {
  if (TransferRun* run = Current()) run->engine->EndWait(ticks_);
}

// ---- Replies -----------------------------------------------------------------

void OperationHub::OnReply(ReplyCommand command, std::string_view fields, std::uint32_t sender) {
  FieldReader reader(fields);
  switch (command) {
    case ReplyCommand::Discover:
      // Anyone may answer a Discover.
      discovery_.OnDiscoverReply(reader);
      return;
    case ReplyCommand::Upgrade: {
      TransferRun* run = Current();
      std::string_view word;
      if (!run || !run->engine->Running(sender) || !reader.Next(word) || word != "OK") return;
      run->engine->OnOk(sender, ticks_);
      controller_.On(ControllerEvent::UpgradeAccepted);
      return;
    }
    case ReplyCommand::Error: {
      // Only a card with a request outstanding may tell of an error.
      TransferRun* run = RunOf(sender);
      if (!run && !exchanges_.Expects(sender)) return;
      FieldReader peek = reader;
      std::string_view code;
      if (run && peek.Next(code) && !code.empty()) run->engine->OnError(sender, code, ticks_);
      exchanges_.Deliver(command, fields, sender);
      controller_.OnErrorReply(reader);
      return;
    }
    default:
      exchanges_.Deliver(command, fields, sender);
      return;
  }
}

// ---- Transfers ---------------------------------------------------------------

OperationHub::TransferRun* OperationHub::Current() const { return runs_.empty() ? nullptr : runs_.back().get(); }

OperationHub::TransferRun* OperationHub::RunOf(std::uint32_t ip) const {
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
    if ((*it)->engine->Running(ip)) return it->get();
  return nullptr;
}

void OperationHub::Prune() {
  // Transfers that a newer one took over go once their last fetch ended,
  // never while one of them is telling of a card (its message box runs a
  // loop in which the user may start another transfer).
  if (telling_ > 0) return;
  std::erase_if(runs_, [this](const std::unique_ptr<TransferRun>& r) { return r.get() != Current() && r->engine->Over(); });
}

void OperationHub::StartRun(std::unique_ptr<TransferRun> run, ControllerEvent armed) {
  // A card the previous transfer still waits for is served nothing more;
  // one that fetches already finishes its fetch.
  if (TransferRun* previous = Current()) previous->engine->Release();
  TransferRun& r = *run;
  runs_.push_back(std::move(run));
  r.engine->onEvent = [this, &r](std::size_t, const TransferEvent& e) { OnTransferEvent(r, e); };
  Prune();
  controller_.On(armed);
}

namespace {
TransferEngine::Command CommandFor(bool firmware, std::string path, std::string name) {
  if (!firmware) return [name](const CardCredentials& c) { return ConfigUploadCommand(c, name); };
  // Computed anew for every card, from the file as it is now; 0 when it
  // cannot be read (the command still goes out, as the card expects).
  return [path, name](const CardCredentials& c) {
    return FirmwareUpgradeCommand(c, name, std::uint32_t(FirmwareChecksum(path).value_or(0)));
  };
}
}  // namespace

void OperationHub::StartUpgrade(const CapturedCard& card, const std::string& path, const std::string& name) {
  auto run = std::make_unique<TransferRun>();
  run->firmware = true;
  run->cards = std::make_unique<CapturedRow>(devices_, card);
  run->engine = std::make_unique<TransferEngine>(static_cast<ITransferPort&>(*this), *run->cards, path, name, CommandFor(true, path, name),
                                                 ControllerPacedPolicy());
  StartRun(std::move(run), ControllerEvent::UpgradeArmed);
}

void OperationHub::StartBatch(bool firmware, const std::string& path, const std::string& name,
                              const CardCredentials& batch) {
  auto run = std::make_unique<TransferRun>();
  run->firmware = firmware;
  run->batch = true;
  run->cards = std::make_unique<CheckedRows>(devices_, batch);
  run->engine = std::make_unique<TransferEngine>(static_cast<ITransferPort&>(*this), *run->cards, path, name, CommandFor(firmware, path, name),
                                                 ControllerPacedPolicy());
  StartRun(std::move(run), firmware ? ControllerEvent::BatchUpgradeArmed : ControllerEvent::BatchUploadArmed);
}

void OperationHub::TransferStep() {
  TransferRun* run = Current();
  if (run && run->engine->CommandNext(ticks_)) {
    controller_.On(run->firmware ? ControllerEvent::FirmwareCommanded : ControllerEvent::ConfigFileCommanded);
    return;
  }
  controller_.On(ControllerEvent::NothingToCommand);
  if (!run || !run->batch) return;  // a single card gone: nothing was sent
  if (run->firmware) {
    window_.MessageBox(kUpgradeCompleted, "Information", MbIcon::Information);
  } else {
    if (closeProgress) closeProgress();
    window_.MessageBox(kUploadCompleted, "Information", MbIcon::Information);
  }
}

void OperationHub::OnTransferEvent(TransferRun& run, const TransferEvent& e) {
  ++telling_;
  struct Done {
    int& n;
    ~Done() { --n; }
  } done{telling_};
  // A batch's row shows its card's end: "Done", or what went wrong.
  const auto mark = [&](const char* word) {
    if (!run.batch) return;
    const int row = devices_.FindByIp(e.card);
    if (row >= 0) devices_.SetText(row, run.firmware ? ColUpgrade : ColConfigure, word);
  };
  switch (e.kind) {
    case TransferEvent::Completed:
      mark("Done");
      if (!run.batch) {
        window_.MessageBox(kUploadSuccessful, "Information", MbIcon::None);
      } else if (&run == Current()) {
        controller_.On(ControllerEvent::RowDone);
      }
      break;
    case TransferEvent::Unanswered:
      mark(e.code ? "refused" : "no response");
      break;
    case TransferEvent::Refused:
      mark("refused");
      break;
    case TransferEvent::Abandoned:
      mark("interrupted");  // the batch goes no further
      break;
    default:
      break;
  }
}

void OperationHub::TransferAccepted(std::uint32_t ip, const std::string& name) {
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
    TransferRun& run = **it;
    if (!run.engine->Serves(ip, name)) continue;
    run.engine->OnAccepted(ip, name, ticks_);
    lastAcceptedUpload_ = !run.firmware;
    lastAcceptedCard_ = FormatIPv4(FromHostOrder(ip));
    for (const auto& c : run.engine->Cards())
      if (c.card.ip == ip) lastAcceptedCard_ = c.card.label;
    // The card fetches what it was told to: its wait is over, as with its "OK".
    if (&run == Current()) controller_.On(ControllerEvent::FetchStarted);
    return;
  }
}

void OperationHub::TransferCompleted(std::uint32_t ip) {
  if (TransferRun* run = RunOf(ip)) run->engine->OnCompleted(ip, ticks_);
  Prune();
}

void OperationHub::TransferAbandoned(std::uint32_t ip) {
  if (TransferRun* run = RunOf(ip)) run->engine->OnAbandoned(ip, ticks_);
  Prune();
}

std::optional<std::string> OperationHub::ServedPath(std::uint32_t ip, std::string_view name) const {
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
    if ((*it)->engine->Serves(ip, name)) return (*it)->engine->Path();
  return std::nullopt;
}

void OperationHub::EndTransfers() { runs_.clear(); }

std::string OperationHub::ProgressCaption() const {
  return corvane::ProgressCaption(lastAcceptedUpload_, lastAcceptedCard_);
}

SendError OperationHub::Send(const TransferCard& card, const std::string& encoded) {
  return endpoint_.SendStraight(encoded, card.label);
}

void OperationHub::Authorize(std::uint32_t ip, const std::string& name) {
  if (ip != 0) tftp_.Server().Authorize(ip, name);
}

void OperationHub::Revoke(std::uint32_t ip) { tftp_.Server().Revoke(ip); }

}  // namespace corvane
