#pragma once
// The discovery sweep: the addresses of one network in the order they are
// asked, and the pacing that spaces them out (a 100 ms pause after every 20
// or 21 successful sends, by the mask's case).
#include <cstdint>
#include <string>

#include "protocol/Address.h"

namespace corvane {

inline constexpr int kSweepPauseMs = 100;

class DiscoverySweep {
 public:
  DiscoverySweep(const IPv4Bytes& network, const IPv4Bytes& mask);

  // The directed broadcast address N OR (NOT M).
  IPv4Bytes DirectedBroadcast() const;

  bool Done() const { return done_; }
  // The current address, written with "%d.%d.%d.%d" from unreduced sums.
  std::string Current() const;
  // After the current address was sent without a failure: counts it for the
  // pacing; returns true when a pause is due now.
  bool CountSent();
  void Advance();

  std::uint64_t Total() const { return total_; }
  std::uint64_t Position() const { return position_; }
  int Case() const { return case_; }

 private:
  IPv4Bytes n_, m_;
  int case_;
  int h0_, h1_, h2_;
  int outerFrom_, outerTo_;  // b or i
  int outer_, c_ = 1, d_ = 1;
  int counter_ = 0;
  bool done_ = false;
  std::uint64_t total_ = 0, position_ = 0;
};

}  // namespace corvane
