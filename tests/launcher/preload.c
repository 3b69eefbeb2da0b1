// SPDX-License-Identifier: GPL-3.0-or-later
/* A library a user would preload to run code inside corvane-launcher: it
 * records the capabilities of every process it gets into. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

__attribute__((constructor)) static void record(void) {
  const char* log = getenv("CORVANE_PRELOAD_LOG");
  if (!log) return;
  FILE* out = fopen(log, "a");
  FILE* status = fopen("/proc/self/status", "r");
  char line[256];
  while (out && status && fgets(line, sizeof line, status))
    if (strncmp(line, "CapPrm:", 7) == 0 || strncmp(line, "CapEff:", 7) == 0) fputs(line, out);
  if (status) fclose(status);
  if (out) fclose(out);
}
