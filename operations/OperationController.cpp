// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/OperationController.h"

namespace corvane {

namespace {

using S = OperationState;
using E = ControllerEvent;
using A = ControllerAction;
using B = TransferBatch;
// Lies outside the enumerators 0 to 7, so it cannot be taken for a real state. As `from` it
// matches every state.
constexpr S kAny = static_cast<S>(-1);
constexpr int kKeep = kKeepCountdown;

// None is a guard of its own: it demands that no batch is set, as for a single Upgrade. Any is the
// one that does not look.
enum class When { Any, None, Upgrade, Upload };

struct Row {
  S from;
  E event;
  When batch;
  A action;
  S to;  // kAny: unchanged
  int countdown;
  Busy busy;
  // Kept apart from newBatch because B::None is also a value to set: UpgradeArmed sets it, so that
  // a single Upgrade is not taken for the batch that ran before.
  bool setsBatch;
  B newBatch;
};

// From, event, batch guard, action, to, countdown (which starts timer 1),
// busy, and the transfer kind it sets. The first row that matches counts.
constexpr Row kTable[] = {
    // The steps run on every tick of their state.
    {S::ConfigReceived, E::TickPending, When::Any, A::RunStep, kAny, kKeep, Busy::Keep, false, B::None},
    {S::ConfigReceived, E::TickExpired, When::Any, A::RunStep, kAny, kKeep, Busy::Keep, false, B::None},
    {S::UpgradeNext, E::TickPending, When::Any, A::RunStep, kAny, kKeep, Busy::Keep, false, B::None},
    {S::UpgradeNext, E::TickExpired, When::Any, A::RunStep, kAny, kKeep, Busy::Keep, false, B::None},
    {S::UsmReceived, E::TickPending, When::Any, A::RunStep, kAny, kKeep, Busy::Keep, false, B::None},
    {S::UsmReceived, E::TickExpired, When::Any, A::RunStep, kAny, kKeep, Busy::Keep, false, B::None},
    {S::UploadNext, E::TickPending, When::Any, A::RunStep, kAny, kKeep, Busy::Keep, false, B::None},
    {S::UploadNext, E::TickExpired, When::Any, A::RunStep, kAny, kKeep, Busy::Keep, false, B::None},
    // Time-outs.
    {S::AwaitSetConfigure, E::TickExpired, When::Any, A::NoResponse, S::Idle, kKeep, Busy::Off, false, B::None},
    {S::AwaitSetUsm, E::TickExpired, When::Any, A::NoResponse, S::Idle, kKeep, Busy::Keep, false, B::None},
    {S::AwaitUpgradeReply, E::TickExpired, When::None, A::NoResponseLan, S::Idle, kKeep, Busy::Keep, false, B::None},
    {S::AwaitUpgradeReply, E::TickExpired, When::Upgrade, A::RowUnanswered, S::UpgradeNext, 1, Busy::Keep, false,
     B::None},
    {S::AwaitUpgradeReply, E::TickExpired, When::Upload, A::RowUnanswered, S::UploadNext, 1, Busy::Keep, false,
     B::None},
    {kAny, E::WindowOpened, When::Any, A::None, S::Idle, kKeep, Busy::Keep, false, B::None},
    // Starters, in any state.
    {kAny, E::DiscoverPressed, When::Any, A::None, kAny, 3, Busy::On, false, B::None},
    {kAny, E::ConfigurePressed, When::Any, A::None, kAny, 3, Busy::On, false, B::None},
    {kAny, E::UsmRequested, When::Any, A::None, kAny, 5, Busy::Keep, false, B::None},
    {kAny, E::UpgradeArmed, When::Any, A::None, S::UpgradeNext, 1, Busy::On, true, B::None},
    {kAny, E::BatchUpgradeArmed, When::Any, A::None, S::UpgradeNext, 1, Busy::On, true, B::Upgrade},
    {kAny, E::BatchUploadArmed, When::Any, A::None, S::UploadNext, 1, Busy::On, true, B::Upload},
    // What the steps report.
    {kAny, E::SweepRunning, When::Any, A::HoldCountdown, kAny, kKeep, Busy::Keep, false, B::None},
    {kAny, E::SweepEnded, When::Any, A::None, kAny, 3, Busy::Keep, false, B::None},
    {kAny, E::ConfigureReplied, When::Any, A::None, S::ConfigReceived, kKeep, Busy::Keep, false, B::None},
    {kAny, E::UsmReplied, When::Any, A::None, S::UsmReceived, kKeep, Busy::Keep, false, B::None},
    {kAny, E::DialogOpening, When::Any, A::None, S::Idle, kKeep, Busy::Keep, false, B::None},
    {kAny, E::SetConfigureSent, When::Any, A::None, S::AwaitSetConfigure, 10, Busy::On, false, B::None},
    {kAny, E::SetUsmSent, When::Any, A::None, S::AwaitSetUsm, 5, Busy::Keep, false, B::None},
    {kAny, E::ResetSent, When::Any, A::None, kAny, kKeep, Busy::Off, false, B::None},
    {kAny, E::FirmwareCommanded, When::Any, A::None, S::AwaitUpgradeReply, 15, Busy::Keep, false, B::None},
    {kAny, E::ConfigFileCommanded, When::Any, A::None, S::AwaitUpgradeReply, 5, Busy::Keep, false, B::None},
    {kAny, E::NothingToCommand, When::Any, A::None, S::Idle, kKeep, Busy::Keep, false, B::None},
    // The fetch of the commanded name ends the wait as the "OK" does.
    {S::AwaitUpgradeReply, E::FetchStarted, When::Any, A::None, S::Idle, kKeep, Busy::Keep, false, B::None},
    {kAny, E::RowDone, When::Upgrade, A::None, S::UpgradeNext, 1, Busy::Keep, false, B::None},
    {kAny, E::RowDone, When::Upload, A::None, S::UploadNext, 1, Busy::Keep, false, B::None},
    // Replies, in any state.
    {kAny, E::UpgradeAccepted, When::Any, A::None, S::Idle, kKeep, Busy::Keep, false, B::None},
    {kAny, E::SetConfigureOk, When::Any, A::UpdateOk, S::Idle, kKeep, Busy::Off, false, B::None},
    {kAny, E::SetConfigureOther, When::Any, A::None, kAny, kKeep, Busy::Off, false, B::None},
    // A SetSNMPv3 "OK" ends only its own wait.
    {S::AwaitSetUsm, E::SetUsmOk, When::Any, A::UsmUpdateOk, S::Idle, kKeep, Busy::Off, false, B::None},
    {kAny, E::SetUsmOk, When::Any, A::UsmUpdateOk, kAny, kKeep, Busy::Keep, false, B::None},
    {kAny, E::SetUsmOther, When::Any, A::None, kAny, kKeep, Busy::Off, false, B::None},
    {kAny, E::AccountRefused, When::Any, A::Stop, S::Idle, kKeep, Busy::Keep, false, B::None},
};

bool Guard(When when, B batch) {
  switch (when) {
    case When::Any: return true;
    case When::None: return batch == B::None;
    case When::Upgrade: return batch == B::Upgrade;
    case When::Upload: return batch == B::Upload;
  }
  // Reached only by a value outside the enumeration; such a guard matches nothing.
  return false;
}

}  // namespace

// Searches in table order, so a row for one state must stand above the kAny row of the same event.
// SetUsmOk in AwaitSetUsm finds the row that goes to Idle and ends busy; in another state it
// passes on to the row that keeps both. With AwaitUpgradeReply, TickExpired and Upload, the None
// and Upgrade guards fail and the third row gives RowUnanswered, UploadNext and countdown 1.
Transition Next(OperationState state, ControllerEvent event, TransferBatch batch) {
  for (const Row& r : kTable) {
    if ((r.from == kAny || r.from == state) && r.event == event && Guard(r.batch, batch))
      return {r.action, r.to == kAny ? state : r.to, r.countdown, r.busy, r.setsBatch, r.newBatch};
  }
  // Without a match the state stays and nothing is done, so an expired tick in Idle or a RowDone
  // without a batch has no effect.
  return {A::None, state, kKeep, Busy::Keep, false, B::None};
}

void OperationController::On(ControllerEvent event) { Apply(event, Next(state_, event, batch_)); }

void OperationController::Apply(ControllerEvent, const Transition& t) {
  // Settle the state before anything is shown: a message box runs a loop
  // that goes on handling ticks.
  const OperationState from = state_;
  state_ = t.to;
  // Only the three armed events set the kind. It stays after a transfer ends, until the next one
  // is armed.
  if (t.setsBatch) batch_ = t.batch;
  // A new countdown restarts the timer, so its first tick comes a full interval later: 10 runs out
  // after about ten seconds. An event that keeps the countdown must leave the timer alone, or
  // frequent events would put off the ticks.
  if (t.countdown != kKeepCountdown) {
    countdown_ = t.countdown;
    host_.StartControllerTimer();
  }
  if (t.busy != Busy::Keep) host_.EnableCommands(t.busy == Busy::Off);
  switch (t.action) {
    case A::None:
      break;
    case A::RunStep:
      // The step belongs to the state in which the event was looked up, whatever state_ holds by
      // now.
      host_.RunStep(from);
      break;
    case A::NoResponse:
      host_.Report(Outcome::NoResponse);
      break;
    case A::NoResponseLan:
      host_.Report(Outcome::NoResponseLan);
      break;
    case A::RowUnanswered:
      // The state is already the batch's next-row state and the timer runs again with countdown 1,
      // so the batch goes on even if the host shows something here.
      host_.RowUnanswered(batch_);
      break;
    case A::UpdateOk:
      host_.Report(Outcome::UpdateOk);
      break;
    case A::UsmUpdateOk:
      host_.Report(Outcome::UsmUpdateOk);
      break;
    case A::HoldCountdown:
      // The next tick takes one off, and from 2 that leaves 1, which is still pending, so the
      // commands are not enabled in the middle of a sweep. A countdown of 1 becomes 2, while 3
      // stays 3; the timer is not restarted.
      if (countdown_ < 2) countdown_ = 2;
      break;
    case A::Stop:
      // The timer is left running on purpose: its next tick counts to -1, stops it and enables the
      // commands. As the state is Idle by then, that tick reports no time-out.
      countdown_ = 0;
      host_.WaitsStopped();
      break;
  }
}

void OperationController::OnControllerTick() {
  // A countdown of n expires on the nth tick: 3 gives two pending ticks, at 2 and 1, and expires
  // at 0.
  if (--countdown_ <= 0) {
    // Must come before Apply. A batch row that timed out sets a new countdown of 1 there and
    // starts the timer again; stopping it afterwards would leave the batch standing still.
    host_.StopControllerTimer();
    host_.EnableCommands(true);
  }
  const ControllerEvent tick = countdown_ > 0 ? E::TickPending : E::TickExpired;
  Apply(tick, Next(state_, tick, batch_));
}

// Expects the reader to stand at the error code. A missing or empty code is ignored, and only the
// first character is compared, so "12" counts as 1.
void OperationController::OnErrorReply(FieldReader& fields) {
  std::string_view code;
  if (!fields.Next(code) || code.empty()) return;
  if (code[0] == '1') {
    host_.Report(Outcome::PacketFormatMismatched);
  } else if (code[0] == '2') {
    // Goes before the report, so the waits are over and the state is Idle while the message box
    // runs its loop. With nothing pending, the refusal is only told.
    if (countdown_ > 0) On(E::AccountRefused);
    host_.Report(Outcome::AccountMismatched);
  }
}

}  // namespace corvane
