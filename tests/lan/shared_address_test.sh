#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cards outside the PC's network on the same link, in a test LAN whose PC
# has a default gateway that nobody answers: the command line reaches them
# by the window's classful rule (the limited broadcast, with the card's
# address text and MAC), tells apart three cards that share one address,
# and writes none of them when a command names that address without a MAC.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export XDG_STATE_HOME=$out/state  # config set's backups
"$here/lan.sh" --pc 198.18.0.1/24 --pc-gateway 198.18.0.254 \
  --card 198.19.1.50/24 --card 198.19.1.60/24 --card 198.18.0.60/24 \
  --sim "$here/cards_shared.json" --sim-log "$out/sim.log" -- \
  python3 "$here/shared_address_check.py" "$CORVANE_BUILD_DIR/cli/corvane-cli" "$out" "$here/../../cli/ExitStatus.h"
