#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# upload-config's backup before change in the test LAN: every card's
# configuration saved (as "config get --json" prints it) before any card is
# commanded; a card that cannot be read or backed up is not commanded; a dry
# run reads and writes nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir "$out/store"
"$here/lan.sh" --card-range 198.18.0.20 5 24 --sim "$here/upload_backup_cards.json" --sim-log "$out/sim.log" \
  --sim-args "--store $out/store" -- \
  python3 "$here/upload_backup_check.py" "$CORVANE_BUILD_DIR/cli/corvane-cli" "$out/sim.log" \
  "$here/../../cli/ExitStatus.h" "$out"
