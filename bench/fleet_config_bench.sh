#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configuring 200 simulated cards in the test LAN (root): "config get
# --devices" of all 200 (wall time and peak memory; goals under 2 s and
# 30 MB), and "config set" of two fields with read-back at --parallel 10
# against --parallel 1 (goal: at most one fifth of the time). Each simulated
# card answers 20 ms late, as a card busy with its own work does: an instant
# simulator would measure the program's own CPU time only.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build-test}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
[ -x /usr/bin/time ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -q time >/dev/null
echo '{"generate": [{"first": "198.18.0.10", "count": 200, "faults": {"delayMs": 20}}]}' >"$work/cards.json"
printf 'address,account\n' >"$work/site.csv"
seq -f "198.18.0.%g,admin" 10 209 >>"$work/site.csv"

# shellcheck disable=SC2016
"$top/tests/lan/lan.sh" --card-range 198.18.0.10 200 24 --sim "$work/cards.json" -- bash -c '
  build=$1 work=$2
  export CORVANE_BATCH_PASSWORD=lilacfox XDG_STATE_HOME=$work/state
  cli=$build/cli/corvane-cli
  /usr/bin/time -f "%e %M" -o "$work/get.txt" "$cli" config get --devices "$work/site.csv" --json --parallel 32 >"$work/get.json"
  for n in 1 10; do
    start=$(date +%s%N)
    "$cli" config set --devices "$work/site.csv" --parallel $n timeServer1=ntp$n.example.org timeZone=$n \
      >"$work/set$n.txt" 2>/dev/null || true
    echo $(( ($(date +%s%N) - start) / 1000000 )) >"$work/set$n.ms"
  done
' _ "$build" "$work"

python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
seconds, kb = map(float, open(f"{work}/get.txt").read().split())
read = sum(c["status"] == "read" for c in json.load(open(f"{work}/get.json")))
print(f"config get --devices, 200 cards: {seconds:.2f} s, {kb / 1024:.1f} MiB peak, {read} read "
      f"(goals: under 2 s and 30 MB)")
took = {}
for n in (1, 10):
    took[n] = int(open(f"{work}/set{n}.ms").read()) / 1000
    verified = open(f"{work}/set{n}.txt").read().count(" verified")
    print(f"config set of two fields with read-back, --parallel {n}: {took[n]:.2f} s, {verified} verified")
print(f"  --parallel 10 takes {took[10] / took[1]:.3f} of the time of --parallel 1 (goal <= 0.200)")
PY
