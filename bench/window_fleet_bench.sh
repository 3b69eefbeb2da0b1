#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window upgrading 20 simulated cards with a 1 MiB image in the test
# LAN (root), driven through the accessibility bus under Xvfb: the transfer
# dialogs' Batch Upgrade against "Upgrade Checked Cards..." with 10 at once,
# each timed to the last card back with the image's version. The cards
# restart for 2 s after their fetch. A measurement, not a test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$top/build-test}  # scripts/test.sh's build
cards=${CARDS:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -m 700 "$work/state"
export XDG_STATE_HOME=$work/state
for v in 1.7 1.8; do
  "$CORVANE_BUILD_DIR/cardsim/corvane-cardsim" --write-image "$work/QUIVA-NMC_$v.bin" --product "QUIVA NMC" \
    --version "$v" --size 1048576 >/dev/null
done
cat >"$work/cards.json" <<JSON
{"generate": [{"first": "198.18.0.10", "count": $cards, "hostPrefix": "ups-", "version": "1.5",
               "model": "QUIVA NMC", "afterFetch": {"version": "image", "rebootMs": 2000}}]}
JSON
CORVANE_ATSPI_TIMEOUT=600 "$top/tests/lan/lan.sh" --card-range 198.18.0.10 "$cards" 24 --sim "$work/cards.json" -- \
  "$top/tests/atspi/atspi_test.sh" "$top/bench/window_fleet_bench.py" "$work/QUIVA-NMC_1.7.bin" \
  "$work/QUIVA-NMC_1.8.bin" "$CORVANE_BUILD_DIR/cli/corvane-cli" "$cards"
