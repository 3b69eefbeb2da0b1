#pragma once
// The operation controller.
//
// Theory of operation: every exchange that spans more than one datagram, a
// dialog or a file transfer is driven by this one machine, clocked by window
// timer 1 (1000 ms). Starters arm it; each tick first counts the countdown
// down (stopping the timer and ending the busy state when it runs out) and
// then looks up what the current state does on that tick in the table below.
// The steps of the states 1, 3, 5 and 7 belong to the operations (they open
// dialogs or command cards) and are run through the host; a step that opens
// a dialog sets Idle first, so ticks handled inside the dialog's loop find
// nothing to do. No request is ever repeated: a time-out ends the operation,
// or in a batch moves on to the next row.
//
// The controller shows nothing itself: it hands outcomes to its host, which
// turns them into texts, titles and icons.
#include <string_view>

#include "wire/Framing.h"

namespace corvane {

enum class OperationState {
  Idle = 0,
  ConfigReceived = 1,
  AwaitSetConfigure = 2,
  UpgradeNext = 3,
  AwaitUpgradeReply = 4,
  UsmReceived = 5,
  AwaitSetUsm = 6,
  UploadNext = 7,
};

// Which transfer the Upgrade states serve.
enum class TransferBatch { None, Upgrade, Upload };

enum class ControllerEvent {
  TickPending,      // a tick with the countdown still above 0
  TickExpired,      // a tick on which the countdown is 0 or less
  UpgradeAccepted,  // reply "Upgrade" "OK"
  SetConfigureOk,   // reply "SetConfigure" "OK"
  SetUsmOk,         // reply "SetSNMPv3" "OK"
  AccountRefused,   // reply "Error" "2" while an operation is pending
};

enum class ControllerAction {
  None,
  RunStep,             // the operation's step of this state
  NoResponse,          // report Outcome::NoResponse
  NoResponseBusyOff,   // busy off, then report Outcome::NoResponse
  NoResponseLan,       // report Outcome::NoResponseLan
  RowUnanswered,       // a batch row timed out: the next row on the next tick
  UpdateOk,            // busy off, report Outcome::UpdateOk
  UsmUpdateOk,         // busy off, report Outcome::UsmUpdateOk
  UsmUpdateReported,   // report Outcome::UsmUpdateOk; another exchange's wait goes on
  Stop,                // countdown 0 (the next tick ends busy silently)
};

struct Transition {
  ControllerAction action;
  OperationState to;
};

// The transition table: what `event` does in `state` (batch: the running
// transfer). States the event does not name stay as they are.
Transition Next(OperationState state, ControllerEvent event, TransferBatch batch);

enum class Outcome {
  NoResponse,              // a write-back went unanswered
  NoResponseLan,           // a single Upgrade command went unanswered
  UpdateOk,                // SetConfigure answered "OK"
  UsmUpdateOk,             // SetSNMPv3 answered "OK"
  PacketFormatMismatched,  // "Error" 1
  AccountMismatched,       // "Error" 2
};

class IControllerHost {
 public:
  virtual ~IControllerHost() = default;
  virtual void EnableCommands(bool enable) = 0;
  virtual void StartControllerTimer() = 0;  // timer 1, 1000 ms; restarts a running one
  virtual void StopControllerTimer() = 0;
  virtual void Report(Outcome outcome) = 0;
  // The operation's step of ConfigReceived, UpgradeNext, UsmReceived or UploadNext.
  virtual void RunStep(OperationState state) = 0;
  // A batch row got no answer in time; the batch goes on with the next row.
  virtual void RowUnanswered(TransferBatch batch) = 0;
};

class OperationController {
 public:
  explicit OperationController(IControllerHost& host) : host_(host) {}

  OperationState State() const { return state_; }
  int Countdown() const { return countdown_; }
  TransferBatch Batch() const { return batch_; }
  bool Pending() const { return countdown_ > 0; }

  // Starters.
  // An exchange that waits `ticks` ticks without changing the state
  // (Discover, Configure, SNMPv3); busy on when asked.
  void Start(int ticks, bool busyOn);
  // A transfer: the next tick commands the first card (UpgradeNext for
  // firmware, single or batch; UploadNext for a batch configuration).
  void ArmTransfer(TransferBatch batch, bool firmware);
  // A reply filled a record: the next tick runs the step that opens its dialog.
  void Received(OperationState dialogState);

  // What steps do.
  void Await(OperationState next, int ticks);  // a request went out
  void Finish() { state_ = OperationState::Idle; }
  // Ends the busy state at once (a request that waits for no answer).
  void BusyOff() { host_.EnableCommands(true); }
  // A batch row ended (its transfer completed): the next row on the next tick.
  void NextRow();
  // While a sweep runs the countdown stays at `ticks` or more, so busy holds.
  void HoldCountdown(int ticks) {
    if (countdown_ < ticks) countdown_ = ticks;
  }

  // Events.
  void OnControllerTick();
  // Replies.
  void OnErrorReply(FieldReader& fields);
  void OnUpgradeReply(FieldReader& fields);
  void OnSetConfigureReply(FieldReader& fields);
  void OnSetUsmReply(FieldReader& fields);

 private:
  void Apply(Transition t);
  void OnWriteReply(FieldReader& fields, ControllerEvent ok);

  IControllerHost& host_;
  OperationState state_ = OperationState::Idle;
  int countdown_ = 0;
  TransferBatch batch_ = TransferBatch::None;
};

}  // namespace corvane
