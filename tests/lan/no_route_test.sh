#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Failures that explain themselves, in the test LAN: a card behind a route
# that the PC's side marks unreachable (or prohibited) is told so at once
# ("no route to host", "sending not permitted"), not "no response" after
# its wait, by upgrade, config, snmpv3 and identify; a card refusing the
# password says what Error 2 means; a batch that stops says why.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export XDG_STATE_HOME=$out/state  # upload-config's backups
"$CORVANE_BUILD_DIR/cardsim/corvane-cardsim" --write-image "$out/fw.bin" --product "QUIVA NMC" --version 1.7 \
  --size 3000 >/dev/null
head -c 3000 /dev/urandom >"$out/junk.bin"
cat >"$out/cards.json" <<'JSON'
{"cards": [{"ip": "198.18.0.10", "model": "QUIVA NMC", "version": "1.5"},
           {"ip": "198.18.0.11", "model": "QUIVA NMC", "version": "1.5", "password": "another"}]}
JSON
"$here/lan.sh" --card-range 198.18.0.10 2 24 --sim "$out/cards.json" --sim-log "$out/sim.log" -- \
  python3 "$here/no_route_check.py" "$CORVANE_BUILD_DIR/cli/corvane-cli" "$out" "$here/../../cli/ExitStatus.h"
