// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PacedTransfers.h"

#include <algorithm>

#include "dialogs/ProgressDlg.h"
#include "operations/CardTarget.h"
#include "wire/Crc32.h"

namespace corvane {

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

TransferEngine::Command CommandFor(bool firmware, std::string path, std::string name) {
  if (!firmware) return [name](const CardCredentials& c) { return ConfigUploadCommand(c, name); };
  // Computed anew for every card, from the file as it is now; 0 when it
  // cannot be read (the command still goes out, as the card expects).
  return [path, name](const CardCredentials& c) {
    return FirmwareUpgradeCommand(c, name, std::uint32_t(FirmwareChecksum(path).value_or(0)));
  };
}

}  // namespace

struct PacedTransfers::Run {
  bool firmware = true;
  bool batch = false;
  std::unique_ptr<ITransferCards> cards;
  std::unique_ptr<TransferEngine> engine;
  CardTraffic* traffic = nullptr;  // where its cards' replies reach it
  ~Run() {
    if (traffic && engine) traffic->Remove(*engine);
  }
};

PacedTransfers::PacedTransfers(CDialog& window, OperationController& controller, std::function<std::int64_t()> ticks,
                               DeviceList& devices, ProtocolEndpoint& endpoint, TftpSocket& tftp, CardTraffic& traffic)
    : window_(window),
      controller_(controller),
      ticks_(std::move(ticks)),
      devices_(devices),
      endpoint_(endpoint),
      tftp_(tftp),
      traffic_(traffic) {}

PacedTransfers::~PacedTransfers() = default;

PacedTransfers::Run* PacedTransfers::Current() const { return runs_.empty() ? nullptr : runs_.back().get(); }

PacedTransfers::Run* PacedTransfers::RunOf(std::uint32_t ip) const {
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
    if ((*it)->engine->Running(ip)) return it->get();
  return nullptr;
}

bool PacedTransfers::Owns(const TransferEngine* engine) const {
  return engine && std::any_of(runs_.begin(), runs_.end(), [&](const auto& r) { return r->engine.get() == engine; });
}

bool PacedTransfers::Active() const {
  switch (controller_.State()) {
    case OperationState::UpgradeNext:
    case OperationState::AwaitUpgradeReply:
    case OperationState::UploadNext:
      return true;
    default:
      break;
  }
  return std::any_of(runs_.begin(), runs_.end(),
                     [](const auto& r) { return r->engine->Fetching() + r->engine->Waiting() > 0; });
}

void PacedTransfers::Prune() {
  // Transfers that a newer one took over go once their last fetch ended,
  // never while one of them is telling of a card (its message box runs a
  // loop in which the user may start another transfer).
  if (telling_ > 0) return;
  std::erase_if(runs_, [this](const std::unique_ptr<Run>& r) { return r.get() != Current() && r->engine->Over(); });
}

void PacedTransfers::StartRun(std::unique_ptr<Run> run, ControllerEvent armed) {
  // A card the previous transfer still waits for is served nothing more;
  // one that fetches already finishes its fetch.
  if (Run* previous = Current()) previous->engine->Release();
  Run& r = *run;
  runs_.push_back(std::move(run));
  r.traffic = &traffic_;
  traffic_.Add(*r.engine, ticks_);
  r.engine->onEvent = [this, &r](std::size_t, const TransferEvent& e) { OnEvent(r, e); };
  Prune();
  controller_.On(armed);
}

void PacedTransfers::StartUpgrade(const CapturedCard& card, const std::string& path, const std::string& name) {
  auto run = std::make_unique<Run>();
  run->firmware = true;
  run->cards = std::make_unique<CapturedRow>(devices_, card);
  run->engine = std::make_unique<TransferEngine>(static_cast<ITransferPort&>(*this), *run->cards, path, name,
                                                 CommandFor(true, path, name), ControllerPacedPolicy());
  StartRun(std::move(run), ControllerEvent::UpgradeArmed);
}

void PacedTransfers::StartBatch(bool firmware, const std::string& path, const std::string& name,
                                const CardCredentials& batch) {
  auto run = std::make_unique<Run>();
  run->firmware = firmware;
  run->batch = true;
  run->cards = std::make_unique<CheckedRows>(devices_, batch);
  run->engine = std::make_unique<TransferEngine>(static_cast<ITransferPort&>(*this), *run->cards, path, name,
                                                 CommandFor(firmware, path, name), ControllerPacedPolicy());
  StartRun(std::move(run), firmware ? ControllerEvent::BatchUpgradeArmed : ControllerEvent::BatchUploadArmed);
}

void PacedTransfers::Step() {
  Run* run = Current();
  if (run && run->engine->CommandNext(ticks_())) {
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

void PacedTransfers::EndWait() {
  if (Run* run = Current()) run->engine->EndWait(ticks_());
}

void PacedTransfers::OnEvent(Run& run, const TransferEvent& e) {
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

void PacedTransfers::Accepted(std::uint32_t ip, const std::string& name) {
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
    Run& run = **it;
    if (!run.engine->Serves(ip, name)) continue;
    run.engine->OnAccepted(ip, name, ticks_());
    lastAcceptedUpload_ = !run.firmware;
    lastAcceptedCard_ = FormatIPv4(FromHostOrder(ip));
    for (const auto& c : run.engine->Cards())
      if (c.card.ip == ip) lastAcceptedCard_ = c.card.label;
    // The card fetches what it was told to: its wait is over, as with its "OK".
    if (&run == Current()) controller_.On(ControllerEvent::FetchStarted);
    return;
  }
}

void PacedTransfers::Completed(std::uint32_t ip) {
  if (Run* run = RunOf(ip)) run->engine->OnCompleted(ip, ticks_());
  Prune();
}

void PacedTransfers::Abandoned(std::uint32_t ip) {
  if (Run* run = RunOf(ip)) run->engine->OnAbandoned(ip, ticks_());
  Prune();
}

std::optional<std::string> PacedTransfers::ServedPath(std::uint32_t ip, std::string_view name) const {
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
    if ((*it)->engine->Serves(ip, name)) return (*it)->engine->Path();
  return std::nullopt;
}

void PacedTransfers::End() { runs_.clear(); }

std::string PacedTransfers::ProgressCaption() const {
  return corvane::ProgressCaption(lastAcceptedUpload_, lastAcceptedCard_);
}

SendError PacedTransfers::Send(const TransferCard& card, const std::string& encoded) {
  return endpoint_.SendStraight(encoded, card.label);
}

void PacedTransfers::Authorize(std::uint32_t ip, const std::string& name) {
  if (ip != 0) tftp_.Server().Authorize(ip, name);
}

void PacedTransfers::Revoke(std::uint32_t ip) { tftp_.Server().Revoke(ip); }

}  // namespace corvane
