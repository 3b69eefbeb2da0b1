// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The discovery sweep: the addresses of one network in the order they are
// asked, and the pacing that spaces them out (a 100 ms pause after every 20
// or 21 successful sends, by the mask's case).
#include <array>
#include <cstdint>
#include <string>

#include "platform/UdpSocket.h"
#include "wire/Address.h"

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
  // False when a sum went above 255 (a network field with host bits): the
  // text is then no address, and a send would look it up as a host name.
  bool CurrentIsAddress() const;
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
  std::array<int, 4> Parts() const;
};

// Where a running sweep sends and waits. SendResult comes from the socket.
class ISweepIo {
 public:
  virtual ~ISweepIo() = default;
  virtual SendResult SendDiscover(const std::string& address) = 0;
  virtual void WaitWritable() = 0;   // call Run again once the socket has room
  virtual void WaitPause(int ms) = 0;  // call Run again after the pause
};

// Runs a sweep from the event loop instead of blocking it: the same
// datagrams in the same order with the same pacing. A full send buffer is
// no failure of the address: that address is sent again once there is room.
// A current text that is no address is skipped: not sent, not counted.
class SweepRunner {
 public:
  SweepRunner(const IPv4Bytes& network, const IPv4Bytes& mask, ISweepIo& io) : sweep_(network, mask), io_(io) {}
  // Sends until a pause or a full socket; true once every address is sent.
  bool Run();
  const DiscoverySweep& Sweep() const { return sweep_; }

 private:
  DiscoverySweep sweep_;
  ISweepIo& io_;
};

}  // namespace corvane
