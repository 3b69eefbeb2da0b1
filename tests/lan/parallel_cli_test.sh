#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# corvane-cli upgrade --parallel, --first and --max-failures in the test LAN.
# Ten cards, four at once: the 1st silent, the 2nd stops acknowledging, the
# 3rd fetches slowly (lost blocks), the 5th refuses the batch account
# (Error 2). Every outcome must be right in the report, every image stored
# whole, the slow card must hold up no other, and no card after the refusal
# may be commanded; --retry-from then runs exactly the failed ones. A failing
# canary (--first 2) and --max-failures 1 command nothing after the failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/store"
head -c 100000 /dev/urandom >"$out/fw-4.0.bin"

# shellcheck disable=SC2016
"$here/lan.sh" --card-range 198.18.0.10 13 24 --sim "$here/cards_parallel.json" --sim-log "$out/sim.log" \
  --sim-args "--store $out/store" -- bash -c '
    cli=$1 out=$2
    set +e
    sleep 1  # the simulator up, its log started
    export CORVANE_BATCH_PASSWORD=lilacfox
    cards=$(seq -f "198.18.0.%g" 10 19)
    # shellcheck disable=SC2086
    timeout 120 "$cli" upgrade --force --parallel 4 --batch-account admin --firmware "$out/fw-4.0.bin" $cards \
      --report "$out/first.json" >"$out/first.txt" 2>"$out/first.err"
    echo $? >"$out/first.status"
    wc -l <"$out/sim.log" >"$out/first.lines"
    timeout 120 "$cli" upgrade --force --parallel 4 --firmware "$out/fw-4.0.bin" --retry-from "$out/first.json" \
      --report "$out/second.csv" >"$out/second.txt" 2>"$out/second.err"
    echo $? >"$out/second.status"
    wc -l <"$out/sim.log" >"$out/second.lines"
    timeout 60 "$cli" upgrade --force --first 2 --parallel 4 --batch-account admin --firmware "$out/fw-4.0.bin" \
      198.18.0.13 198.18.0.20 198.18.0.21 198.18.0.22 --json >"$out/canary.json" 2>"$out/canary.err"
    echo $? >"$out/canary.status"
    wc -l <"$out/sim.log" >"$out/canary.lines"
    timeout 60 "$cli" upgrade --force --max-failures 1 --batch-account admin --firmware "$out/fw-4.0.bin" \
      198.18.0.20 198.18.0.21 >"$out/maxfail.txt" 2>"$out/maxfail.err"
    echo $? >"$out/maxfail.status"
  ' _ "$build/cli/corvane-cli" "$out" || exit $?

python3 - "$out" "$here" <<'PY'
import csv, filecmp, json, os, sys
sys.path.insert(0, sys.argv[2])
from lanrun import Run
run = Run(sys.argv[1])
out, fail, read = run.out, run.fail, run.read
log = run.log()
def events(start, end, kind):
    return [e for e in log[start:end] if e.get("event") == kind]
n1, n2, n3 = (int(read(f"{x}.lines")) for x in ("first", "second", "canary"))

want = {"198.18.0.10": "no response", "198.18.0.11": "stalled", "198.18.0.12": "done",
        "198.18.0.13": "done", "198.18.0.14": "refused"}
want.update({f"198.18.0.{i}": "not reached" for i in range(15, 20)})
first = json.load(open(f"{out}/first.json"))
got = {c["address"]: c["outcome"] for c in first}
if got != want:
    fail.append(f"first report: {got}")
if [c["error"] for c in first if c["outcome"] == "refused"] != [2]:
    fail.append(f"first report, error numbers: {first}")
if read("first.status").strip() != "1":
    fail.append("first exit " + read("first.status"))
if "Error 2" not in read("first.err"):
    fail.append("first: no word of why no new card was commanded: " + read("first.err"))
commanded = [e["card"] for e in events(0, n1, "upgrade")]
if any(a in commanded for a in (f"198.18.0.{i}" for i in range(15, 20))):
    fail.append(f"a card after the refusal was commanded: {commanded}")
# The slow card was still fetching when the 4th card had fetched whole.
done_at = {e["card"]: i for i, e in enumerate(log[:n1]) if e.get("event") == "fetched" and e.get("complete")}
if not done_at.get("198.18.0.13", 1 << 30) < done_at.get("198.18.0.12", -1):
    fail.append(f"the slow card held up the others: {done_at}")

retry = [a for a, w in want.items() if w != "done"]
second = [(r["address"], r["outcome"]) for r in csv.DictReader(open(f"{out}/second.csv"))]
if [a for a, _ in second] != retry:
    fail.append(f"second report's cards: {second}")
retried = {e["card"] for e in events(n1, n2, "upgrade")}
if not retried <= set(retry) or "198.18.0.15" not in retried:
    fail.append(f"retry commanded {retried}")
if dict(second).get("198.18.0.15") != "done":
    fail.append(f"second report: {second}")
# Every card that ended done in either run holds the image whole; no other any of it.
done = {a for a, w in want.items() if w == "done"} | {a for a, w in second if w == "done"}
for a in want:
    stored = f"{out}/store/{a}/fw-4.0.bin"
    if (a in done) != (os.path.exists(stored) and filecmp.cmp(stored, f"{out}/fw-4.0.bin", shallow=False)):
        fail.append(f"{a}: stored image does not match its outcome")

canary = {c["address"]: c["result"] for c in json.loads(read("canary.json"))}
if canary != {"198.18.0.13": "done", "198.18.0.20": "refused", "198.18.0.21": "not reached",
              "198.18.0.22": "not reached"}:
    fail.append(f"canary: {canary}")
if {e["card"] for e in events(n2, n3, "upgrade")} & {"198.18.0.21", "198.18.0.22"}:
    fail.append("a card past the failed canary was commanded")
if read("maxfail.txt") != "198.18.0.20 refused (Error 3)\n198.18.0.21 not reached\n" or "--max-failures" not in read("maxfail.err"):
    fail.append("max-failures: " + read("maxfail.txt") + read("maxfail.err"))
if {e["card"] for e in events(n3, len(log), "upgrade")} & {"198.18.0.21"}:
    fail.append("a card past --max-failures was commanded")
run.end("parallel: outcomes, stored images and stops right with four at once; the retry runs exactly the failed cards;"
      " a failed canary and --max-failures command nothing more",
        shown=("first.txt", "first.err", "second.txt", "second.err", "canary.err", "maxfail.err"))
PY
