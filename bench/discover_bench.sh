#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Discovers simulated cards in the test LAN (root) and prints the time from
# Discover to the last new row, the replies received against those the cards
# sent, and the CPU time of the process.
#
#   bench/discover_bench.sh          254 cards on a /24; the pacing alone
#                                    allows about 1.2 s (12 pauses of 100 ms)
#   bench/discover_bench.sh 65536    65,536 cards, 198.18.0.0 to
#                                    198.18.255.255, swept as a /16 (64,770
#                                    addresses asked one by one, about 5.5
#                                    minutes of pacing; the others answer the
#                                    broadcasts only)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build-test}  # scripts/test.sh's build
cards=${1:-254}
[[ $cards =~ ^[0-9]+$ ]] && [ "$cards" -ge 1 ] && [ "$cards" -le 65536 ] || {
  echo "usage: $0 [CARDS]  (1 to 65536; default 254)" >&2
  exit 2
}
[ -x /usr/bin/time ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -q time >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$cards" -le 254 ]; then
  first=198.18.0.1 lan=(--pc 198.18.1.1/23 --card-range 198.18.0.1 "$cards" 23)
  discover="--local 198.18.1.1 --network 198.18.0.0 --mask 255.255.255.0"
  route=""
else
  # The PC reaches the cards through one next hop, the card side's own
  # address: one neighbour entry instead of one per card (the table holds
  # about a thousand).
  first=198.18.0.0 lan=(--pc 198.19.0.1/24 --card 198.19.0.2/24 --card-range 198.18.0.0 "$cards" 16)
  discover="--local 198.19.0.1 --network 198.18.0.0 --mask 255.255.0.0"
  route="ip route add 198.18.0.0/16 via 198.19.0.2"
fi
echo "{\"generate\": [{\"first\": \"$first\", \"count\": $cards, \"hostPrefix\": \"ups-\"}]}" >"$work/cards.json"
cat >"$work/run.sh" <<RUN
#!/usr/bin/env bash
set -e
$route
/usr/bin/time -f "cpu: %U s user, %S s system, %M KiB peak" "$build/cli/corvane-cli" discover --json --stats \
  $discover >"$work/found.json"
RUN
chmod +x "$work/run.sh"
"$top/tests/lan/lan.sh" "${lan[@]}" --sim "$work/cards.json" --sim-log "$work/sim.log" -- "$work/run.sh"
python3 - "$work/found.json" "$work/sim.log" "$cards" <<'PY'
import json, sys
found = json.load(open(sys.argv[1]))
summary = [json.loads(l) for l in open(sys.argv[2]) if '"summary"' in l][-1]
distinct = len({r["ip"] for r in found})
print(f"rows: {len(found)} ({distinct} distinct) of {sys.argv[3]} cards; replies sent by the cards: "
      f"{summary['replies']} (for {summary['requests']} requests); see 'datagrams received' above")
PY
