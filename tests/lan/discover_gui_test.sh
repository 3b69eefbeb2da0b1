#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The same 200 cards, found by the Qt main window (offscreen) with Discover pressed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
[ -x "$build/tests/corvane_lan_gui_discover" ] || { echo "SKIP: the GUI was not built"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$here/lan.sh" --card-range 198.18.0.10 200 24 --card 198.18.0.230/24 --card 198.18.0.231/24 --card 198.18.0.232/24 \
  --sim "$here/cards200.json" -- "$build/tests/corvane_lan_gui_discover" "$out/found.json" || exit $?
python3 "$here/check_devices.py" "$here/cards200.json" "$out/found.json"
