#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line's discovery is not bound to the window's 256 rows: 300
# simulated cards in a /23 are all listed; --max-cards 280 lists 280 of them
# and says that more answered.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat >"$out/cards.json" <<'JSON'
{"generate": [{"first": "198.18.0.10", "count": 300, "prefix": 23, "hostPrefix": "ups-"}]}
JSON
cat >"$out/run.sh" <<RUN
#!/usr/bin/env bash
set -e
"$build/cli/corvane-cli" discover --json >"$out/all.json"
"$build/cli/corvane-cli" discover --json --max-cards 280 >"$out/cut.json" 2>"$out/cut.err"
RUN
chmod +x "$out/run.sh"
"$here/lan.sh" --pc 198.18.0.1/23 --card-range 198.18.0.10 300 23 --sim "$out/cards.json" -- "$out/run.sh" || exit $?
python3 "$here/check_devices.py" "$out/cards.json" "$out/all.json"
python3 - "$out/cut.json" <<'PY'
import ipaddress, json, sys
rows = json.load(open(sys.argv[1]))
ips = [r["ip"] for r in rows]
first = ipaddress.IPv4Address("198.18.0.10")
cards = {str(first + i) for i in range(300)}
if len(ips) != 280 or len(set(ips)) != 280 or not set(ips) <= cards:
    print(f"--max-cards 280 listed {len(ips)} rows, {len(set(ips))} distinct, {len(set(ips) - cards)} unknown")
    sys.exit(1)
print("--max-cards 280 listed 280 of the 300 cards")
PY
grep -q "more cards answered than --max-cards 280" "$out/cut.err" || { echo "no warning:"; cat "$out/cut.err"; exit 1; }
