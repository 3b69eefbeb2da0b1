#include "cli/Preflight.h"

namespace corvane::cli {

void Preflight(const TransferRequest&, const std::string&, std::vector<CardResult>&, std::vector<std::size_t>&,
               Streams, const std::string&) {}

}  // namespace corvane::cli
