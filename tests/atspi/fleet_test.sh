#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's fleet tools through the accessibility bus, in a test LAN of
# 20 simulated cards that run 1.5 and restart with the image's version after
# their fetch, but for 198.18.0.29, which never answers again; 198.18.0.15
# holds the settings applied already. Then the report the window saved is
# taken by corvane-cli upgrade --retry-from (a dry run): only the card that
# did not end well is retried.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
export CORVANE_BUILD_DIR=$build
for need in Xvfb dbus-launch xdpyinfo /usr/libexec/at-spi-bus-launcher; do
  command -v "$need" >/dev/null || { echo "SKIP: $need is missing"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is missing"; exit 77; }
[ -x "$build/gui/corvane" ] || { echo "SKIP: the GUI was not built"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -m 700 "$work/state"
# The window's backups and the command line's, in this run's own place.
export XDG_STATE_HOME=$work/state
"$build/cardsim/corvane-cardsim" --write-image "$work/QUIVA-NMC_1.7.bin" --product "QUIVA NMC" --version 1.7 \
  --size 65536 >/dev/null || exit 1
cat >"$work/cards.json" <<'JSON'
{
  "generate": [
    {"first": "198.18.0.10", "count": 5, "hostPrefix": "ups-", "version": "1.5", "model": "QUIVA NMC",
     "afterFetch": {"version": "image", "rebootMs": 2000}},
    {"first": "198.18.0.16", "count": 13, "hostPrefix": "ups-", "version": "1.5", "model": "QUIVA NMC",
     "afterFetch": {"version": "image", "rebootMs": 2000}}
  ],
  "cards": [
    {"ip": "198.18.0.15", "host": "ups-15", "version": "1.5", "model": "QUIVA NMC",
     "afterFetch": {"version": "image", "rebootMs": 2000},
     "config": {"timeServer1": "ntp.fleet.test", "webPort": 8080}},
    {"ip": "198.18.0.29", "host": "ups-29", "version": "1.5", "model": "QUIVA NMC", "afterFetch": {"gone": true}}
  ]
}
JSON
CORVANE_ATSPI_TIMEOUT=280 "$here/../lan/lan.sh" --card-range 198.18.0.10 20 24 --sim "$work/cards.json" \
  --sim-log "$work/sim.log" -- bash -c '
    "$1/atspi_test.sh" "$1/fleet_atspi_test.py" "$2/QUIVA-NMC_1.7.bin" "$2/sim.log" "$3" "$2" \
      198.18.0.29 198.18.0.15 198.18.0.20 || exit $?
    # The saved report, retried: the one card that did not end well.
    "$3" upgrade --retry-from "$2/upgrade-report.json" --firmware "$2/QUIVA-NMC_1.7.bin" --dry-run \
      >"$2/retry.txt" 2>"$2/retry.err"
    echo $? >"$2/retry.status"
  ' _ "$here" "$work" "$build/cli/corvane-cli" || exit $?
status=$(cat "$work/retry.status")
[ "$status" = 0 ] || { echo "FAIL: --retry-from the window's report exited $status"; cat "$work/retry.err"; exit 1; }
grep -q '^would tell 0 cards\|^dry run' "$work/retry.txt" || { echo "FAIL: no dry run:"; cat "$work/retry.txt"; exit 1; }
cards=$(grep -c '^198\.18\.' "$work/retry.txt")
grep -q '^198\.18\.0\.29 ' "$work/retry.txt" && [ "$cards" = 1 ] ||
  { echo "FAIL: the retry would not take exactly 198.18.0.29:"; cat "$work/retry.txt"; exit 1; }
echo "corvane-cli upgrade --retry-from took the window's report:"
cat "$work/retry.txt"
