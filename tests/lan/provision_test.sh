#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# New cards given their addresses from a plan, in a test LAN whose PC has a
# gateway that nobody answers: three new cards that all answer at
# 198.19.1.50 and a card of the site at 198.18.0.60 on the same link. Once
# with the addresses in the plan, once with --range (a fresh simulator).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export XDG_STATE_HOME=$out/state  # the backups before each write
for how in plan range; do
  mkdir -p "$out/$how"
  "$here/lan.sh" --pc 198.18.0.1/24 --pc-gateway 198.18.0.254 --card 198.19.1.50/24 --card 198.18.0.60/24 \
    --card-range 198.18.0.51 3 24 --card 198.18.0.59/24 --card-range 198.18.0.61 2 24 \
    --sim "$here/cards_provision.json" --sim-log "$out/$how/sim.log" -- \
    python3 "$here/provision_check.py" "$how" "$CORVANE_BUILD_DIR/cli/corvane-cli" "$out/$how" \
    "$here/../../cli/ExitStatus.h"
done
