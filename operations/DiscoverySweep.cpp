// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/DiscoverySweep.h"

namespace corvane {

DiscoverySweep::DiscoverySweep(const IPv4Bytes& network, const IPv4Bytes& mask) : n_(network), m_(mask) {
  h0_ = n_[0] | (~m_[0] & 255);
  h1_ = n_[1] | (~m_[1] & 255);
  h2_ = n_[2] | (~m_[2] & 255);
  if (m_[1] != 255) {
    case_ = 1;
    outerFrom_ = m_[1] == 0 ? 1 : 0;
    outerTo_ = 255 - m_[1];
    total_ = std::uint64_t(outerTo_ - outerFrom_ + 1) * 254 * 254;
  } else if (m_[2] != 255) {
    case_ = 2;
    outerFrom_ = m_[2] == 0 ? 1 : 0;
    outerTo_ = 255 - m_[2];
    total_ = std::uint64_t(outerTo_ - outerFrom_ + 1) * 254;
  } else {
    case_ = 3;
    outerFrom_ = m_[3] == 0 ? 1 : 0;
    outerTo_ = 255 - m_[3];
    total_ = std::uint64_t(outerTo_ - outerFrom_ + 1);
  }
  outer_ = outerFrom_;
  done_ = outerFrom_ > outerTo_;
}

IPv4Bytes DiscoverySweep::DirectedBroadcast() const {
  IPv4Bytes b;
  for (int i = 0; i < 4; ++i) b[i] = std::uint8_t(n_[i] | ~m_[i]);
  return b;
}

std::array<int, 4> DiscoverySweep::Parts() const {
  switch (case_) {
    case 1: return {h0_, n_[1] + outer_, c_, d_};
    case 2: return {h0_, h1_, n_[2] + outer_, d_};
    default: return {h0_, h1_, h2_, n_[3] + outer_};
  }
}

std::string DiscoverySweep::Current() const {
  const auto a = Parts();
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
         std::to_string(a[3]);
}

bool DiscoverySweep::CurrentIsAddress() const {
  for (int part : Parts())
    if (part > 255) return false;
  return true;
}

bool DiscoverySweep::CountSent() {
  ++counter_;
  const bool due = case_ == 2 ? counter_ >= 20 : counter_ > 20;
  if (due) counter_ = 0;
  return due;
}

// The inner counters run from 1 to 254, d_ fastest, and outer_ moves when they wrap; case 3 has
// outer_ alone.
void DiscoverySweep::Advance() {
  if (done_) return;
  ++position_;
  switch (case_) {
    case 1:
      if (++d_ <= 254) return;
      d_ = 1;
      if (++c_ <= 254) return;
      c_ = 1;
      break;
    case 2:
      if (++d_ <= 254) return;
      d_ = 1;
      break;
    default:
      break;
  }
  if (++outer_ > outerTo_) done_ = true;
}

bool SweepRunner::Run() {
  while (!sweep_.Done()) {
    if (!sweep_.CurrentIsAddress()) {
      sweep_.Advance();
      continue;
    }
    const SendResult r = io_.SendDiscover(sweep_.Current());
    // Returns before Advance, so the next Run sends the same address.
    if (r.wouldBlock) {
      io_.WaitWritable();
      return false;
    }
    const bool pause = r.sent >= 0 && sweep_.CountSent();  // a failed send does not count
    sweep_.Advance();
    if (pause && !sweep_.Done()) {
      io_.WaitPause(kSweepPauseMs);
      return false;
    }
  }
  return true;
}

}  // namespace corvane
