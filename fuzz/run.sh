#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds every fuzz target with clang (libFuzzer, ASan, UBSan) and runs each
# for a bounded time: CORVANE_FUZZ_SECONDS (default 30) per target.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${CORVANE_FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_FUZZ=ON \
  -DCORVANE_BUILD_GUI=OFF -DCORVANE_BUILD_TESTS=OFF >/dev/null
targets="dispatch settings_file tftp_server firmware_image address configure_reply device_file report"
cmake --build "$build" -j"$(nproc)" --target $(printf "fuzz_%s " $targets)
passed=0
failed=0
for t in $targets; do
  options=()
  # Past libFuzzer's default of 4096 bytes: the split layout's version is at 16388.
  [ "$t" = firmware_image ] && options+=(-max_len=17000)
  corpus=$(mktemp -d)
  [ -d "$top/fuzz/corpus/$t" ] && cp "$top/fuzz/corpus/$t"/* "$corpus"/ 2>/dev/null || true
  echo "fuzzing $t for ${seconds}s"
  if (cd "$build" && "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=0 "${options[@]}" "$corpus" \
        >"$build/fuzz_$t.log" 2>&1); then
    passed=$((passed + 1))
    grep -E '^(Done|#[0-9]+ +DONE)' "$build/fuzz_$t.log" | tail -1 || true
  else
    failed=$((failed + 1))
    tail -40 "$build/fuzz_$t.log"
  fi
  rm -rf "$corpus"
done
echo "fuzz: $passed passed, $failed failed"
[ $failed = 0 ]
