#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# corvane-cli upgrade in the test LAN, the simulator fetching over TFTP:
# a batch of 20 cards in which the 5th is silent, the 10th loses its "OK"
# and fetches for longer than the 15-tick wait (dropped blocks come again
# after 3 s), and the last stops acknowledging after block 100; then one card alone,
# its port 69 handed over by socket activation. Every stored image must be
# byte-identical to the file and every card's result right.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/store"
head -c 300000 /dev/urandom >"$out/fw-2.1.bin"

# shellcheck disable=SC2016
"$here/lan.sh" --card-range 198.18.0.10 20 24 --sim "$here/cards_upgrade20.json" --sim-log "$out/sim.log" \
  --sim-args "--store $out/store" -- bash -c '
    cli=$1 out=$2
    devices=$(seq -f "198.18.0.%g" 10 29)
    set +e
    CORVANE_BATCH_PASSWORD=lilacfox timeout 240 "$cli" upgrade --force --firmware "$out/fw-2.1.bin" \
      --batch-account admin --json $devices >"$out/batch.json" 2>"$out/batch.err"
    echo $? >"$out/batch.status"
    # One card alone, on a port-69 socket handed over as systemd does.
    CORVANE_PASSWORD=lilacfox timeout 60 python3 -c "
import os, socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((\"0.0.0.0\", 69))
os.dup2(s.fileno(), 3)
os.environ.update(LISTEN_FDS=\"1\", LISTEN_PID=str(os.getpid()))
os.execv(sys.argv[1], sys.argv[1:])" "$cli" upgrade --force --firmware "$out/fw-2.1.bin" admin@198.18.0.11 \
      >"$out/single.txt" 2>"$out/single.err"
    echo $? >"$out/single.status"
  ' _ "$build/cli/corvane-cli" "$out" || exit $?

python3 - "$out" "$here" <<'PY'
import filecmp, json, os, sys
sys.path.insert(0, sys.argv[2])
from lanrun import Run
run = Run(sys.argv[1])
out, fail, read = run.out, run.fail, run.read
want = {f"198.18.0.{10 + i}": "done" for i in range(20)}
want["198.18.0.14"] = "no response"
want["198.18.0.29"] = "stalled"
got = {c["address"]: c["result"] for c in json.load(open(f"{out}/batch.json"))}
if list(got) != list(want):
    fail.append(f"cards out of order: {list(got)}")
for a, w in want.items():
    if got.get(a) != w:
        fail.append(f"{a}: {got.get(a)}, want {w}")
if open(f"{out}/batch.status").read().strip() != "1":
    fail.append("batch exit status " + open(f"{out}/batch.status").read().strip() + ", want 1")
for a, w in want.items():
    stored = f"{out}/store/{a}/fw-2.1.bin"
    if w == "done" and not (os.path.exists(stored) and filecmp.cmp(stored, f"{out}/fw-2.1.bin", shallow=False)):
        fail.append(f"{a}: the stored image differs from the file")
    if w != "done" and os.path.exists(stored):
        fail.append(f"{a}: an image was stored though it did not complete")
log = run.log()
commands = [e["card"] for e in log if e.get("event") == "upgrade"]
if commands != [a for a in want if a != "198.18.0.14"] + ["198.18.0.11"]:
    fail.append(f"not every answering card was commanded once, in order: {commands}")
if [e for e in log if e.get("event") == "fetched" and e.get("complete") and not e.get("checksumOk")]:
    fail.append("a fetch did not match the announced checksum")
if open(f"{out}/single.txt").read() != "198.18.0.11 done\n" or open(f"{out}/single.status").read().strip() != "0":
    fail.append("single: " + open(f"{out}/single.txt").read() + open(f"{out}/single.err").read())
run.end("upgrade: 20-card batch (silent, lost OK, stalled last) and one card alone on a handed-over port, every image identical",
        shown=("batch.err",))
PY
