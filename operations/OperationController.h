// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operation controller.
//
// Theory of operation: every exchange of the window that spans more than
// one datagram, a dialog or a file transfer is driven by this one machine,
// clocked by window timer 1 (1000 ms). It holds the window's one state, one
// countdown and the running transfer's kind. Everything that changes them is
// an event looked up in the table below: the starters (Discover,
// Configuration..., the transfers), what the operations' steps report (a
// request sent, a reply taken, a dialog about to open), the replies the
// controller judges itself, and the ticks. Each tick first counts the
// countdown down (stopping the timer and ending the busy state when it runs
// out) and then does what the current state does on that tick. The steps of
// the states 1, 3, 5 and 7 belong to the operations and are run through the
// host; a step that opens a dialog reports DialogOpening first, which sets
// Idle, so ticks handled inside the dialog's loop find nothing to do. No
// request is ever repeated: a time-out ends the operation, or in a batch
// moves on to the next row.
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
  WindowOpened,          // the main window initialises its controls
  // Ticks of timer 1.
  TickPending,           // the countdown is still above 0
  TickExpired,           // the countdown is 0 or less
  // Starters.
  DiscoverPressed,       // Discover: the datagrams go out
  ConfigurePressed,      // Configuration...: Configure went out
  UsmRequested,          // SNMPv3... of the Configuration dialog: SNMPv3 went out
  UpgradeArmed,          // Upgrade confirmed: the selected card on the next tick
  BatchUpgradeArmed,     // Batch Upgrade confirmed
  BatchUploadArmed,      // Batch Configuration confirmed
  // What the operations' steps report.
  SweepRunning,          // a sweep still sends: busy holds
  SweepEnded,            // the sweep's last datagram went out
  ConfigureReplied,      // the Configure reply filled the record
  UsmReplied,            // the SNMPv3 reply filled the user table
  DialogOpening,         // a step is about to open its dialog
  SetConfigureSent,
  SetUsmSent,
  ResetSent,             // Reset went out; it is not answered
  FirmwareCommanded,     // a firmware Upgrade command went out
  ConfigFileCommanded,   // a configuration-file Upgrade command went out
  NothingToCommand,      // the transfer step found no card (left)
  FetchStarted,          // the server took the commanded card's read request
  RowDone,               // a batch card fetched the whole file
  // Replies the controller judges.
  UpgradeAccepted,       // "Upgrade" "OK"
  SetConfigureOk,        // "SetConfigure" "OK"
  SetConfigureOther,     // "SetConfigure" with another word
  SetUsmOk,              // "SetSNMPv3" "OK"
  SetUsmOther,           // "SetSNMPv3" with another word
  AccountRefused,        // "Error" "2" while an operation is pending
};

enum class ControllerAction {
  None,
  RunStep,             // the operation's step of this state
  NoResponse,          // report Outcome::NoResponse
  NoResponseLan,       // report Outcome::NoResponseLan
  RowUnanswered,       // a batch row timed out: the next row on the next tick
  UpdateOk,            // report Outcome::UpdateOk
  UsmUpdateOk,         // report Outcome::UsmUpdateOk
  HoldCountdown,       // the countdown stays at 2 or more
  Stop,                // countdown 0 (the next tick ends busy silently); every wait ends
};

// What an event does besides its action: a countdown to set (which starts
// timer 1), the busy state, the running transfer's kind.
enum class Busy { Keep, On, Off };
inline constexpr int kKeepCountdown = -1;

struct Transition {
  ControllerAction action = ControllerAction::None;
  OperationState to = OperationState::Idle;
  int countdown = kKeepCountdown;
  Busy busy = Busy::Keep;
  bool setsBatch = false;
  TransferBatch batch = TransferBatch::None;
};

// The transition table: what `event` does in `state` (batch: the running
// transfer). An event the table does not name in a state changes nothing.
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
  // The countdown was stopped by an "Error" 2: every pending wait is over.
  virtual void WaitsStopped() {}
};

class OperationController {
 public:
  explicit OperationController(IControllerHost& host) : host_(host) {}

  OperationState State() const { return state_; }
  int Countdown() const { return countdown_; }
  TransferBatch Batch() const { return batch_; }
  bool Pending() const { return countdown_ > 0; }

  // Everything that happens to the controller besides its ticks and the
  // "Error" reply.
  void On(ControllerEvent event);
  // Timer 1.
  void OnControllerTick();
  // "Error": "1" and "2" are told; "2" also ends what is pending.
  void OnErrorReply(FieldReader& fields);

 private:
  void Apply(ControllerEvent event, const Transition& t);

  IControllerHost& host_;
  OperationState state_ = OperationState::Idle;
  int countdown_ = 0;
  TransferBatch batch_ = TransferBatch::None;
};

}  // namespace corvane
