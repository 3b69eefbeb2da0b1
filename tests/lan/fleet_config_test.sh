#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# corvane-cli config get, check and set over a fleet of 20 simulated cards in
# the test LAN: 28-, 23- and 22-field cards, one silent, one refusing the
# account (listed last: an "Error" 2 stops every new card), one that answers
# SetConfigure "OK" and keeps its values.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build-test}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export XDG_STATE_HOME=$out/state
printf 'address,account\n' >"$out/site.csv"
seq -f "198.18.0.%g,admin" 10 27 >>"$out/site.csv"
printf '198.18.0.29,admin\n198.18.0.28,admin\n' >>"$out/site.csv"
"$here/lan.sh" --card-range 198.18.0.10 20 24 --sim "$here/cards_fleet20.json" --sim-log "$out/sim.log" -- \
  python3 "$here/fleet_config_check.py" "$CORVANE_BUILD_DIR/cli/corvane-cli" "$out" "$here/../../cli/ExitStatus.h"
