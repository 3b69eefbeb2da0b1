#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A card's "Error" code as the card sent it, in the test LAN: "-1", "99999"
# and an empty code end the card at once (refused, never "no response"
# after its wait) with the code in its line, for upgrade and config get;
# JSON and the report keep a number for the error where the code has one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
head -c 3000 /dev/urandom >"$out/junk.bin"
cat >"$out/cards.json" <<'JSON'
{"cards": [{"ip": "198.18.0.10", "faults": {"error": "-1"}},
           {"ip": "198.18.0.11", "faults": {"error": "99999"}},
           {"ip": "198.18.0.12", "faults": {"error": ""}},
           {"ip": "198.18.0.13", "faults": {"error": "\u001b[2J0123456789"}}]}
JSON
"$here/lan.sh" --card-range 198.18.0.10 4 24 --sim "$out/cards.json" --sim-log "$out/sim.log" -- \
  python3 - "$CORVANE_BUILD_DIR/cli/corvane-cli" "$out" "$here/../../cli/ExitStatus.h" "$here" <<'PY'
import json, os, re, sys, time
cli, out, status_header, here = sys.argv[1:5]
sys.path.insert(0, here)
import lanrun
FAILED = lanrun.exit_statuses(status_header)["Failed"]
env = dict(os.environ, CORVANE_PASSWORD="lilacfox", CORVANE_BATCH_PASSWORD="lilacfox")
checks = lanrun.Checks(cli, f"{out}/sim.log", env, timeout=60)
check = checks.check
time.sleep(1)  # the simulator up
cards = [f"198.18.0.{i}" for i in range(10, 14)]
want = ["refused (Error -1)", "refused (Error 99999)", "refused (Error ?)", "refused (Error \\x1b[2J0123)"]

r = checks.run("upgrade", "--force", "--parallel", "4", "--batch-account", "admin", "--firmware", f"{out}/junk.bin",
               *cards, "--report", f"{out}/r.csv", want=FAILED)
got = dict(line.split(" ", 1) for line in r.stdout.splitlines())
check([got.get(c) for c in cards] == want, f"upgrade: {r.stdout}{r.stderr}")
check("\x1b" not in r.stdout + r.stderr, "a raw ESC from the card")
with open(f"{out}/r.csv") as f:
    errors = [line.split(",")[3] for line in f.read().splitlines()[1:]]
check(errors == ["-1", "99999", "0", "27"], f"the report's error numbers: {errors}")
r = checks.run("upgrade", "--force", "--parallel", "4", "--batch-account", "admin", "--firmware", f"{out}/junk.bin",
               *cards, "--json", want=FAILED)
check([c.get("error") for c in json.loads(r.stdout)] == [-1, 99999, "", "\x1b[2J0123"], f"upgrade --json: {r.stdout}")

r = checks.run("config", "get", "--batch-account", "admin", *cards, want=FAILED)
lines = [line for line in r.stdout.splitlines() if line.startswith("198.18.0.")]
check([re.split(r"\s{2,}", line)[1] for line in lines] == want, f"config get: {r.stdout}{r.stderr}")
r = checks.run("config", "get", "admin@198.18.0.12", want=FAILED)
check("198.18.0.12 refused (Error ?)" in r.stderr, f"config get, one card: {r.stderr}")
checks.end("error codes")
PY
