/*
 * Moves exchanges on by timer ticks. Starters set a state and a countdown, each tick counts down
 * and then acts on the state, and replies or a completed transfer change the state in between. In
 * a batch, the two flags choose which cursor advances and which step comes next.
 */
#include "protocol/OperationController.h"

namespace corvane {

void OperationController::Start(int ticks, bool busyOn) {
  countdown = ticks;
  host_.StartControllerTimer();
  if (busyOn) host_.EnableCommands(false);
}

void OperationController::ArmUpgrade(bool batch) {
  // A single upgrade leaves the cursor where the last batch put it.
  if (batch) upgradeCursor = 0;
  batchUpgrade = batch;
  batchUpload = false;
  state = OperationState::UpgradeNext;
  Start(1, true);
}

void OperationController::ArmUpload() {
  uploadCursor = 0;
  batchUpgrade = false;
  batchUpload = true;
  state = OperationState::UploadNext;
  Start(1, true);
}

void OperationController::Await(OperationState next, int ticks) {
  countdown = ticks;
  state = next;
  host_.StartControllerTimer();
}

void OperationController::OnControllerTick() {
  // Expiry comes before the step so that a step may start the timer again. With countdown 1, the
  // first tick stops the timer and then runs the step; in the other order the step's new wait
  // would lose its timer.
  if (--countdown <= 0) {
    host_.StopControllerTimer();
    host_.EnableCommands(true);
  }
  switch (state) {
    case OperationState::Idle:
      break;
    case OperationState::ConfigReceived:
      host_.StepConfigReceived();
      break;
    case OperationState::AwaitSetConfigure:
      // After a wait of 3, two ticks end here and the third reports the time-out.
      if (countdown > 0) break;
      host_.EnableCommands(true);
      state = OperationState::Idle;
      host_.ShowMessage(kNoResponse, "Warning", MbIcon::Warning);
      break;
    case OperationState::UpgradeNext:
      host_.StepUpgradeNext();
      break;
    case OperationState::AwaitUpgradeReply:
      if (countdown > 0) break;
      if (!batchUpgrade && !batchUpload) {
        state = OperationState::Idle;
        host_.ShowMessage(kNoResponseLan, "Error", MbIcon::Warning);
        break;
      }
      if (batchUpgrade) {
        ++upgradeCursor;
        state = OperationState::UpgradeNext;
      } else {
        ++uploadCursor;
        state = OperationState::UploadNext;
      }
      // This same tick has just stopped the timer, so the next row needs a new countdown and a
      // restart.
      countdown = 1;
      host_.StartControllerTimer();
      break;
    case OperationState::UsmReceived:
      host_.StepUsmReceived();
      break;
    case OperationState::AwaitSetUsm:
      if (countdown > 0) break;
      state = OperationState::Idle;
      host_.ShowMessage(kNoResponse, "Warning", MbIcon::Warning);
      break;
    case OperationState::UploadNext:
      host_.StepUploadNext();
      break;
  }
}

void OperationController::OnErrorReply(FieldReader& fields) {
  std::string_view code;
  if (!fields.Next(code) || code.empty()) return;
  if (code[0] == '1') {
    host_.ShowMessage("Packet format mismatched.", "Error", MbIcon::None);
  } else if (code[0] == '2') {
    // Settle the state before the box: its loop goes on handling ticks.
    const bool pending = countdown > 0;
    // The timer is left running: the next tick counts 0 down to -1, which stops it and ends the
    // busy state.
    if (pending) {
      countdown = 0;
      state = OperationState::Idle;
    }
    host_.ShowMessage("Account or Password mismatched.", "Error", MbIcon::None);
  }
}

void OperationController::OnUpgradeReply(FieldReader& fields) {
  std::string_view word;
  // Idle keeps the time-out from firing while the card fetches its file; in a batch,
  // TransferCompleted then sets the next state.
  if (fields.Next(word) && word == "OK") state = OperationState::Idle;
}

// A write-back's reply: any word ends the busy state; "OK" ends the operation.
void OperationController::OnWriteReply(FieldReader& fields, const char* success) {
  std::string_view word;
  if (!fields.Next(word)) return;
  host_.EnableCommands(true);
  if (word != "OK") return;
  state = OperationState::Idle;
  host_.ShowMessage(success, "Information", MbIcon::None);
}

void OperationController::OnSetConfigureReply(FieldReader& fields) { OnWriteReply(fields, "Update successful."); }

void OperationController::OnSetUsmReply(FieldReader& fields) { OnWriteReply(fields, "Update SNMPv3 USM successfully."); }

void OperationController::TransferCompleted() {
  // The row is marked before its cursor moves on, otherwise "Done" would land on the following
  // row.
  if (batchUpgrade) {
    host_.SetRowStatus(upgradeCursor, 7, "Done");
    ++upgradeCursor;
    state = OperationState::UpgradeNext;
    countdown = 1;
    host_.StartControllerTimer();
  } else if (!batchUpload) {
    host_.ShowMessage(kUploadSuccessful, "Information", MbIcon::None);
  } else {
    host_.SetRowStatus(uploadCursor, 8, "Done");
    ++uploadCursor;
    state = OperationState::UploadNext;
    countdown = 1;
    host_.StartControllerTimer();
  }
}

}  // namespace corvane
