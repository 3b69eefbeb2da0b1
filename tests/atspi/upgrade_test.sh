#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A single upgrade through the accessibility bus, in the test LAN: the
# simulated card fetches the file over TFTP (a few blocks are dropped, so the
# progress window stays up for seconds) and stores it; it must be the file.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
for need in Xvfb dbus-launch xdpyinfo /usr/libexec/at-spi-bus-launcher; do
  command -v "$need" >/dev/null || { echo "SKIP: $need is missing"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is missing"; exit 77; }
[ -x "$build/gui/corvane" ] || { echo "SKIP: the GUI was not built"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/store" "$work/run"
head -c 200000 /dev/urandom >"$work/QUIVA-NMC_2.1.bin"
cat >"$work/card.json" <<'JSON'
{"cards": [{"ip": "198.18.0.10", "faults": {"tftp": {"dropEveryNthData": 150}}}]}
JSON
"$here/../lan/lan.sh" --card 198.18.0.10/24 --sim "$work/card.json" --sim-log "$work/sim.log" \
  --sim-args "--store $work/store" -- \
  "$here/atspi_session.sh" "$work/run" "$here/upgrade_atspi_test.py" "$work/QUIVA-NMC_2.1.bin" 198.18.0.10 admin lilacfox ||
  exit $?
cmp "$work/store/198.18.0.10/QUIVA-NMC_2.1.bin" "$work/QUIVA-NMC_2.1.bin" || { echo "FAIL: the stored image differs"; exit 1; }
grep -q '"checksumOk":true' "$work/sim.log" || { echo "FAIL: the checksum did not match"; exit 1; }
echo "the stored image is the file, its checksum as announced"
