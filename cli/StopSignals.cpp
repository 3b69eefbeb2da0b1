// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StopSignals.h"

namespace corvane::cli {

namespace {

volatile std::sig_atomic_t g_first = 0;
volatile std::sig_atomic_t g_count = 0;
volatile std::sig_atomic_t g_cut = 0;

void Caught(int signal) {
  if (!g_first) g_first = signal;
  g_count = g_count + 1;
  if (signal == SIGTERM || g_count > 1) g_cut = 1;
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
