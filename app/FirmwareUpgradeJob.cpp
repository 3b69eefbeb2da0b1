#include "app/FirmwareUpgradeJob.h"

#include "wire/Crc32.h"

namespace corvane {

std::string FirmwareUpgradeJob::Command(const CardCredentials& credentials) {
  // Computed anew for every card, from the file as it is now; 0 when it
  // cannot be read (the command still goes out, as the card expects).
  return FirmwareUpgradeCommand(credentials, Name(), std::uint32_t(FirmwareChecksum(Path()).value_or(0)));
}

void FirmwareUpgradeJob::BatchFinished() { owner_.MessageBox(kUpgradeCompleted, "Information", MbIcon::Information); }

void FirmwareUpgradeJob::SingleCompleted() { owner_.MessageBox(kUploadSuccessful, "Information", MbIcon::None); }

}  // namespace corvane
