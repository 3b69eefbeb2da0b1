#pragma once
// The operation controller.
//
// Theory of operation: every exchange that spans more than one datagram, a
// dialog or a file transfer is driven by this one machine, clocked by window
// timer 1 (1000 ms). Starters (buttons) and reply handlers set its fields;
// each tick first counts the countdown down (stopping the timer and ending
// the busy state when it runs out) and then carries out the step of the
// current state. A state that opens a dialog sets Idle before the dialog
// opens, so ticks handled inside the dialog's loop find nothing to do. No
// request is ever repeated: a time-out ends the operation, or in a batch
// moves on to the next row.
//
// Transitions (From, event [guard] -> actions -> To):
//   any            tick [countdown reaches <= 0]  -> stop timer, busy off (before the step)
//   any            Start(n, busy)                 -> countdown n, timer, busy on if asked
//   any            reply Configure                -> ConfigReceived           (exchange)
//   ConfigReceived tick                           -> host step (dialog)       (exchange)
//   AwaitSetConfigure tick [countdown <= 0]       -> busy off, "No response..." -> Idle
//   any            reply SetConfigure "OK"        -> busy off, "Update successful." -> Idle
//   any            Arm(UpgradeNext|UploadNext)    -> flags, cursor 0, countdown 1, timer
//   UpgradeNext    tick                           -> host firmware step
//   UploadNext     tick                           -> host configuration-file step
//   AwaitUpgradeReply tick [countdown <= 0]       -> no batch: long message, Idle;
//                                                    batch: cursor + 1, countdown 1, timer,
//                                                    UpgradeNext / UploadNext
//   any            reply Upgrade "OK"             -> Idle
//   any            transfer completed             -> batch: row "Done", cursor + 1,
//                                                    countdown 1, timer, next state;
//                                                    no batch: "Upload successful!..."
//   UsmReceived    tick                           -> host step (dialog)       (exchange)
//   AwaitSetUsm    tick [countdown <= 0]          -> "No response..." -> Idle
//   any            reply SetSNMPv3 "OK"           -> busy off, message -> Idle
//   any            reply Error "1"                -> "Packet format mismatched."
//   any            reply Error "2"                -> message; [countdown > 0] countdown 0, Idle
#include <string>

#include "protocol/Framing.h"
#include "window/Dialog.h"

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

// What the controller needs from the main window. The four steps belong to
// the exchanges that open dialogs or send commands; they plug in here.
class IControllerHost {
 public:
  virtual ~IControllerHost() = default;
  virtual void EnableCommands(bool enable) = 0;
  virtual void StartControllerTimer() = 0;  // timer 1, 1000 ms; restarts a running one
  virtual void StopControllerTimer() = 0;
  virtual int ShowMessage(const std::string& text, const std::string& title, MbIcon icon) = 0;
  virtual void SetRowStatus(int row, int column, const std::string& text) = 0;
  virtual void StepConfigReceived() = 0;
  virtual void StepUpgradeNext() = 0;
  virtual void StepUsmReceived() = 0;
  virtual void StepUploadNext() = 0;
};

inline constexpr const char* kNoResponse = "No response from the SNMP/Web device.";
inline constexpr const char* kNoResponseLan =
    "No response from the SNMP/Web device.\n\nPlease make sure both of the IP addresses of\n"
    "the SNMP/Web device and this PC are in the same LAN.";
inline constexpr const char* kUploadSuccessful = "Upload successful!\nPlease wait for the process to be completed.";

class OperationController {
 public:
  explicit OperationController(IControllerHost& host) : host_(host) {}

  OperationState state = OperationState::Idle;
  int countdown = 0;
  bool batchUpgrade = false;
  bool batchUpload = false;
  int upgradeCursor = 0;
  int uploadCursor = 0;
  std::string batchAccount;   // at most 16 characters
  std::string batchPassword;  // at most 16 characters

  // Starts an operation that waits `ticks` ticks; busy on when asked.
  void Start(int ticks, bool busyOn);
  // Arms a firmware upgrade (single or batch) or a batch configuration upload.
  void ArmUpgrade(bool batch);
  void ArmUpload();
  // Ends a step: waits `ticks` for the card in the given state.
  void Await(OperationState next, int ticks);

  void OnControllerTick();
  void OnErrorReply(FieldReader& fields);
  void OnUpgradeReply(FieldReader& fields);
  void OnSetConfigureReply(FieldReader& fields);
  void OnSetUsmReply(FieldReader& fields);
  // The TFTP server's completion step.
  void TransferCompleted();

 private:
  void OnWriteReply(FieldReader& fields, const char* success);
  IControllerHost& host_;
};

}  // namespace corvane
