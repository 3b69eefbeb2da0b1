#pragma once
// The batch run by the command line's own scheduler: up to --parallel cards
// commanded and fetching at once from one TFTP server, each with its own
// wait and authorisation, with the canary (--first) and the failure limit
// (--max-failures).
#include <cstddef>
#include <string>
#include <vector>

#include "cli/TransferRun.h"

namespace corvane::cli {

// Runs the cards of `run` (indices into results) and fills their results.
// Done unless the endpoint or the TFTP port could not be had.
ExitStatus RunScheduled(const TransferRequest& r, const std::string& path, std::vector<CardResult>& results,
                        const std::vector<std::size_t>& run, Streams io, const std::string& invocation);

}  // namespace corvane::cli
