#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The running program in the test LAN, driven through AT-SPI with keys typed
# as on a keyboard: an address typed into a fresh Add dialog, a card modified
# and discovered again (one row), and its address and mask retyped in the
# Configuration dialog; the simulator's log shows what the card was sent.
# The card takes the address it is given and answers from there: the card
# side holds that address too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build}
[ -x "$CORVANE_BUILD_DIR/gui/corvane" ] || { echo "SKIP: the GUI was not built"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
CORVANE_ATSPI_TIMEOUT=150 "$here/../lan/lan.sh" --card 198.18.0.10/24 --card 198.18.0.14/24 \
  --sim "$here/../lan/address_gui_cards.json" --sim-log "$out/sim.log" -- \
  "$here/atspi_test.sh" "$here/address_test.py" "$out/sim.log"
