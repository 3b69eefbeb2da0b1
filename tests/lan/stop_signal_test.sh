#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ctrl-C and SIGTERM in the middle of a batch, one card after the other,
# with --report. Each card's line shows as the card ends; after the signal no
# new card is commanded, the report is written with what is known, every card
# gets its line and the exit status is 130 or 143. Ctrl-C lets the transfer
# under way finish (done); SIGTERM cuts it (interrupted). The cards after
# the first ignore every other block, so that every block is resent and the
# server's wait backs off to its ceiling: each fetch takes seconds. The same
# for a fleet's config check. With --verify, Ctrl-C lets the watches under
# way end (two signals at once count as one, as "timeout -s INT" sends
# them): verified; Ctrl-C twice ends them: fetched, not verified.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build-test}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/cardsim/corvane-cardsim" --write-image "$out/fw.bin" --product "QUIVA NMC" --version 1.7 --size 8192 >/dev/null
cat >"$out/cards.json" <<'JSON'
{"generate": [{"first": "198.18.0.11", "count": 4, "model": "QUIVA NMC", "version": "1.5",
               "faults": {"delayMs": 1000, "tftp": {"dropEveryNthData": 2}}}],
 "cards": [{"ip": "198.18.0.10", "model": "QUIVA NMC", "version": "1.5"},
           {"ip": "198.18.0.15", "model": "QUIVA NMC", "version": "1.5", "afterFetch": {"version": "image", "rebootMs": 4000}},
           {"ip": "198.18.0.16", "model": "QUIVA NMC", "version": "1.5", "afterFetch": {"version": "image", "rebootMs": 4000}}]}
JSON
# shellcheck disable=SC2016
"$here/lan.sh" --card-range 198.18.0.10 7 24 --sim "$out/cards.json" --sim-log "$out/sim.log" -- bash -c '
  cli=$1 out=$2
  set +e
  export CORVANE_BATCH_PASSWORD=lilacfox
  sleep 1  # the simulator up
  for sig in INT TERM; do
    wc -l <"$out/sim.log" >"$out/$sig.lines"
    # timeout --foreground passes a signal on once (without it, to the
    # command and again to its process group).
    timeout --foreground 90 "$cli" upgrade --firmware "$out/fw.bin" --batch-account admin --report "$out/$sig.json" \
      198.18.0.10 198.18.0.11 198.18.0.12 198.18.0.13 198.18.0.14 >"$out/$sig.txt" 2>"$out/$sig.err" &
    pid=$!
    # The first card done and shown; the second then fetching.
    for _ in $(seq 100); do grep -q "^198.18.0.10 done$" "$out/$sig.txt" && break; sleep 0.2; done
    cp "$out/$sig.txt" "$out/$sig.before"
    sleep 1.5
    kill -s "$sig" "$pid"
    wait "$pid"
    echo $? >"$out/$sig.status"
    wc -l <"$out/sim.log" >"$out/$sig.end"
  done
  # A fleet check, one card after the other, each but the first answering a
  # second late: stopped while the second is asked.
  CORVANE_BATCH_PASSWORD=lilacfox timeout --foreground 60 "$cli" config check --batch-account admin --parallel 1 \
    198.18.0.10 198.18.0.11 198.18.0.12 198.18.0.13 198.18.0.14 timeZone=13 >"$out/check.txt" 2>"$out/check.err" &
  pid=$!
  sleep 1.5
  cp "$out/check.txt" "$out/check.before"
  kill -s INT "$pid"
  wait "$pid"
  echo $? >"$out/check.status"
  # Both cards fetched and restarting, so watched: then the signals.
  for run in once twice; do
    start=$(wc -l <"$out/sim.log")
    timeout --foreground 90 "$cli" upgrade --firmware "$out/fw.bin" --batch-account admin --parallel 2 --reinstall \
      --verify 30 --report "$out/$run.json" 198.18.0.15 198.18.0.16 >"$out/$run.txt" 2>"$out/$run.err" &
    pid=$!
    for _ in $(seq 100); do
      [ "$(tail -n +"$((start + 1))" "$out/sim.log" | grep -c "\"event\":\"fetched\"")" -ge 2 ] && break
      sleep 0.1
    done
    if [ $run = once ]; then
      kill -s INT "$pid"; kill -s INT "$pid"
    else
      kill -s INT "$pid"; sleep 0.5; kill -s INT "$pid"
    fi
    wait "$pid"
    echo $? >"$out/$run.status"
  done
' _ "$build/cli/corvane-cli" "$out" || exit $?

python3 - "$out" "$here" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[2])
from lanrun import Run
run = Run(sys.argv[1])
out, fail, read = run.out, run.fail, run.read
log = run.log()
cards = [f"198.18.0.{i}" for i in range(10, 15)]
for sig, status, second in (("INT", "130", "done"), ("TERM", "143", "interrupted")):
    if read(f"{sig}.before") != "198.18.0.10 done\n":
        fail.append(f"SIG{sig}: before the signal, stdout held {read(f'{sig}.before')!r}")
    want = {"198.18.0.10": "done", "198.18.0.11": second, **{c: "not reached" for c in cards[2:]}}
    lines = dict(line.split(" ", 1) for line in read(f"{sig}.txt").splitlines())
    if lines != want:
        fail.append(f"SIG{sig}: lines {lines}")
    try:
        report = {c["address"]: c["outcome"] for c in json.load(open(f"{out}/{sig}.json"))}
    except (OSError, ValueError) as e:
        report = str(e)
    if report != want:
        fail.append(f"SIG{sig}: report {report}")
    if read(f"{sig}.status").strip() != status:
        fail.append(f"SIG{sig}: exit {read(f'{sig}.status').strip()}, want {status}")
    if "stopping: no new card is commanded" not in read(f"{sig}.err"):
        fail.append(f"SIG{sig}: stderr does not say why the batch stopped: {read(f'{sig}.err')}")
    since, until = int(read(f"{sig}.lines")), int(read(f"{sig}.end"))
    told = [e["card"] for e in log[since:until] if e.get("event") == "upgrade"]
    if told[:2] != cards[:2] or set(told) - set(cards[:2]):
        fail.append(f"SIG{sig}: cards commanded {told}")
lines = dict(line.split(" ", 1) for line in read("check.txt").splitlines())
# The cards asked before the signal end as usual, the others "not reached".
reached = [lines.get(c, "no line") != "not reached" for c in cards]
if set(lines) != set(cards) or not reached[0] or reached[-1] or reached != sorted(reached, reverse=True):
    fail.append(f"config check: lines {lines}")
if not read("check.before").startswith("198.18.0.10 matches\n"):
    fail.append(f"config check: before the signal, stdout held {read('check.before')!r}")
if read("check.status").strip() != "130" or "it was asked to stop" not in read("check.err"):
    fail.append(f"config check: exit {read('check.status').strip()}, stderr {read('check.err')}")
for name, word in (("once", "verified"), ("twice", "fetched, not verified")):
    lines = dict(line.split(" ", 1) for line in read(f"{name}.txt").splitlines())
    report = {c["address"]: c["outcome"] for c in json.load(open(f"{out}/{name}.json"))}
    want = {"198.18.0.15": word, "198.18.0.16": word}
    if lines != want or report != want or read(f"{name}.status").strip() != "130":
        fail.append(f"--verify, Ctrl-C {name}: {lines}, report {report}, exit {read(f'{name}.status').strip()}\n"
                    + read(f"{name}.err"))
run.end("Ctrl-C lets the transfer under way finish, SIGTERM cuts it; both print every card, write the report and exit 130/143;"
        " with --verify, Ctrl-C lets the watches end, twice cuts them",
        shown=("INT.txt", "INT.err", "TERM.txt", "TERM.err", "once.err", "twice.err"))
PY
