// SPDX-License-Identifier: GPL-3.0-or-later
#include "tftp/TftpTiming.h"

#include <algorithm>
#include <cmath>

namespace corvane {

std::int64_t ClampWait(const TftpTiming& timing, std::int64_t wait) {
  return std::clamp(wait, timing.floor, std::max(timing.floor, timing.ceiling));
}

void RoundTripEstimate::Sample(std::int64_t rtt) {
  const double r = double(std::max<std::int64_t>(0, rtt));
  if (!measured_) {
    measured_ = true;
    srtt_ = r;
    rttvar_ = r / 2;
    return;
  }
  // RFC 6298 (2.3): the variation first, from the old smoothed value.
  rttvar_ = 0.75 * rttvar_ + 0.25 * std::abs(srtt_ - r);
  srtt_ = 0.875 * srtt_ + 0.125 * r;
}

std::int64_t RoundTripEstimate::Timeout(const TftpTiming& timing) const {
  if (!measured_) return ClampWait(timing, timing.initial);
  // The clock's granularity G is one unit.
  const double rto = srtt_ + std::max(1.0, 4 * rttvar_);
  return ClampWait(timing, std::int64_t(std::ceil(rto)));
}

}  // namespace corvane
