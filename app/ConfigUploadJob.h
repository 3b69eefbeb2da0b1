#pragma once
// The upload of a configuration file (configure.ini or snmp.ini) to every
// checked card.
#include <functional>

#include "operations/TransferJob.h"
#include "window/Dialog.h"

namespace corvane {

inline constexpr const char* kUploadCompleted = "Upload process completed.";
// Ticks a card has to answer its Upgrade command or to start fetching.
inline constexpr int kConfigUploadWaitTicks = 5;

class ConfigUploadJob : public TransferJob {
 public:
  ConfigUploadJob(OperationContext ctx, CDialog& owner) : TransferJob(ctx, Kind{false, kConfigUploadWaitTicks, ColConfigure}), owner_(owner) {}

  // Closes the progress window, if open, before the completion message.
  std::function<void()> closeProgress;

 protected:
  std::string Command(const CardCredentials& credentials) override { return ConfigUploadCommand(credentials, Name()); }
  void BatchFinished() override;

 private:
  CDialog& owner_;
};

}  // namespace corvane
