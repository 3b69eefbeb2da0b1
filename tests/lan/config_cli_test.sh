#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# corvane-cli config against simulated cards in the test LAN: get, set, get
# again, with the simulator's log showing what each card was sent; a 22-field
# card, a card that answers from its new address, refusals and failures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# config set and reset save backups: keep them out of the home directory.
export XDG_STATE_HOME=$out/state
cards=()
for i in 10 11 12 13 14 15 16 52; do cards+=(--card "198.18.0.$i/24"); done
"$here/lan.sh" "${cards[@]}" --sim "$here/config_cards.json" --sim-log "$out/sim.log" -- \
  python3 "$here/config_cli_check.py" "$CORVANE_BUILD_DIR/cli/corvane-cli" "$out/sim.log" "$here/../../cli/ExitStatus.h"
