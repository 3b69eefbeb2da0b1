#include "cli/ScheduledRun.h"

namespace corvane::cli {

ExitStatus RunScheduled(const TransferRequest&, const std::string&, std::vector<CardResult>&,
                        const std::vector<std::size_t>&, Streams, const std::string&) {
  return ExitStatus::Failed;
}

}  // namespace corvane::cli
