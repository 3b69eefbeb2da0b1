#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Backup before change, config restore and --dry-run against simulated cards
# in the test LAN, checked with the simulator's log.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cards=()
for i in 20 21 22; do cards+=(--card "198.18.0.$i/24"); done
"$here/lan.sh" "${cards[@]}" --sim "$here/backup_cards.json" --sim-log "$out/sim.log" -- \
  python3 "$here/config_backup_check.py" "$CORVANE_BUILD_DIR/cli/corvane-cli" "$out/sim.log" \
  "$here/../../cli/ExitStatus.h" "$out"
