#include "operations/OperationController.h"

namespace corvane {

namespace {

using S = OperationState;
using E = ControllerEvent;
using A = ControllerAction;
constexpr S kAny = static_cast<S>(-1);

struct Row {
  S from;
  E event;
  TransferBatch batch;  // only where the row says so; else any
  bool anyBatch;
  A action;
  S to;  // kAny: unchanged
};

// From, event, [batch guard], action, to.
constexpr Row kTable[] = {
    // The steps run on every tick of their state.
    {S::ConfigReceived, E::TickPending, {}, true, A::RunStep, kAny},
    {S::ConfigReceived, E::TickExpired, {}, true, A::RunStep, kAny},
    {S::UpgradeNext, E::TickPending, {}, true, A::RunStep, kAny},
    {S::UpgradeNext, E::TickExpired, {}, true, A::RunStep, kAny},
    {S::UsmReceived, E::TickPending, {}, true, A::RunStep, kAny},
    {S::UsmReceived, E::TickExpired, {}, true, A::RunStep, kAny},
    {S::UploadNext, E::TickPending, {}, true, A::RunStep, kAny},
    {S::UploadNext, E::TickExpired, {}, true, A::RunStep, kAny},
    // Time-outs.
    {S::AwaitSetConfigure, E::TickExpired, {}, true, A::NoResponseBusyOff, S::Idle},
    {S::AwaitSetUsm, E::TickExpired, {}, true, A::NoResponse, S::Idle},
    {S::AwaitUpgradeReply, E::TickExpired, TransferBatch::None, false, A::NoResponseLan, S::Idle},
    {S::AwaitUpgradeReply, E::TickExpired, TransferBatch::Upgrade, false, A::RowUnanswered, S::UpgradeNext},
    {S::AwaitUpgradeReply, E::TickExpired, TransferBatch::Upload, false, A::RowUnanswered, S::UploadNext},
    // Replies, in any state.
    {kAny, E::UpgradeAccepted, {}, true, A::None, S::Idle},
    {kAny, E::SetConfigureOk, {}, true, A::UpdateOk, S::Idle},
    // A SetSNMPv3 "OK" ends only its own wait.
    {S::AwaitSetUsm, E::SetUsmOk, {}, true, A::UsmUpdateOk, S::Idle},
    {kAny, E::SetUsmOk, {}, true, A::UsmUpdateReported, kAny},
    {kAny, E::AccountRefused, {}, true, A::Stop, S::Idle},
};

}  // namespace

Transition Next(OperationState state, ControllerEvent event, TransferBatch batch) {
  for (const Row& r : kTable) {
    if ((r.from == kAny || r.from == state) && r.event == event && (r.anyBatch || r.batch == batch))
      return {r.action, r.to == kAny ? state : r.to};
  }
  return {A::None, state};
}

void OperationController::Start(int ticks, bool busyOn) {
  countdown_ = ticks;
  host_.StartControllerTimer();
  if (busyOn) host_.EnableCommands(false);
}

void OperationController::ArmTransfer(TransferBatch batch, bool firmware) {
  batch_ = batch;
  state_ = firmware ? S::UpgradeNext : S::UploadNext;
  Start(1, true);
}

void OperationController::Received(OperationState dialogState) { state_ = dialogState; }

void OperationController::Await(OperationState next, int ticks) {
  countdown_ = ticks;
  state_ = next;
  host_.StartControllerTimer();
}

void OperationController::NextRow() {
  state_ = batch_ == TransferBatch::Upload ? S::UploadNext : S::UpgradeNext;
  countdown_ = 1;
  host_.StartControllerTimer();
}

void OperationController::Apply(Transition t) {
  // Settle the state before anything is shown: a message box runs a loop
  // that goes on handling ticks.
  const OperationState from = state_;
  state_ = t.to;
  switch (t.action) {
    case A::None:
      break;
    case A::RunStep:
      host_.RunStep(from);
      break;
    case A::NoResponseBusyOff:
      host_.EnableCommands(true);
      host_.Report(Outcome::NoResponse);
      break;
    case A::NoResponse:
      host_.Report(Outcome::NoResponse);
      break;
    case A::NoResponseLan:
      host_.Report(Outcome::NoResponseLan);
      break;
    case A::RowUnanswered:
      countdown_ = 1;
      host_.StartControllerTimer();
      host_.RowUnanswered(batch_);
      break;
    case A::UpdateOk:
      host_.EnableCommands(true);
      host_.Report(Outcome::UpdateOk);
      break;
    case A::UsmUpdateOk:
      host_.EnableCommands(true);
      host_.Report(Outcome::UsmUpdateOk);
      break;
    case A::UsmUpdateReported:
      host_.Report(Outcome::UsmUpdateOk);
      break;
    case A::Stop:
      countdown_ = 0;
      break;
  }
}

void OperationController::OnControllerTick() {
  if (--countdown_ <= 0) {
    host_.StopControllerTimer();
    host_.EnableCommands(true);
  }
  Apply(Next(state_, countdown_ > 0 ? E::TickPending : E::TickExpired, batch_));
}

void OperationController::OnErrorReply(FieldReader& fields) {
  std::string_view code;
  if (!fields.Next(code) || code.empty()) return;
  if (code[0] == '1') {
    host_.Report(Outcome::PacketFormatMismatched);
  } else if (code[0] == '2') {
    if (countdown_ > 0) Apply(Next(state_, E::AccountRefused, batch_));
    host_.Report(Outcome::AccountMismatched);
  }
}

void OperationController::OnUpgradeReply(FieldReader& fields) {
  std::string_view word;
  if (fields.Next(word) && word == "OK") Apply(Next(state_, E::UpgradeAccepted, batch_));
}

// A write-back's reply: any word ends the busy state; "OK" ends the operation.
void OperationController::OnWriteReply(FieldReader& fields, ControllerEvent ok) {
  std::string_view word;
  if (!fields.Next(word)) return;
  if (word != "OK") {
    host_.EnableCommands(true);
    return;
  }
  Apply(Next(state_, ok, batch_));
}

void OperationController::OnSetConfigureReply(FieldReader& fields) { OnWriteReply(fields, E::SetConfigureOk); }

void OperationController::OnSetUsmReply(FieldReader& fields) { OnWriteReply(fields, E::SetUsmOk); }

}  // namespace corvane
