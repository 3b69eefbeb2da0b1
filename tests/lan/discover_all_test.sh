#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# discover --all on a PC with two local networks on two links: every card is
# listed once, after the local address it answered on, and each network's
# requests leave from its own local address (the limited broadcast too, by
# its own link). --save writes the cards of both.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat >"$out/a.json" <<'JSON'
{"generate": [{"first": "198.18.0.10", "count": 8, "hostPrefix": "a-"}],
 "cards": [{"ip": "198.18.0.30", "host": "a-silent", "faults": {"silent": true}}]}
JSON
cat >"$out/b.json" <<'JSON'
{"generate": [{"first": "198.18.5.10", "count": 5, "prefix": 23, "hostPrefix": "b-", "model": "PDU 16"}]}
JSON

"$here/lan.sh" --card-range 198.18.0.10 8 24 --card 198.18.0.30/24 --sim "$out/a.json" --sim-log "$out/a.log" \
  --link2 198.18.4.1/23 --card2-range 198.18.5.10 5 23 --sim2 "$out/b.json" --sim2-log "$out/b.log" -- \
  "$build/cli/corvane-cli" discover --all --json --save "$out/both.csv" >"$out/found.json" || exit $?

python3 - "$out" <<'PY'
import csv, json, sys
out = sys.argv[1]
found = json.load(open(f"{out}/found.json"))
# Every card once, after the local address of its own network.
want = {f"198.18.0.{i}": "198.18.0.1" for i in range(10, 18)}
want.update({f"198.18.5.{i}": "198.18.4.1" for i in range(10, 15)})
got = {}
problems = []
for row in found:
    if row["ip"] in got:
        problems.append(f"{row['ip']} listed twice")
    got[row["ip"]] = row["local"]
if got != want:
    problems.append(f"listed {got}, expected {want}")
# Each simulator heard its network's requests from that network's local address only.
for log, local, bcast in (("a.log", "198.18.0.1", "198.18.0.255"), ("b.log", "198.18.4.1", "198.18.5.255")):
    requests = [json.loads(l) for l in open(f"{out}/{log}") if '"request"' in l]
    senders = {r["from"].split(":")[0] for r in requests}
    if senders != {local}:
        problems.append(f"{log}: requests from {senders}, expected only {local}")
    to = [r["to"] for r in requests]
    if to.count("255.255.255.255") != 1 or bcast not in to:
        problems.append(f"{log}: {to.count('255.255.255.255')} limited and {to.count(bcast)} directed broadcasts")
rows = list(csv.DictReader(open(f"{out}/both.csv", newline="")))
if sorted(r["address"] for r in rows) != sorted(want):
    problems.append(f"the device file holds {[r['address'] for r in rows]}")
for p in problems:
    print(p)
print(f"{len(found)} cards on two links, {len(rows)} in the device file")
sys.exit(1 if problems else 0)
PY
