#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A 50-card batch upgrade of a 1 MiB image in the test LAN (root), run with
# --parallel 1 (one card after the other) and then with --parallel 10,
# against the same simulated cards in one run. Goal: --parallel 10 takes at
# most one fifth of the time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build-test}  # scripts/test.sh's build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
head -c 1048576 /dev/urandom >"$work/fw.bin"
echo '{"generate": [{"first": "198.18.0.10", "count": 50}]}' >"$work/cards.json"

# shellcheck disable=SC2016
"$top/tests/lan/lan.sh" --card-range 198.18.0.10 50 24 --sim "$work/cards.json" --sim-log "$work/sim.log" -- bash -c '
  build=$1 work=$2
  for n in 1 10; do
    start=$(date +%s%N)
    CORVANE_BATCH_PASSWORD=lilacfox "$build/cli/corvane-cli" upgrade --force --parallel $n --firmware "$work/fw.bin" \
      --batch-account admin $(seq -f "198.18.0.%g" 10 59) >"$work/results$n.txt"
    echo $(( ($(date +%s%N) - start) / 1000000 )) >"$work/batch$n.ms"
  done
' _ "$build" "$work"

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
took = {}
for n in (1, 10):
    results = open(f"{work}/results{n}.txt").read().split("\n")
    if sum(r.endswith(" done") for r in results) != 50:
        sys.exit(f"--parallel {n}: not every card done:\n" + "\n".join(results))
    took[n] = int(open(f"{work}/batch{n}.ms").read()) / 1000
    print(f"upgrade, 1 MiB to 50 cards, --parallel {n}: {took[n]:.2f} s ({took[n] / 50:.3f} s per card)")
ratio = took[10] / took[1]
print(f"  --parallel 10 takes {ratio:.3f} of the time of --parallel 1 (goal <= 0.200)")
PY
