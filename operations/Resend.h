// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When a request that got no answer is told again: the owner's policy, in
// the owner's units of time. The window never repeats a request (its
// controller waits out each one); the command line does, since a datagram
// lost on the way would otherwise cost the card its turn.
//
// The first resend follows `first` after the request, each later wait is
// twice the one before, up to `most`; none falls after the request's own
// wait has ended.
#include <algorithm>
#include <cstdint>

namespace corvane {

struct ResendSchedule {
  std::int64_t first = 0;  // 0: never told again
  std::int64_t most = 0;

  bool Resends() const { return first > 0; }
  // The wait before resend n + 1, n resends having gone out.
  std::int64_t Wait(int n) const {
    std::int64_t wait = first;
    for (int i = 0; i < n && wait < most; ++i) wait *= 2;
    return std::min(wait, std::max(first, most));
  }
};

// The command line's, in milliseconds: a card answers within milliseconds,
// so a quarter of a second without an answer means a lost datagram far more
// often than a slow card, which then answers twice, to no harm: reads and
// writes carry the same values each time, and an Upgrade command is told
// again only until the card answers or starts fetching. Within a
// Configure's 3 s this tells a card three more times, within an Upgrade
// command's 15 s six.
inline constexpr ResendSchedule kCommandLineResend{250, 4000};

}  // namespace corvane
