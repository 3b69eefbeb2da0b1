#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# 200 simulated cards, one without host name, one silent: corvane-cli finds
# every answering card with every field right.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$here/lan.sh" --card-range 198.18.0.10 200 24 --card 198.18.0.230/24 --card 198.18.0.231/24 --card 198.18.0.232/24 \
  --sim "$here/cards200.json" --sim-log "$out/sim.log" -- \
  "$build/cli/corvane-cli" discover --json 2>&1 >"$out/found.json" | tee "$out/stderr" >&2
# Standard error was a pipe: messages only, no progress lines.
if grep -q -e $'\r' -e 'waiting for late replies' "$out/stderr"; then
  echo "FAIL: progress lines written to a pipe"
  exit 1
fi
python3 "$here/check_devices.py" "$here/cards200.json" "$out/found.json"
# Each card was asked once on its own address; the directed broadcast came
# twice (broadcast, then the sweep's last address) and the limited one once.
python3 - "$out/sim.log" <<'PY'
import json, sys, collections
to = collections.Counter(json.loads(l)["to"] for l in open(sys.argv[1]) if '"request"' in l)
want = {"198.18.0.255": 2, "255.255.255.255": 1}
for i in list(range(10, 210)) + [230, 231, 232]:
    want[f"198.18.0.{i}"] = 1
if to != want:
    print("requests per address differ:", {a: (to.get(a), want.get(a)) for a in set(to) | set(want) if to.get(a) != want.get(a)})
    sys.exit(1)
print(f"{sum(to.values())} requests, every card asked once")
PY
