#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts Xvfb, a D-Bus session and the accessibility bus, runs Corvane in
# WORKDIR (its Corvane.ini directory) and a driver script against it:
#   atspi_session.sh WORKDIR DRIVER [ARGS...]
# Run inside the test LAN (tests/lan/lan.sh), the program sees only the
# LAN's interfaces. Exit status is the driver's.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
bin=$build/gui/corvane
work=$1
shift
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
}
trap cleanup EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
eval "$(dbus-launch --sh-syntax)"
export XDG_RUNTIME_DIR=$work
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
sleep 1
(cd "$work" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 exec "$bin" >"$work/gui.log" 2>&1) &
pids+=($!)
timeout 150 /usr/bin/python3 "$@"
status=$?
[ $status = 0 ] || { echo "--- program output"; cat "$work/gui.log"; }
exit $status
