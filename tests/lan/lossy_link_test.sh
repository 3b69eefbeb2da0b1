#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lossy links. A card whose final acknowledgement is lost holds the whole
# image although the server never hears so: it ends "unconfirmed", and with
# --verify "verified" once it answers with the image's version. A card whose
# first Upgrade command is lost is told again: it ends verified, with one
# resend counted. Then 20 cards at --parallel 10 with --verify while 5 % of
# datagrams are dropped at random on the way into either side: the commands
# and requests are told again, the blocks resent as the round trips say, and
# every card ends verified.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build-test}
out=$(mktemp -d)
trap '[ -n "${CORVANE_KEEP_OUTPUT:-}" ] && echo "kept: $out" || rm -rf "$out"' EXIT
command -v nft >/dev/null || { echo "SKIP: nft is missing"; exit 77; }
"$build/cardsim/corvane-cardsim" --write-image "$out/fw.bin" --product "QUIVA NMC" --version 1.7 --size 65536 >/dev/null
cat >"$out/cards.json" <<'JSON'
{"generate": [{"first": "198.18.0.10", "count": 20, "version": "1.5",
               "afterFetch": {"version": "image", "rebootMs": 1000}}],
 "cards": [{"ip": "198.18.0.30", "version": "1.5", "afterFetch": {"version": "image"},
            "faults": {"dropFirstCommand": true}},
           {"ip": "198.18.0.31", "version": "1.5", "afterFetch": {"version": "image"},
            "faults": {"tftp": {"loseLastAck": true}}}]}
JSON
# shellcheck disable=SC2016
"$here/lan.sh" --card-range 198.18.0.10 22 24 --sim "$out/cards.json" --sim-log "$out/sim.log" -- bash -c '
  cli=$1 out=$2
  set +e
  export CORVANE_BATCH_PASSWORD=lilacfox CORVANE_PASSWORD=lilacfox
  sleep 1  # the simulator up
  timeout 60 "$cli" upgrade --firmware "$out/fw.bin" admin@198.18.0.31 >"$out/last.txt" 2>"$out/last.err"
  # It runs the version of the image now: installed again, and watched.
  timeout 60 "$cli" upgrade --firmware "$out/fw.bin" admin@198.18.0.31 --reinstall --verify 10 >"$out/lastv.txt" 2>"$out/lastv.err"
  timeout 60 "$cli" upgrade --firmware "$out/fw.bin" admin@198.18.0.30 --verify 10 --json \
    >"$out/dropped.json" 2>"$out/dropped.err"
  wc -l <"$out/sim.log" >"$out/before.lines"
  # Dropped silently on the way in, on both sides (a drop on the way out would
  # make the sender see its send fail instead).
  for ns in "" "$CORVANE_LAN_CARD_NS"; do
    ${ns:+ip netns exec "$ns"} nft -f - <<NFT
table inet loss {
  chain in { type filter hook input priority 0; policy accept; meta l4proto udp numgen random mod 100 < 5 drop; }
}
NFT
  done
  timeout 240 "$cli" upgrade --firmware "$out/fw.bin" --batch-account admin --parallel 10 --verify 60 \
    --report "$out/loss.json" $(seq -f "198.18.0.%g" 10 29) >"$out/loss.txt" 2>"$out/loss.err"
  echo $? >"$out/loss.status"
  nft list ruleset >"$out/nft.txt"
  exit 0
' _ "$build/cli/corvane-cli" "$out" || exit $?

python3 - "$out" "$here" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[2])
from lanrun import Run
run = Run(sys.argv[1])
out, fail, read = run.out, run.fail, run.read
if read("last.txt").strip() != "198.18.0.31 unconfirmed":
    fail.append("the card whose final acknowledgement is lost: " + read("last.txt"))
if read("lastv.txt").strip() != "198.18.0.31 verified":
    fail.append("the same with --verify: " + read("lastv.txt"))

log = run.log()
before = int(read("before.lines"))
dropped = json.loads(read("dropped.json") or "[]")
if [(c["address"], c["outcome"], c["result"], c["resends"]) for c in dropped] != [("198.18.0.30", "verified", "verified", 1)]:
    fail.append(f"the card whose first command was lost: {dropped}")
told = [e["event"] for e in log[:before] if e.get("card") == "198.18.0.30" and e["event"] in ("commandDropped", "upgrade")]
if told != ["commandDropped", "upgrade"]:
    fail.append(f"that card was told: {told}, not one lost command and one resent")

if read("loss.status").strip() != "0":
    fail.append(f"the lossy batch exited {read('loss.status').strip()}")
report = json.load(open(f"{out}/loss.json"))
outcome = {c["address"]: c["outcome"] for c in report}
wrong = {a: o for a, o in outcome.items() if o != "verified"}
if len(outcome) != 20 or wrong:
    fail.append(f"of 20 cards, not verified: {wrong}")
whole = {e["card"] for e in log[before:] if e.get("event") == "fetched" and e.get("complete") and e.get("checksumOk")}
if whole != set(outcome):
    fail.append(f"cards verified without a whole fetch, or the reverse: {sorted(set(outcome) ^ whole)}")
if "numgen random mod 100 < 5 drop" not in read("nft.txt"):
    fail.append("the loss was not in place")
if any(not isinstance(c.get("resends"), int) for c in report):
    fail.append("a card of the report without its resends")
resent = sum(c["resends"] for c in report)
run.end(f"lossy links: 20 of 20 cards verified at 5 % loss each way ({resent} commands told again); "
        f"a lost first command told again once", shown=("loss.txt", "loss.err", "dropped.err"))
PY
