#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# discover --save writes a device file in the test LAN (host names with
# commas, quotes, a formula and Latin-1 among the cards), with the account
# --account names; the list and the file are sorted by address as numbers
# (198.18.0.9, which the simulator answers for last, first). A command's
# --devices reads back the same cards, and a malformed line is refused with
# its line number and exit 2.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
probe=$build/tests/corvane_devices_probe
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
eval "$(sed -n 's/^ *\([A-Za-z]*\) = \([0-9]*\),.*$/\1=\2/p' "$here/../../cli/ExitStatus.h")"

"$here/lan.sh" --card-range 198.18.0.10 6 24 --card-range 198.18.0.20 6 24 --card 198.18.0.9/24 \
  --sim "$here/cards_names.json" -- \
  "$build/cli/corvane-cli" discover --json --save "$out/site.csv" --account admin >"$out/found.json" || exit $?
python3 "$here/check_devices.py" "$here/cards_names.json" "$out/found.json"
python3 - "$out/found.json" "$out/site.csv" <<'PY'
import csv, ipaddress, json, sys
listed = [row["ip"] for row in json.load(open(sys.argv[1]))]
saved = [row["address"] for row in csv.DictReader(open(sys.argv[2], newline=""))]
ordered = sorted(listed, key=ipaddress.IPv4Address)
for what, got in (("the list", listed), ("the file", saved)):
    if got != ordered:
        sys.exit(f"{what} is not sorted by address: {got}")
print(f"{len(listed)} cards sorted by address, {listed[0]} first")
PY
if grep -qi password "$out/site.csv"; then echo "the device file names a password"; exit 1; fi

# Read back as every command that takes DEVICE... reads it.
"$probe" --devices "$out/site.csv" >"$out/read.json"
python3 - "$out/found.json" "$out/read.json" <<'PY'
import json, sys
found, read = (json.load(open(p)) for p in sys.argv[1:3])
want = [{"ip": f["ip"], "account": "admin", "hostName": f["hostName"], "mac": f["mac"]} for f in found]
if read != want:
    for w, r in zip(want, read):
        if w != r:
            print("wrote", w, "read", r)
    print(f"{len(read)} cards read back, {len(want)} written")
    sys.exit(1)
print(f"{len(read)} cards read back as discovered")
PY

# A broken line: refused with its number, nothing taken.
awk 'NR == 5 { sub(/^198\.18\.0\./, "198.18.0.x") } { print }' "$out/site.csv" >"$out/broken.csv"
set +e
"$probe" --devices "$out/broken.csv" >"$out/broken.out" 2>"$out/broken.err"
rc=$?
set -e
if [ "$rc" != "$BadArguments" ] || ! grep -q "broken.csv: line 5: \"198.18.0.x[0-9]*\" is not an IPv4 address" "$out/broken.err" ||
  [ -s "$out/broken.out" ]; then
  echo "a malformed line: exit $rc (want $BadArguments)"; cat "$out/broken.err"; exit 1
fi
echo "a malformed line is refused: $(cat "$out/broken.err")"
