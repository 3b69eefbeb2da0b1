// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's transfers as the dialogs Upgrade, Batch Upgrade and Batch
// Configuration start them: one card at a time, each commanded on the
// controller's tick and its wait ended by the controller's countdown; a
// batch walks the checked rows as they are when each card's turn comes and
// marks each row's end. The TFTP server's effects for their cards come here
// from the main window; the progress window follows them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/DeviceList.h"
#include "operations/CardTraffic.h"
#include "operations/OperationController.h"
#include "operations/ProtocolEndpoint.h"
#include "operations/TransferEngine.h"
#include "tftp/TftpSocket.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kUpgradeCompleted = "Upgrade process completed.";
inline constexpr const char* kUploadCompleted = "Upload process completed.";
inline constexpr const char* kUploadSuccessful = "Upload successful!\nPlease wait for the process to be completed.";

class PacedTransfers : private ITransferPort {
 public:
  // `ticks` is the controller's clock, the transfers' time.
  PacedTransfers(CDialog& window, OperationController& controller, std::function<std::int64_t()> ticks,
                 DeviceList& devices, ProtocolEndpoint& endpoint, TftpSocket& tftp, CardTraffic& traffic);
  ~PacedTransfers() override;

  // Upgrade, confirmed for the captured card.
  void StartUpgrade(const CapturedCard& card, const std::string& path, const std::string& name);
  // Batch Upgrade or Batch Configuration, confirmed: every checked row in
  // turn; rows without a stored password use `batch`.
  void StartBatch(bool firmware, const std::string& path, const std::string& name, const CardCredentials& batch);

  // The controller's step in UpgradeNext or UploadNext: the next card.
  void Step();
  // The controller's countdown ran out on the card waited for.
  void EndWait();
  // Whether a transfer commands or serves a card still, or its controller
  // steps are still to come.
  bool Active() const;
  // Whether the engine is one of these transfers'.
  bool Owns(const TransferEngine* engine) const;

  // The TFTP server's effects for the transfers.
  void Accepted(std::uint32_t ip, const std::string& name);
  void Completed(std::uint32_t ip);
  void Abandoned(std::uint32_t ip);
  // The file a running transfer serves the card under the name it asks for.
  std::optional<std::string> ServedPath(std::uint32_t ip, std::string_view name) const;
  // The progress window's caption for the card being served.
  std::string ProgressCaption() const;
  // The window goes: its transfers end while the TFTP server that holds
  // their permissions still exists.
  void End();

  // Closes the progress window, if open, before a batch's completion message.
  std::function<void()> closeProgress;

 private:
  struct Run;

  // ITransferPort
  SendError Send(const TransferCard& card, const std::string& encoded) override;
  void Authorize(std::uint32_t ip, const std::string& name) override;
  void Revoke(std::uint32_t ip) override;

  void StartRun(std::unique_ptr<Run> run, ControllerEvent armed);
  void OnEvent(Run& run, const TransferEvent& event);
  Run* Current() const;
  Run* RunOf(std::uint32_t ip) const;
  void Prune();

  CDialog& window_;
  OperationController& controller_;
  std::function<std::int64_t()> ticks_;
  DeviceList& devices_;
  ProtocolEndpoint& endpoint_;
  TftpSocket& tftp_;
  CardTraffic& traffic_;
  // Oldest first: the last is the controller's, the others only finish
  // their fetches.
  std::vector<std::unique_ptr<Run>> runs_;
  int telling_ = 0;  // transfer events under way
  bool lastAcceptedUpload_ = false;
  std::string lastAcceptedCard_;
};

}  // namespace corvane
