#pragma once
// A file transfer to one card or to every checked card: the Upgrade command
// to each card in turn, the wait for its answer or its fetch, and the row
// marks. The firmware upgrade and the configuration upload differ only in
// the command form, the wait and the column they mark.
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/Operation.h"
#include "protocol/UpgradeCommand.h"

namespace corvane {

class TransferJob {
 public:
  struct Kind {
    bool firmware;      // UpgradeNext/UpgradeNext states; else UploadNext
    int waitTicks;      // for the card's answer or its fetch
    int statusColumn;   // where a completed row shows "Done"
  };

  TransferJob(OperationContext ctx, Kind kind) : ctx_(ctx), kind_(kind) {}
  virtual ~TransferJob() = default;

  // A single transfer to the card of `row` (captured now).
  bool StartSingle(int row, const std::string& path, const std::string& name);
  // Every checked row in turn; rows without a stored password use `batch`.
  void StartBatch(const std::string& path, const std::string& name, const CardCredentials& batch);

  // The controller's step: command the next card, or finish the batch.
  void Step();
  // The commanded card did not answer in time (batch).
  void OnRowUnanswered();
  // The TFTP server completed a transfer to `ip`: true when it was ours.
  bool OnTransferCompleted(std::uint32_t ip);

  bool IsBatch() const { return batch_; }
  int CursorPosition() const { return cursor_.Position(); }
  std::optional<std::uint32_t> Commanded() const { return commanded_; }
  const std::string& Name() const { return name_; }

 protected:
  virtual std::string Command(const CardCredentials& credentials) = 0;
  virtual void BatchFinished() = 0;      // no checked row left
  virtual void SingleCompleted() {}      // the single card fetched the whole file
  OperationContext& Context() { return ctx_; }
  const std::string& Path() const { return path_; }

 private:
  void Release();

  OperationContext ctx_;
  Kind kind_;
  bool batch_ = false;
  BatchCursor cursor_;
  CardCredentials batchCredentials_;
  std::optional<CapturedCard> single_;
  std::optional<CapturedCard> commandedRow_;
  std::optional<std::uint32_t> commanded_;
  std::string path_, name_;
};

}  // namespace corvane
