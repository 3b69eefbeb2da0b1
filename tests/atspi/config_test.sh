#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The running program in the test LAN, driven through AT-SPI: Discover,
# Modify, Configuration..., a new host name, OK; the simulator's log shows
# what the card was sent. A second card answers Discover late, while the
# dialog is open: its row is appended and selected, and the write must
# still go to the first card.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build}
[ -x "$CORVANE_BUILD_DIR/gui/corvane" ] || { echo "SKIP: the GUI was not built"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
CORVANE_ATSPI_TIMEOUT=150 "$here/../lan/lan.sh" --card 198.18.0.10/24 --card 198.18.0.11/24 \
  --sim "$here/../lan/config_gui_cards.json" --sim-log "$out/sim.log" -- \
  "$here/atspi_test.sh" "$here/config_test.py" "$out/sim.log"
