#include "operations/TransferJob.h"

namespace corvane {

bool TransferJob::StartSingle(const CapturedCard& card, const std::string& path, const std::string& name) {
  Release();
  single_ = card;
  batch_ = false;
  started_ = true;
  path_ = path;
  name_ = name;
  ctx_.controller.ArmTransfer(TransferBatch::None, kind_.firmware);
  return true;
}

bool TransferJob::StartSingle(int row, const std::string& path, const std::string& name) {
  const auto card = CapturedCard::Capture(ctx_.rows, row);
  return card && StartSingle(*card, path, name);
}

void TransferJob::StartBatch(const std::string& path, const std::string& name, const CardCredentials& batch) {
  Release();
  batch_ = true;
  started_ = true;
  single_.reset();
  cursor_.Reset();
  batchCredentials_ = batch;
  path_ = path;
  name_ = name;
  ctx_.controller.ArmTransfer(kind_.firmware ? TransferBatch::Upgrade : TransferBatch::Upload, kind_.firmware);
}

bool TransferJob::Active() const {
  if (!started_ || (!batch_ && !kind_.firmware)) return false;
  const TransferBatch mine = !batch_ ? TransferBatch::None : kind_.firmware ? TransferBatch::Upgrade : TransferBatch::Upload;
  return ctx_.controller.Batch() == mine;
}

std::optional<std::string> TransferJob::CommandedCard() const {
  if (!commandedRow_) return std::nullopt;
  return commandedRow_->address;
}

bool TransferJob::Waiting() const { return ctx_.controller.State() == OperationState::AwaitUpgradeReply; }

void TransferJob::Tell(TransferEvent::Kind kind, const std::string& card, char code) {
  if (onEvent) onEvent(TransferEvent{kind, card, code});
}

void TransferJob::MarkFailed(const char* word) {
  if (!batch_ || !commandedRow_) return;
  const int row = commandedRow_->Find(ctx_.rows);
  if (row >= 0) ctx_.rows.SetText(row, kind_.statusColumn, word);
}

void TransferJob::Step() {
  int row = -1;
  if (batch_) {
    const auto next = cursor_.FindNext(ctx_.rows);
    if (!next) {
      Release();
      cursor_.Reset();
      ctx_.controller.Finish();
      Tell(TransferEvent::Finished, {});
      BatchFinished();
      return;
    }
    row = *next;
  } else {
    // The captured card, wherever its row is now; gone: nothing is sent.
    row = single_ ? single_->Find(ctx_.rows) : -1;
    if (row < 0) {
      ctx_.controller.Finish();
      return;
    }
  }
  Release();
  const std::string text = ctx_.rows.Text(row, ColAddress);
  commandedRow_ = CapturedCard::Capture(ctx_.rows, row);
  refused_ = false;
  commanded_ = CardAddress(text);
  // The server may serve the card only what it is told to fetch, and must
  // know before the card asks.
  if (commanded_) ctx_.transfers.Authorize(*commanded_, name_);
  const std::string command = Command(ChooseCredentials(ctx_.rows, row, batch_, batchCredentials_));
  if (!command.empty()) ctx_.endpoint.SendStraightToDevice(command, text, Peer::Transfer);
  // A card that was not reached is handled as one that did not answer.
  ctx_.controller.Await(OperationState::AwaitUpgradeReply, kind_.waitTicks);
  Tell(TransferEvent::Commanded, text);
}

void TransferJob::Release() {
  if (commanded_) {
    ctx_.transfers.Revoke(*commanded_);
    ctx_.endpoint.Forget(Peer::Transfer);
  }
  commanded_.reset();
  commandedRow_.reset();
}

void TransferJob::OnRowUnanswered() {
  const auto card = CommandedCard();
  MarkFailed(refused_ ? "refused" : "no response");
  cursor_.MovePast(commandedRow_ ? commandedRow_->Find(ctx_.rows) : -1);
  Release();
  if (card) Tell(TransferEvent::Unanswered, *card);
}

void TransferJob::OnUnanswered() {
  if (!Active()) return;
  const auto card = CommandedCard();
  Release();
  if (card) Tell(TransferEvent::Unanswered, *card);
}

bool TransferJob::OnTransferAccepted(std::uint32_t ip, const std::string& name) {
  if (!Active() || !commanded_ || *commanded_ != ip || name != name_) return false;
  // The card fetches what it was told to: its wait is over, as with its
  // "OK", and nothing it answers later is waited for.
  if (Waiting()) ctx_.controller.Finish();
  ctx_.endpoint.Forget(Peer::Transfer);
  Tell(TransferEvent::Accepted, commandedRow_->address);
  return true;
}

bool TransferJob::OnTransferCompleted(std::uint32_t ip) {
  if (!commanded_ || *commanded_ != ip) return false;
  const std::string card = commandedRow_->address;
  if (batch_) {
    // The row of the card that completed, wherever it is now.
    const int row = commandedRow_->Find(ctx_.rows);
    if (row >= 0) ctx_.rows.SetText(row, kind_.statusColumn, "Done");
    Release();
    Tell(TransferEvent::Completed, card);
    // A batch that another transfer has replaced goes no further.
    if (!Active()) return true;
    cursor_.MovePast(row);
    ctx_.controller.NextRow();
  } else {
    Release();
    Tell(TransferEvent::Completed, card);
    SingleCompleted();
  }
  return true;
}

bool TransferJob::OnTransferAbandoned(std::uint32_t ip) {
  if (!commanded_ || *commanded_ != ip) return false;
  // The batch goes no further: nothing marks the row or moves the cursor.
  const std::string card = commandedRow_->address;
  MarkFailed("interrupted");
  Release();
  Tell(TransferEvent::Abandoned, card);
  return true;
}

void TransferJob::OnErrorReply(std::uint32_t ip, char code) {
  if (!Active() || !commanded_ || *commanded_ != ip || !Waiting()) return;
  const std::string card = commandedRow_->address;
  refused_ = true;
  // "Error" 2 ends the wait (and a batch) at once: the card is served nothing.
  if (code == '2' && ctx_.controller.Pending()) {
    MarkFailed("refused");
    Release();
  }
  Tell(TransferEvent::Refused, card, code);
}

}  // namespace corvane
