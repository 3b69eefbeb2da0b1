#pragma once
// A file transfer to one card or to every checked card: the Upgrade command
// to each card in turn, the wait for its answer or its fetch, and the row
// marks. The firmware upgrade and the configuration upload differ only in
// the command form, the wait and the column they mark.
//
// A card's wait ends with its "OK" or, as surely, when the TFTP server
// accepts its read request for the commanded name (the "OK" may be lost on
// the way, and a long fetch must not run into the time-out). The server
// serves a card only the name it was commanded, and only until its wait
// times out, it answers "Error" 2, or another card is commanded.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "operations/Operation.h"
#include "operations/UpgradeCommand.h"

namespace corvane {

// What happened to a card of the transfer, for whoever follows it (the
// command line prints one result per card).
struct TransferEvent {
  enum Kind {
    Commanded,   // the Upgrade command went out
    Accepted,    // the server took the card's read request: the wait is over
    Completed,   // the card fetched the whole file
    Unanswered,  // no answer and no fetch before the wait ran out
    Refused,     // the card answered "Error" (code) while it was waited for
    Abandoned,   // the transfer stopped before the end of the file
    Finished,    // a batch found no checked row left
  };
  Kind kind = Commanded;
  std::string card;  // the row's column-0 text as captured; empty for Finished
  char code = 0;     // Refused: the error code's first character
};

class TransferJob {
 public:
  struct Kind {
    bool firmware;      // UpgradeNext states; else UploadNext
    int waitTicks;      // for the card's answer or its fetch
    int statusColumn;   // where a completed row shows "Done"
  };

  TransferJob(OperationContext ctx, Kind kind) : ctx_(ctx), kind_(kind) {}
  virtual ~TransferJob() = default;

  // A single transfer to `card` (captured when the user confirmed).
  bool StartSingle(const CapturedCard& card, const std::string& path, const std::string& name);
  bool StartSingle(int row, const std::string& path, const std::string& name);
  // Every checked row in turn; rows without a stored password use `batch`.
  void StartBatch(const std::string& path, const std::string& name, const CardCredentials& batch);

  // The controller's step: command the next card, or finish the batch.
  void Step();
  // The commanded card did not answer in time: in a batch the cursor moves
  // on; a single transfer ends.
  void OnRowUnanswered();
  void OnUnanswered();
  // The TFTP server's effects; each is true when it concerned this job's card.
  bool OnTransferAccepted(std::uint32_t ip, const std::string& name);
  bool OnTransferCompleted(std::uint32_t ip);
  bool OnTransferAbandoned(std::uint32_t ip);
  // An "Error" reply from `ip` with its code's first character, before the
  // controller acts on it.
  void OnErrorReply(std::uint32_t ip, char code);

  // The controller runs this job's kind of transfer.
  bool Active() const;
  bool IsBatch() const { return batch_; }
  int CursorPosition() const { return cursor_.Position(); }
  std::optional<std::uint32_t> Commanded() const { return commanded_; }
  // The commanded card's column-0 text as captured; nothing when none is.
  std::optional<std::string> CommandedCard() const;
  const std::string& Name() const { return name_; }

  std::function<void(const TransferEvent&)> onEvent;

 protected:
  virtual std::string Command(const CardCredentials& credentials) = 0;
  virtual void BatchFinished() = 0;      // no checked row left
  virtual void SingleCompleted() {}      // the single card fetched the whole file
  OperationContext& Context() { return ctx_; }
  const std::string& Path() const { return path_; }

 private:
  // Forgets the commanded card; the server serves it nothing more.
  void Release();
  bool Waiting() const;
  void Tell(TransferEvent::Kind kind, const std::string& card, char code = 0);
  // A batch's failed row shows its outcome word where "Done" would stand.
  void MarkFailed(const char* word);

  OperationContext ctx_;
  Kind kind_;
  bool batch_ = false;
  bool started_ = false;
  bool refused_ = false;  // the commanded card answered "Error"
  BatchCursor cursor_;
  CardCredentials batchCredentials_;
  std::optional<CapturedCard> single_;
  std::optional<CapturedCard> commandedRow_;
  std::optional<std::uint32_t> commanded_;
  std::string path_, name_;
};

}  // namespace corvane
