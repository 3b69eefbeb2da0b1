#!/usr/bin/env bash
# Discovers 254 simulated cards on a /24 in the test LAN (root) and prints the
# time from Discover to the last new row, the replies received against those
# the cards sent, and the CPU time of the process. The pacing alone allows
# about 1.2 s for a /24 (12 pauses of 100 ms).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build-test}  # scripts/test.sh's build
[ -x /usr/bin/time ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -q time >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo '{"generate": [{"first": "198.18.0.1", "count": 254, "hostPrefix": "ups-"}]}' >"$work/cards.json"
cat >"$work/run.sh" <<RUN
#!/usr/bin/env bash
/usr/bin/time -f "cpu: %U s user, %S s system, %M KiB peak" "$build/cli/corvane-cli" discover --json --stats \
  --local 198.18.1.1 --network 198.18.0.0 --mask 255.255.255.0 >"$work/found.json"
RUN
chmod +x "$work/run.sh"
"$top/tests/lan/lan.sh" --pc 198.18.1.1/23 --card-range 198.18.0.1 254 23 --sim "$work/cards.json" \
  --sim-log "$work/sim.log" -- "$work/run.sh"
python3 - "$work/found.json" "$work/sim.log" <<'PY'
import json, sys
found = json.load(open(sys.argv[1]))
summary = [json.loads(l) for l in open(sys.argv[2]) if '"summary"' in l][-1]
print(f"rows: {len(found)} of 254 cards; replies sent by the cards: {summary['replies']} "
      f"(for {summary['requests']} requests); see 'datagrams received' above")
PY
