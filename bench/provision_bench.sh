#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Provisioning 50 new simulated cards that all answer at one factory address
# (198.19.1.50, outside the PC's network, behind a gateway nobody answers)
# in the test LAN (root): "provision --plan" gives each its own address in
# 198.18.0.0/24 and a host name, at --parallel 1 and at --parallel 10, each
# run on a fresh simulator. The time is from the start of the command to its
# end, when the last card has answered at its new address and was read back
# there; the Discover round that finds the cards takes 3 s of it. Each card
# answers 20 ms late, as a card busy with its own work does.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build-test}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
cards = [{"ip": "198.19.1.50", "mac": "00:19:C6:01:00:%02X" % i, "host": f"new-{i}", "faults": {"delayMs": 20}}
         for i in range(50)]
json.dump({"cards": cards}, open(f"{work}/cards.json", "w"))
with open(f"{work}/plan.csv", "w") as f:
    f.write("mac,account,ipAddress,hostName\r\n")
    for i in range(50):
        f.write("00:19:C6:01:00:%02X,admin,198.18.0.%d,ups-%d\r\n" % (i, 100 + i, 100 + i))
PY

for n in 1 10; do
  # shellcheck disable=SC2016
  "$top/tests/lan/lan.sh" --pc 198.18.0.1/24 --pc-gateway 198.18.0.254 --card 198.19.1.50/24 \
    --card-range 198.18.0.100 50 24 --sim "$work/cards.json" -- bash -c '
    build=$1 work=$2 n=$3
    export CORVANE_BATCH_PASSWORD=lilacfox XDG_STATE_HOME=$work/state
    start=$(date +%s%N)
    "$build/cli/corvane-cli" provision --plan "$work/plan.csv" --parallel "$n" >"$work/run$n.txt" 2>/dev/null || true
    echo $(( ($(date +%s%N) - start) / 1000000 )) >"$work/run$n.ms"
    "$build/cli/corvane-cli" identify --json --parallel 50 $(seq -f "198.18.0.%g" 100 149) >"$work/at$n.json" || true
  ' _ "$build" "$work" "$n"
done

python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
for n in (1, 10):
    ms = int(open(f"{work}/run{n}.ms").read())
    done = open(f"{work}/run{n}.txt").read().count(" provisioned")
    there = sum(c.get("status") == "answered" for c in json.load(open(f"{work}/at{n}.json")))
    print(f"provision of 50 cards at one address, --parallel {n}: {ms / 1000:.2f} s to the last card at its "
          f"new address ({done} provisioned, {there} answer there afterwards)")
PY
