#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# corvane-cli upgrade with a device file, --report and --retry-from, and
# upload-config and upgrade with --dry-run, in the test LAN: five cards, the
# 2nd silent, the 4th stops acknowledging after block 20 (stalled). The dry runs send
# nothing; the report holds every card's outcome, file, checksum and times;
# the retry commands exactly the cards that did not end done, and each run
# says why its last card was not reached.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/store" "$out/cfg"
head -c 60000 /dev/urandom >"$out/fw-3.0.bin"
printf '[System]\r\nName=x\r\n' >"$out/cfg/configure.ini"
printf 'address,account\n' >"$out/site.csv"
seq -f "198.18.0.%g,admin" 10 14 >>"$out/site.csv"

# shellcheck disable=SC2016
"$here/lan.sh" --card-range 198.18.0.10 5 24 --sim "$here/cards_fleet5.json" --sim-log "$out/sim.log" \
  --sim-args "--store $out/store" -- bash -c '
    cli=$1 out=$2
    set +e
    sleep 1  # the simulator up, its log started
    "$cli" upgrade --force --dry-run --firmware "$out/fw-3.0.bin" --devices "$out/site.csv" >"$out/dry1.txt" 2>&1
    echo $? >>"$out/dry.status"
    "$cli" upload-config --dry-run --file "$out/cfg/configure.ini" admin@198.18.0.10 >"$out/dry2.txt" 2>&1
    echo $? >>"$out/dry.status"
    sleep 1
    cp "$out/sim.log" "$out/sim-dry.log"
    export CORVANE_BATCH_PASSWORD=lilacfox
    timeout 240 "$cli" upgrade --force --firmware "$out/fw-3.0.bin" --devices "$out/site.csv" \
      --report "$out/first.json" >"$out/first.txt" 2>"$out/first.err"
    echo $? >"$out/first.status"
    wc -l <"$out/sim.log" >"$out/first.lines"
    timeout 240 "$cli" upgrade --force --firmware "$out/fw-3.0.bin" --retry-from "$out/first.json" \
      --report "$out/second.csv" >"$out/second.txt" 2>"$out/second.err"
    echo $? >"$out/second.status"
  ' _ "$build/cli/corvane-cli" "$out" || exit $?

python3 - "$out" "$here" <<'PY'
import csv, filecmp, json, os, sys, zlib
sys.path.insert(0, sys.argv[2])
from lanrun import Run
run = Run(sys.argv[1])
out, fail, read = run.out, run.fail, run.read
log = run.log()
dry = [json.loads(l) for l in open(f"{out}/sim-dry.log")]
if any(e.get("card") for e in dry):
    fail.append(f"a dry run reached a card: {dry}")
if read("dry.status").split() != ["0", "0"]:
    fail.append("dry runs exit " + read("dry.status"))
dry1 = read("dry1.txt")
if "fw-3.0.bin" not in dry1 or any(f'198.18.0.{i} account "admin" password ********' not in dry1 for i in range(10, 15)):
    fail.append("upgrade dry run: " + dry1)
if '198.18.0.10 account "admin" password ********' not in read("dry2.txt"):
    fail.append("upload-config dry run: " + read("dry2.txt"))

data = open(f"{out}/fw-3.0.bin", "rb").read()
crc = zlib.crc32(data)
crc = crc - (1 << 32) if crc >= 1 << 31 else crc
want = {"198.18.0.10": "done", "198.18.0.11": "no response", "198.18.0.12": "done",
        "198.18.0.13": "stalled", "198.18.0.14": "not reached"}
first = json.load(open(f"{out}/first.json"))
got = {c["address"]: c["outcome"] for c in first}
if got != want:
    fail.append(f"first report: {got}")
for c in first:
    if c["file"] != f"{out}/fw-3.0.bin" or c["checksum"] != crc or c["account"] != "admin":
        fail.append(f"first report, file/checksum/account: {c}")
    reached = c["outcome"] != "not reached"
    if reached != (c["start"] is not None and c["end"] is not None) or (reached and c["end"] < c["start"]):
        fail.append(f"first report, times: {c}")
if read("first.status").strip() != "1":
    fail.append("first exit " + read("first.status"))
# One card after the other, the stalled fetch ended the batch: said.
for name in ("first.err", "second.err"):
    if "no new card was commanded after a card's fetch stalled" not in read(name):
        fail.append(f"{name}: no word of why the last card was not reached: {read(name)}")
for a, w in want.items():
    stored = f"{out}/store/{a}/fw-3.0.bin"
    if (w == "done") != (os.path.exists(stored) and filecmp.cmp(stored, f"{out}/fw-3.0.bin", shallow=False)):
        fail.append(f"{a}: stored image does not match its outcome")

n = int(read("first.lines"))
retried = [e["card"] for e in log[n:] if e.get("event") == "upgrade"]
# The silent card is asked again but logs nothing; the interrupting one ends
# the batch again before the last card.
if retried != ["198.18.0.13"]:
    fail.append(f"retry commanded {retried}")
second = {r["address"]: r["outcome"] for r in csv.DictReader(open(f"{out}/second.csv"))}
if list(second.items()) != [("198.18.0.11", "no response"), ("198.18.0.13", "stalled"), ("198.18.0.14", "not reached")]:
    fail.append(f"second report: {second}")
run.end("fleet: dry runs send nothing; the report's outcomes, file, checksum and times right; the retry asks exactly the failed cards",
        shown=("first.txt", "first.err", "second.txt", "second.err"))
PY
