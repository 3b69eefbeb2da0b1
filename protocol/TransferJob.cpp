#include "protocol/TransferJob.h"

namespace corvane {

bool TransferJob::StartSingle(int row, const std::string& path, const std::string& name) {
  single_ = CapturedCard::Capture(ctx_.rows, row);
  if (!single_) return false;
  batch_ = false;
  path_ = path;
  name_ = name;
  ctx_.controller.ArmTransfer(TransferBatch::None, kind_.firmware);
  return true;
}

void TransferJob::StartBatch(const std::string& path, const std::string& name, const CardCredentials& batch) {
  batch_ = true;
  single_.reset();
  cursor_.Reset();
  batchCredentials_ = batch;
  path_ = path;
  name_ = name;
  ctx_.controller.ArmTransfer(kind_.firmware ? TransferBatch::Upgrade : TransferBatch::Upload, kind_.firmware);
}

void TransferJob::Step() {
  int row = -1;
  if (batch_) {
    const auto next = cursor_.FindNext(ctx_.rows);
    if (!next) {
      cursor_.Reset();
      ctx_.controller.Finish();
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
  const std::string& text = ctx_.rows.Text(row, ColAddress);
  commandedRow_ = CapturedCard::Capture(ctx_.rows, row);
  commanded_ = CardAddress(text);
  // The server may serve the card only what it is told to fetch, and must
  // know before the card asks.
  if (commanded_) ctx_.transfers.Authorize(*commanded_, name_);
  const std::string command = Command(ChooseCredentials(ctx_.rows, row, batch_, batchCredentials_));
  if (!command.empty()) ctx_.endpoint.SendStraightToDevice(command, text, Peer::Transfer);
  // A card that was not reached is handled as one that did not answer.
  ctx_.controller.Await(OperationState::AwaitUpgradeReply, kind_.waitTicks);
}

void TransferJob::Release() {
  if (commanded_) ctx_.transfers.Revoke(*commanded_);
  commanded_.reset();
  commandedRow_.reset();
}

void TransferJob::OnRowUnanswered() {
  Release();
  cursor_.Advance();
}

bool TransferJob::OnTransferCompleted(std::uint32_t ip) {
  if (!commanded_ || *commanded_ != ip) return false;
  if (batch_) {
    if (const int row = commandedRow_ ? commandedRow_->Find(ctx_.rows) : -1; row >= 0)
      ctx_.rows.SetText(row, kind_.statusColumn, "Done");
    Release();
    cursor_.Advance();
    ctx_.controller.NextRow();
  } else {
    Release();
    SingleCompleted();
  }
  return true;
}

}  // namespace corvane
