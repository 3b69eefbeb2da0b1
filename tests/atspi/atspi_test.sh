#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts Xvfb, a D-Bus session and the accessibility bus, runs Corvane and
# drives it through AT-SPI.
#   atspi_test.sh [SCRIPT.py [ARGS...]]   (default: atspi_test.py)
# The default script presses no Discover: the program sees this machine's
# own interfaces. A script that does runs inside the test LAN (config_test.sh).
# With CORVANE_SHOTS set, a window manager frames the windows for pictures.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
bin=$build/gui/corvane
for need in Xvfb dbus-launch /usr/libexec/at-spi-bus-launcher; do
  command -v "$need" >/dev/null || { echo "SKIP: $need is missing"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is missing"; exit 77; }
[ -x "$bin" ] || { echo "SKIP: the GUI was not built"; exit 77; }

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
eval "$(dbus-launch --sh-syntax)"
export XDG_RUNTIME_DIR=$work
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
if [ -n "${CORVANE_SHOTS:-}" ] && command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
fi
sleep 1
# The program reads Corvane.ini from its start directory: an empty one here.
(cd "$work" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 exec "$bin" >"$work/gui.log" 2>&1) &
pids+=($!)
timeout "${CORVANE_ATSPI_TIMEOUT:-90}" /usr/bin/python3 "${1:-$here/atspi_test.py}" "${@:2}"
status=$?
[ $status = 0 ] || { echo "--- program output"; cat "$work/gui.log"; }
exit $status
