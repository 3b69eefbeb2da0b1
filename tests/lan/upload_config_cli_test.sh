#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# corvane-cli upload-config in the test LAN: snmp.ini to five cards, the
# third silent, so its configuration cannot be read and backed up and it is
# never commanded; then configure.ini to one card with an account of its own.
# Every stored file must be byte-identical and every result right.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/store" "$out/a" "$out/b"
printf '[community]\r\npublic=read\r\n[trap]\r\n198.18.0.1\r\n' >"$out/a/snmp.ini"
head -c 3000 /dev/urandom >"$out/b/configure.ini"

# shellcheck disable=SC2016
"$here/lan.sh" --card-range 198.18.0.10 6 24 --sim "$here/cards_config5.json" --sim-log "$out/sim.log" \
  --sim-args "--store $out/store" -- bash -c '
    cli=$1 out=$2
    set +e
    export XDG_STATE_HOME=$out/state  # the backups before change
    CORVANE_BATCH_PASSWORD=lilacfox timeout 120 "$cli" upload-config --file "$out/a/snmp.ini" --batch-account admin \
      $(seq -f "198.18.0.%g" 10 14) >"$out/batch.txt" 2>"$out/batch.err"
    echo $? >"$out/batch.status"
    CORVANE_PASSWORD=own-secret timeout 60 "$cli" upload-config --file "$out/b/configure.ini" --json root@198.18.0.15 \
      >"$out/single.json" 2>"$out/single.err"
    echo $? >"$out/single.status"
  ' _ "$build/cli/corvane-cli" "$out" || exit $?

python3 - "$out" "$here" <<'PY'
import filecmp, json, os, sys
sys.path.insert(0, sys.argv[2])
from lanrun import Run
run = Run(sys.argv[1])
out, fail, read = run.out, run.fail, run.read
want = {"198.18.0.10": "done", "198.18.0.11": "done", "198.18.0.12": "not reached", "198.18.0.13": "done",
        "198.18.0.14": "done"}
# One line per card, as each card ends.
if sorted(read("batch.txt").splitlines()) != sorted(f"{a} {r}" for a, r in want.items()) or read("batch.status").strip() != "1":
    fail.append("batch: exit " + read("batch.status").strip() + "\n" + read("batch.txt") + read("batch.err"))
for a, r in want.items():
    stored = f"{out}/store/{a}/snmp.ini"
    if (r == "done") != (os.path.exists(stored) and filecmp.cmp(stored, f"{out}/a/snmp.ini", shallow=False)):
        fail.append(f"{a}: stored snmp.ini {'differs' if r == 'done' else 'exists'}")
if json.loads(read("single.json")) != [{"address": "198.18.0.15", "outcome": "done", "resends": 0, "result": "done"}] \
        or read("single.status").strip() != "0":
    fail.append("single: " + read("single.json") + read("single.err"))
if not filecmp.cmp(f"{out}/store/198.18.0.15/configure.ini", f"{out}/b/configure.ini", shallow=False):
    fail.append("198.18.0.15: the stored configure.ini differs")
log = run.log()
commands = [(e["card"], e["kind"], e["file"]) for e in log if e.get("event") == "upgrade"]
if commands != [(a, "configuration", "snmp.ini") for a in want if a != "198.18.0.12"] + \
        [("198.18.0.15", "configuration", "configure.ini")]:
    fail.append(f"commands: {commands}")
accounts = {e["card"]: e["ok"] for e in log if e.get("event") == "account"}
if not all(accounts.values()):
    fail.append(f"a card refused the account: {accounts}")
backups = sorted(n.split("_")[0] for n in os.listdir(f"{out}/state/corvane/backups"))
if backups != [a for a in want if a != "198.18.0.12"] + ["198.18.0.15"]:
    fail.append(f"backups: {backups}")
run.end("upload-config: snmp.ini to five cards (the silent one not reached) and configure.ini to one card with its own account, every stored file identical")
PY
