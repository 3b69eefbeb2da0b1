#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A batch configuration through the accessibility bus, in the test LAN: five
# cards (one added by hand that never answers), snmp.ini uploaded to every
# checked one; each stored file must be the file.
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
mkdir "$work/store" "$work/run" "$work/files"
printf '[community]\r\npublic=read\r\nprivate=write\r\n[trap]\r\n198.18.0.1\r\n' >"$work/files/snmp.ini"
cat >"$work/cards.json" <<'JSON'
{"cards": [{"ip": "198.18.0.10"}, {"ip": "198.18.0.11"}, {"ip": "198.18.0.12", "faults": {"silent": true}},
           {"ip": "198.18.0.13"}, {"ip": "198.18.0.14"}]}
JSON
"$here/../lan/lan.sh" --card-range 198.18.0.10 5 24 --sim "$work/cards.json" --sim-log "$work/sim.log" \
  --sim-args "--store $work/store" -- \
  "$here/atspi_session.sh" "$work/run" "$here/upload_config_atspi_test.py" "$work/files/snmp.ini" 198.18.0.12 5 ||
  exit $?
for a in 10 11 13 14; do
  cmp "$work/store/198.18.0.$a/snmp.ini" "$work/files/snmp.ini" || { echo "FAIL: 198.18.0.$a stored another file"; exit 1; }
done
[ ! -e "$work/store/198.18.0.12" ] || { echo "FAIL: the silent card stored a file"; exit 1; }
echo "every answering card stored snmp.ini as it is"
