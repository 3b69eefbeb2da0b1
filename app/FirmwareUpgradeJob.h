#pragma once
// The firmware upgrade of the selected card or of every checked card.
#include "operations/TransferJob.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kUpgradeCompleted = "Upgrade process completed.";
// Ticks a card has to answer its Upgrade command or to start fetching.
inline constexpr int kFirmwareWaitTicks = 15;
inline constexpr const char* kUploadSuccessful = "Upload successful!\nPlease wait for the process to be completed.";

class FirmwareUpgradeJob : public TransferJob {
 public:
  FirmwareUpgradeJob(OperationContext ctx, CDialog& owner)
      : TransferJob(ctx, Kind{true, kFirmwareWaitTicks, ColUpgrade}), owner_(owner) {}

 protected:
  std::string Command(const CardCredentials& credentials) override;
  void BatchFinished() override;
  void SingleCompleted() override;

 private:
  CDialog& owner_;
};

}  // namespace corvane
