#include "cli/Verify.h"

namespace corvane::cli {

void VerifyCards(const TransferRequest&, const std::string&, std::vector<CardResult>&, Streams, const std::string&) {}

}  // namespace corvane::cli
