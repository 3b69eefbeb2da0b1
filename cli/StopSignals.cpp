// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StopSignals.h"

#include <time.h>

namespace corvane::cli {

namespace {

volatile std::sig_atomic_t g_first = 0;
volatile std::sig_atomic_t g_cut = 0;
// When the first SIGINT came, in milliseconds of the monotonic clock.
volatile long long g_firstAt = 0;

// Signals less than this apart are one: "timeout -s INT" and a terminal's
// key repeat deliver two at once, which is no second Ctrl-C.
constexpr long long kSameStopMs = 100;

long long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);  // async-signal-safe
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void Caught(int signal) {
  const long long now = NowMs();
  if (signal == SIGTERM) g_cut = 1;
  if (!g_first) {
    g_first = signal;
    g_firstAt = now;
    return;
  }
  if (now - g_firstAt >= kSameStopMs) g_cut = 1;
}

}  // namespace

StopSignals::StopSignals() {
  struct sigaction action {};
  action.sa_handler = Caught;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the event loop's wait returns at once
  sigaction(SIGINT, &action, &oldInt_);
  sigaction(SIGTERM, &action, &oldTerm_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
}

int StopSignal() { return g_first; }
bool StopRequested() { return g_first != 0; }
bool CutRequested() { return g_cut != 0; }

}  // namespace corvane::cli
