// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When the TFTP server sends a block again: the caller's policy, in the
// caller's units of time (the window counts ticks of its 100 ms timer, the
// command line milliseconds).
//
// Each transfer measures the round trips of the blocks it sent once and
// keeps RFC 6298's estimate of them: the wait for an acknowledgement is the
// smoothed round trip plus four times its variation, within a floor and a
// ceiling. A block sent more than once gives no measure (Karn's rule: the
// acknowledgement may answer either send), and each resend of one block
// doubles its wait. The next block starts again from the estimate; only
// when several blocks in a row needed a resend does the backed-off wait
// carry over, so that a round trip grown longer than the estimate is
// measured again. A transfer silent for `giveUp` since its last progress is
// abandoned.
//
// The window's schedule is the case where floor, ceiling and first wait are
// one and the same: a block every 30 ticks, abandoned at the fifth expiry.
#include <cstdint>

namespace corvane {

struct TftpTiming {
  std::int64_t initial = 0;  // the first wait, before any round trip was measured
  std::int64_t floor = 0;    // no wait is shorter ...
  std::int64_t ceiling = 0;  // ... or longer
  std::int64_t giveUp = 0;   // silence since the last progress that ends the transfer
  // Blocks in a row that needed a resend, after which the next starts with
  // the backed-off wait.
  int carryAfter = 4;
};

// The command line's, in milliseconds. The floor: a card acknowledges a
// block when it has it; one that programs each block into flash first
// (a NOR page takes a few ms) raises its own measured round trips, and the
// estimate follows. What the floor covers is the jitter of a small card's
// stack and of the PC's millisecond clock. Pauses longer than a wait (a
// flash sector erase, tens to hundreds of ms, once every few blocks) cost a
// duplicate block per doubling, which the card acknowledges again and the
// server ignores; a longer floor would instead be paid by every lost
// datagram, and on a lossy link that is the whole cost of a transfer. The
// ceiling is a second, the cards' own resend interval: longer waits buy
// nothing on a LAN. The first wait, before anything was measured, is a
// fifth of a second: a card has just asked for the file and waits for it.
// Silence: the window's 15 s, so a card that is gone is reported as soon as
// before.
inline constexpr TftpTiming kCommandLineTftpTiming{200, 10, 1000, 15000};

// RFC 6298's estimator of one transfer's round trips.
class RoundTripEstimate {
 public:
  // A round trip of a block sent once.
  void Sample(std::int64_t rtt);
  // The wait for an acknowledgement: the first wait until a round trip
  // was measured, then SRTT + max(G, 4 RTTVAR), within floor and ceiling.
  std::int64_t Timeout(const TftpTiming& timing) const;
  bool Measured() const { return measured_; }
  double Smoothed() const { return srtt_; }
  double Variation() const { return rttvar_; }

 private:
  bool measured_ = false;
  double srtt_ = 0, rttvar_ = 0;
};

// A wait within the timing's floor and ceiling.
std::int64_t ClampWait(const TftpTiming& timing, std::int64_t wait);

}  // namespace corvane
