#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A 20-card batch upgrade of a 4 MiB image in the test LAN (root), timed
# against the TFTP transfer alone: the same simulated card fetching the same
# file from the same server engine, with no Upgrade command and no
# controller around it. Transfer times come from the simulator's log (from
# the read request to the last acknowledgement). Goal: the protocol's waits
# add at most 2 s per card.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build-test}  # scripts/test.sh's build
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
head -c 4194304 /dev/urandom >"$work/fw.bin"
echo '{"generate": [{"first": "198.18.0.10", "count": 20}]}' >"$work/cards.json"
echo '{"cards": [{"ip": "198.18.0.10"}]}' >"$work/one.json"

# shellcheck disable=SC2016
"$top/tests/lan/lan.sh" --card-range 198.18.0.10 20 24 --sim "$work/cards.json" --sim-log "$work/batch.log" -- bash -c '
  build=$1 work=$2 runs=$3
  # The transfer alone: a second simulator instance in the card namespace
  # fetches from the server engine on the PC side, as after a command.
  "$build/tests/corvane_tftp_serve" --port 6969 --file fw.bin="$work/fw.bin" --allow 198.18.0.10 >/dev/null &
  serve=$!
  sleep 0.3
  for i in $(seq "$runs"); do
    ip netns exec "$CORVANE_LAN_CARD_NS" "$build/cardsim/corvane-cardsim" --config "$work/one.json" --port 3457 \
      --log - --fetch 198.18.0.1:6969/fw.bin 2>/dev/null >>"$work/alone.log"
  done
  kill $serve
  start=$(date +%s%N)
  CORVANE_BATCH_PASSWORD=lilacfox "$build/cli/corvane-cli" upgrade --force --firmware "$work/fw.bin" --batch-account admin \
    $(seq -f "198.18.0.%g" 10 29) >"$work/results.txt"
  echo $(( ($(date +%s%N) - start) / 1000000 )) >"$work/batch.ms"
' _ "$build" "$work" "$runs"

python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
def durations(path):
    started, took = {}, []
    for line in open(path):
        e = json.loads(line)
        if e.get("event") == "fetching":
            started[e["card"]] = e["t"]
        elif e.get("event") == "fetched":
            if not e.get("complete"):
                sys.exit(f"a fetch failed: {e}")
            took.append((e["t"] - started.pop(e["card"])) / 1000)
    return took
results = open(f"{work}/results.txt").read().split("\n")
if sum(r.endswith(" done") for r in results) != 20:
    sys.exit("not every card done:\n" + "\n".join(results))
alone = durations(f"{work}/alone.log")
inside = durations(f"{work}/batch.log")
batch = int(open(f"{work}/batch.ms").read()) / 1000
per = batch / 20
mean = lambda v: sum(v) / len(v)
print(f"upgrade, 4 MiB to 20 cards in the test LAN: {batch:.2f} s in all, {per:.3f} s per card")
print(f"  TFTP transfer alone: {mean(alone):.3f} s (mean of {len(alone)}, {min(alone):.3f}-{max(alone):.3f})")
print(f"  TFTP transfer within the batch: {mean(inside):.3f} s (mean of {len(inside)})")
print(f"  the protocol adds {per - mean(alone):.3f} s per card (goal <= 2.000)")
PY
