#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# corvane-cli upgrade --verify and the pre-flight check in the test LAN. The
# image says "QUIVA NMC" 1.7; the cards run 1.5. After the fetch the 1st card
# restarts with the image's version (verified), the 2nd keeps its own (back
# but version unchanged), the 3rd never answers again (not back). The 4th is
# another model: left out, and upgraded with --allow-other-product; then
# (--require-match, the default, changes nothing) left out with the 5th,
# which runs a later version, and the 1st, now on 1.7, as a dry run shows
# first: skipped cards are no failures (exit status 0). --reinstall then
# upgrades the 1st again. A canary (--first 1) with --verify: the next card
# is commanded only once the canary is back with the image's version; a
# canary that is not back commands no other card.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python3 - "$out/fw-1.7.bin" <<'PY'
import os, sys
header = bytes(14) + b"QUIVA NMC".ljust(16, b"\0") + b"1.7\0"
open(sys.argv[1], "wb").write(header.ljust(48, b"\0") + os.urandom(20000))
PY

# shellcheck disable=SC2016
"$here/lan.sh" --card-range 198.18.0.10 8 24 --sim "$here/cards_verify.json" --sim-log "$out/sim.log" \
  --sim-args "--tftp-port 6969" -- bash -c '
    cli=$1 out=$2
    set +e
    export CORVANE_BATCH_PASSWORD=lilacfox CORVANE_PASSWORD=lilacfox
    sleep 1  # the simulator up
    timeout 120 "$cli" upgrade --firmware "$out/fw-1.7.bin" --batch-account admin --tftp-port 6969 --verify 12 \
      --json --report "$out/verify.csv" 198.18.0.10 198.18.0.11 198.18.0.12 >"$out/verify.json" 2>"$out/verify.err"
    echo $? >"$out/verify.status"
    wc -l <"$out/sim.log" >"$out/verify.lines"
    timeout 60 "$cli" upgrade --firmware "$out/fw-1.7.bin" --tftp-port 6969 admin@198.18.0.13 \
      >"$out/skip.txt" 2>"$out/skip.err"
    echo $? >"$out/skip.status"
    timeout 60 "$cli" upgrade --firmware "$out/fw-1.7.bin" --tftp-port 6969 --allow-other-product admin@198.18.0.13 \
      >"$out/other.txt" 2>"$out/other.err"
    echo $? >"$out/other.status"
    wc -l <"$out/sim.log" >"$out/other.lines"
    "$cli" upgrade --dry-run --firmware "$out/fw-1.7.bin" --batch-account admin 198.18.0.13 198.18.0.14 198.18.0.10 \
      >"$out/dry.txt" 2>/dev/null
    wc -l <"$out/sim.log" >"$out/dry.lines"
    timeout 60 "$cli" upgrade --firmware "$out/fw-1.7.bin" --batch-account admin --tftp-port 6969 --require-match \
      198.18.0.13 198.18.0.14 198.18.0.10 >"$out/match.txt" 2>"$out/match.err"
    echo $? >"$out/match.status"
    wc -l <"$out/sim.log" >"$out/match.lines"
    timeout 60 "$cli" upgrade --firmware "$out/fw-1.7.bin" --tftp-port 6969 --reinstall admin@198.18.0.10 \
      >"$out/again.txt" 2>"$out/again.err"
    echo $? >"$out/again.status"
    wc -l <"$out/sim.log" >"$out/again.lines"
    timeout 60 "$cli" upgrade --firmware "$out/fw-1.7.bin" --batch-account admin --tftp-port 6969 --first 1 \
      --parallel 2 --verify 6 198.18.0.15 198.18.0.16 >"$out/lost.txt" 2>"$out/lost.err"
    echo $? >"$out/lost.status"
    wc -l <"$out/sim.log" >"$out/lost.lines"
    timeout 60 "$cli" upgrade --firmware "$out/fw-1.7.bin" --batch-account admin --tftp-port 6969 --first 1 \
      --parallel 2 --verify 20 198.18.0.16 198.18.0.17 >"$out/canary.txt" 2>"$out/canary.err"
    echo $? >"$out/canary.status"
  ' _ "$build/cli/corvane-cli" "$out" || exit $?

python3 - "$out" "$here" <<'PY'
import csv, json, sys
sys.path.insert(0, sys.argv[2])
from lanrun import Run
run = Run(sys.argv[1])
out, fail, read = run.out, run.fail, run.read
log = run.log()
def upgraded(lo, hi=None):
    return [e["card"] for e in log[lo:hi] if e.get("event") == "upgrade"]
n1, n2 = int(read("verify.lines")), int(read("other.lines"))

want = {"198.18.0.10": "verified", "198.18.0.11": "back but version unchanged", "198.18.0.12": "not back"}
got = {c["address"]: c["result"] for c in json.load(open(f"{out}/verify.json"))}
if got != want:
    fail.append(f"--verify results: {got}")
report = {r["address"]: r["outcome"] for r in csv.DictReader(open(f"{out}/verify.csv"))}
if report != want:
    fail.append(f"--verify report: {report}")
if read("verify.status").strip() != "1":
    fail.append("--verify exit " + read("verify.status"))
if "198.18.0.1" in read("verify.err"):  # cards older than the image fit it: no line
    fail.append("--verify: pre-flight warned about a fitting card: " + read("verify.err"))
if upgraded(0, n1) != list(want):
    fail.append(f"--verify commanded {upgraded(0, n1)}")
after = {e["card"]: e["version"] for e in log[:n1] if e.get("event") == "afterFetch"}
if after != {"198.18.0.10": "1.7", "198.18.0.12": "1.5"}:  # keeping its version is no event
    fail.append(f"simulator after the fetch: {after}")

def said(name):
    """What a run said of its cards on stderr, without the closing count."""
    lines = read(name).splitlines(keepends=True)
    if not lines or not lines[-1].startswith("corvane-cli upgrade: ") or " in " not in lines[-1]:
        fail.append(f"{name}: no closing count: {read(name)}")
        return read(name)
    return "".join(lines[:-1])
other = "198.18.0.13: model QUIVA X differs from the image's product QUIVA NMC"
skip = other + "; left out (--allow-other-product sends it)\n"
# A card skipped is no failure.
if said("skip.err") != skip or read("skip.txt") != "198.18.0.13 skipped: other product\n" or read("skip.status").strip() != "0":
    fail.append("another model, left out: " + read("skip.txt") + read("skip.err") + read("skip.status"))
if said("other.err") != other + "\n" or read("other.txt") != "198.18.0.13 done\n" or read("other.status").strip() != "0":
    fail.append("another model, allowed, warned and upgraded: " + read("other.txt") + read("other.err"))
if upgraded(n1, n2) != ["198.18.0.13"]:
    fail.append(f"another model: commanded {upgraded(n1, n2)}")

dry = read("dry.txt").splitlines()[1:]
if dry != ["198.18.0.13 left out: skipped: other product", "198.18.0.14 left out: skipped: newer version",
           "198.18.0.10 left out: skipped: already at version 1.7"]:
    fail.append("dry run: " + read("dry.txt"))
n3 = int(read("dry.lines"))
if upgraded(n2, n3):
    fail.append(f"the dry run commanded {upgraded(n2, n3)}")

match_err = (skip + "198.18.0.14: runs version 2.0, later than the image's 1.7; left out (--allow-older sends it)\n" +
             "198.18.0.10: already runs version 1.7; left out (--reinstall sends it)\n")
if sorted(said("match.err").splitlines()) != sorted(match_err.splitlines()):
    fail.append("left out by default, stderr:\n" + read("match.err"))
if sorted(read("match.txt").splitlines()) != ["198.18.0.10 skipped: already at version 1.7",
                                              "198.18.0.13 skipped: other product", "198.18.0.14 skipped: newer version"]:
    fail.append("left out by default, results: " + read("match.txt"))
if read("match.status").strip() != "0":
    fail.append("left out by default, exit " + read("match.status"))
n4 = int(read("match.lines"))
if upgraded(n3, n4):
    fail.append(f"left out by default, commanded {upgraded(n3, n4)}")
n5, n6 = int(read("again.lines")), int(read("lost.lines"))
if read("again.txt") != "198.18.0.10 done\n" or read("again.status").strip() != "0" or upgraded(n4, n5) != ["198.18.0.10"]:
    fail.append("--reinstall: " + read("again.txt") + read("again.err") + f" commanded {upgraded(n4, n5)}")
# The canary's whole turn, its watch included, before any other card.
if read("lost.txt") != "198.18.0.15 not back\n198.18.0.16 not reached\n" or upgraded(n5, n6) != ["198.18.0.15"]:
    fail.append("a canary not back: " + read("lost.txt") + read("lost.err") + f" commanded {upgraded(n5, n6)}")
if "no new card was commanded after a card of the first ones (--first) failed" not in read("lost.err"):
    fail.append("a canary not back, why: " + read("lost.err"))
events = log[n6:]
# The canary answers with the new version only once it has restarted, 2 s after its fetch.
back = [e["t"] + 2000 for e in events if e.get("event") == "afterFetch" and e.get("card") == "198.18.0.16"]
second = [e["t"] for e in events if e.get("event") == "upgrade" and e.get("card") == "198.18.0.17"]
if read("canary.txt") != "198.18.0.16 verified\n198.18.0.17 verified\n" or not back or not second \
        or second[0] < back[0]:
    fail.append(f"a canary back: the next card commanded at {second}, the canary back at {back[:1]}: "
                + read("canary.txt") + read("canary.err"))
run.end("verify: verified, back but version unchanged, not back; another model and a later version left out unless allowed, as the dry run shows",
        shown=("verify.json", "verify.err"))
PY
