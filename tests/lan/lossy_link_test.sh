#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lossy links. A card whose final acknowledgement is lost holds the whole
# image although the server never hears so: it ends "unconfirmed", and with
# --verify "verified" once it answers with the image's version. Then a
# parallel batch with --verify while 5 % of datagrams are dropped at random
# on the way into either side: every card that fetched the image whole ends
# verified, none "interrupted" or "unconfirmed".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build-test}
out=$(mktemp -d)
trap '[ -n "${CORVANE_KEEP_OUTPUT:-}" ] && echo "kept: $out" || rm -rf "$out"' EXIT
command -v nft >/dev/null || { echo "SKIP: nft is missing"; exit 77; }
"$build/cardsim/corvane-cardsim" --write-image "$out/fw.bin" --product "QUIVA NMC" --version 1.7 --size 16384 >/dev/null
cat >"$out/cards.json" <<'JSON'
{"generate": [{"first": "198.18.0.10", "count": 19, "version": "1.5",
               "afterFetch": {"version": "image", "rebootMs": 1000}}],
 "cards": [{"ip": "198.18.0.29", "version": "1.5", "afterFetch": {"version": "image"},
            "faults": {"tftp": {"loseLastAck": true}}}]}
JSON
# shellcheck disable=SC2016
"$here/lan.sh" --card-range 198.18.0.10 20 24 --sim "$out/cards.json" --sim-log "$out/sim.log" -- bash -c '
  cli=$1 out=$2
  set +e
  export CORVANE_BATCH_PASSWORD=lilacfox CORVANE_PASSWORD=lilacfox
  sleep 1  # the simulator up
  timeout 60 "$cli" upgrade --firmware "$out/fw.bin" admin@198.18.0.29 >"$out/last.txt" 2>"$out/last.err"
  # It runs the version of the image now: installed again, and watched.
  timeout 60 "$cli" upgrade --firmware "$out/fw.bin" admin@198.18.0.29 --reinstall --verify 10 >"$out/lastv.txt" 2>"$out/lastv.err"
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
  timeout 240 "$cli" upgrade --firmware "$out/fw.bin" --batch-account admin --parallel 5 --verify 60 \
    --report "$out/loss.json" $(seq -f "198.18.0.%g" 10 28) >"$out/loss.txt" 2>"$out/loss.err"
  exit 0
' _ "$build/cli/corvane-cli" "$out" || exit $?

python3 - "$out" "$here" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[2])
from lanrun import Run
run = Run(sys.argv[1])
out, fail, read = run.out, run.fail, run.read
if read("last.txt").strip() != "198.18.0.29 unconfirmed":
    fail.append("the card whose final acknowledgement is lost: " + read("last.txt"))
if read("lastv.txt").strip() != "198.18.0.29 verified":
    fail.append("the same with --verify: " + read("lastv.txt"))
log = run.log()[int(read("before.lines")):]
whole = {e["card"] for e in log if e.get("event") == "fetched" and e.get("complete") and e.get("checksumOk")}
outcome = {c["address"]: c["outcome"] for c in json.load(open(f"{out}/loss.json"))}
wrong = {a: o for a, o in outcome.items() if (a in whole) != (o == "verified")}
if wrong:
    fail.append(f"cards whose fetch and outcome disagree: {wrong} (fetched whole: {sorted(whole)})")
if len(whole) < 10:
    fail.append(f"only {len(whole)} of 19 cards fetched the image whole: the loss is not what it should be")
run.end(f"lossy links: {len(whole)} of 19 cards fetched whole and ended verified; "
        f"the others: {sorted(set(outcome.values()) - {'verified'})}", shown=("loss.txt", "loss.err"))
PY
