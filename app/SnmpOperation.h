#pragma once
// The SNMPv3 operation: the SNMPv3 request for the captured card, the reply
// into the user table, the SNMPv3 dialog on the next tick and the write-back
// (SetSNMPv3 or ResetSNMPv3, each sent twice), whose "OK" it takes once.
//
// It starts from the open Configuration dialog, so its own dialog runs as a
// second modal above that one. A reply counts only while this operation
// waits for it from its card: the table never changes under the open dialog,
// and a write's second "OK" (the request goes out twice) is not a second
// success.
#include <optional>

#include "operations/Operation.h"
#include "wire/Usm.h"
#include "dialogs/SNMPv3Dlg.h"
#include "window/Dialog.h"

namespace corvane {

class SnmpOperation {
 public:
  static constexpr int kReadTicks = 5;   // the SNMPv3 request's wait
  static constexpr int kWriteTicks = 5;  // SetSNMPv3's wait

  // The dialog opens over owner (the main window).
  SnmpOperation(OperationContext ctx, CDialog& owner) : ctx_(ctx), dialog_(owner.Windows(), &owner, table_) {}

  // From the Configuration dialog's SNMPv3... button, for its card.
  void Start(const CapturedCard& card);
  void OnUsmReply(FieldReader& fields, std::uint32_t sender);
  void OnSetUsmReply(FieldReader& fields, std::uint32_t sender);
  // Every tick of timer 1, before the controller's own: the waits count down.
  void OnTick();
  // The controller's step of UsmReceived.
  void Step();

  const std::optional<CapturedCard>& Target() const { return target_; }
  UsmTable& Table() { return table_; }
  CSNMPv3& Dialog() { return dialog_; }
  bool DialogOpen() const { return dialogOpen_; }
  bool ReadPending() const { return Waiting(read_); }
  bool WritePending() const { return Waiting(write_); }

 private:
  struct Wait {
    std::uint32_t from;
    int ticksLeft;
  };
  // A wait ends with its ticks, and with the controller's countdown (an
  // "Error" 2 ends every pending exchange).
  bool Waiting(const std::optional<Wait>& w) const { return w && w->ticksLeft > 0 && ctx_.controller.Pending(); }
  bool WaitingFor(const std::optional<Wait>& w, std::uint32_t sender) const { return Waiting(w) && w->from == sender; }
  void Send(RequestBuilder& request, const std::string& address);

  OperationContext ctx_;
  UsmTable table_;
  CSNMPv3 dialog_;
  std::optional<CapturedCard> target_;
  std::optional<Wait> read_;   // the SNMPv3 request
  std::optional<Wait> write_;  // SetSNMPv3, until its first "OK"
  bool dialogOpen_ = false;
};

}  // namespace corvane
