/*
 * Ends a batch: progress window closed first, then the completion message.
 */
#include "app/ConfigUploadJob.h"

namespace corvane {

void ConfigUploadJob::BatchFinished() {
  if (closeProgress) closeProgress();
  owner_.MessageBox(kUploadCompleted, "Information", MbIcon::Information);
}

}  // namespace corvane
