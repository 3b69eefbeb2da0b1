#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cards outside the PC's network on the same link, in a test LAN whose PC
# has a default gateway that nobody answers: the command line reaches one
# card at 198.19.1.50 by the window's classful rule (the limited broadcast,
# with the card's address text and MAC); then three cards that share
# 198.19.1.50 are told apart, and none is written by a command that names
# the address without a MAC.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export XDG_STATE_HOME=$out/state  # config set's backups
for cards in one three; do
  mkdir -p "$out/$cards"
  "$here/lan.sh" --pc 198.18.0.1/24 --pc-gateway 198.18.0.254 --card 198.19.1.50/24 --card 198.18.0.50/24 \
    --sim "$here/cards_shared_$cards.json" --sim-log "$out/$cards/sim.log" -- \
    python3 "$here/shared_address_check.py" "$cards" "$CORVANE_BUILD_DIR/cli/corvane-cli" "$out/$cards" \
    "$here/../../cli/ExitStatus.h"
done
