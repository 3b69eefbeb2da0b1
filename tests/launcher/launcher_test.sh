#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# corvane-launcher, run as an unprivileged user in a fresh network namespace
# (only loopback, so nothing leaves this machine):
#  1. the program it executes gets UDP port 69 on descriptor 3 by the socket
#     activation convention, and holds no capability;
#  2. nothing in the environment (PATH, QT_PLUGIN_PATH, LD_PRELOAD,
#     LD_LIBRARY_PATH) nor the name it is called by changes what is executed,
#     and no preloaded code ever runs with the capability;
#  3. without the capability the program is executed all the same, without a
#     socket and without the caller's LISTEN_* variables;
#  4. the real program serves TFTP on the socket it was handed, from the
#     launcher and from systemd-socket-activate.
# Needs root (file capabilities, namespaces): skipped otherwise.
set -uo pipefail
build=${CORVANE_BUILD_DIR:?CORVANE_BUILD_DIR names the build directory}
launcher=$build/gui/corvane-launcher
probe=$build/tests/corvane_launcher_probe
preload=$build/tests/libcorvane_launcher_preload.so
program=$build/gui/corvane

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root (file capabilities and network namespaces)"
for tool in setcap setpriv unshare ip; do command -v "$tool" >/dev/null || skip "$tool is missing"; done
for f in "$launcher" "$probe" "$preload"; do [ -e "$f" ] || { echo "FAIL: $f not built"; exit 1; }; done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi
}
# The value of KEY in a probe's report.
value() { sed -n "s/^$2=//p" "$1" | head -n1; }

# Runs a command as nobody, without supplementary groups, in a new network
# namespace whose loopback is up.
as_nobody() {
  unshare --net -- sh -c 'ip link set lo up && exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"' \
    sh "$@"
}

mkdir "$tmp/app" "$tmp/plain" "$tmp/evil"
cp "$launcher" "$tmp/app/corvane-launcher"
cp "$probe" "$tmp/app/corvane"
cp "$launcher" "$tmp/plain/corvane-launcher"  # never given the capability
cp "$probe" "$tmp/plain/corvane"
cp "$preload" "$tmp/evil/preload.so"
setcap cap_net_bind_service=+ep "$tmp/app/corvane-launcher" ||
  skip "this file system does not keep file capabilities"
# What a user would plant: a program of the same name in PATH, a plugin
# path, a library path, a link to the launcher from their own directory.
printf '#!/bin/sh\ntouch %s/evil/ran\n' "$tmp" >"$tmp/evil/corvane"
chmod 755 "$tmp/evil/corvane" "$tmp/evil" "$tmp/app" "$tmp/plain"
ln -s "$tmp/app/corvane-launcher" "$tmp/evil/corvane-launcher"
touch "$tmp/preload.log"
chmod 666 "$tmp/preload.log"

echo "== through a link in the user's directory, with a hostile environment"
as_nobody env PATH="$tmp/evil:$PATH" QT_PLUGIN_PATH="$tmp/evil" LD_LIBRARY_PATH="$tmp/evil" \
  LD_PRELOAD="$tmp/evil/preload.so" CORVANE_PRELOAD_LOG="$tmp/preload.log" LISTEN_PID=1 LISTEN_FDS=4 \
  "$tmp/evil/corvane-launcher" >"$tmp/handed.txt" 2>"$tmp/handed.err"
cat "$tmp/handed.txt" "$tmp/handed.err"
r=$tmp/handed.txt
check "the program beside the launcher ran" [ "$(value "$r" exe)" = "$tmp/app/corvane" ]
check "nothing from PATH ran" [ ! -e "$tmp/evil/ran" ]
check "it runs as the caller" [ "$(value "$r" uid)" = 65534 ]
check "descriptor 3 is UDP port 69" [ "$(value "$r" fd3)" = "udp4:69" ]
check "a datagram to 127.0.0.1:69 arrives on it" [ "$(value "$r" loopback)" = ok ]
check "LISTEN_PID is the program's pid" [ "$(value "$r" LISTEN_PID)" = "$(value "$r" pid)" ]
check "LISTEN_FDS is 1" [ "$(value "$r" LISTEN_FDS)" = 1 ]
for set in Inh Prm Eff Amb; do
  check "Cap$set is empty" [ "$(value "$r" Cap$set)" = 0000000000000000 ]
done
check "the rest of the environment reaches the program" [ "$(value "$r" QT_PLUGIN_PATH)" = "$tmp/evil" ]
check "no preloaded code ran with a capability" \
  sh -c "! grep -v '0000000000000000\$' '$tmp/preload.log'"

echo "== the preloaded library works (it runs in the probe started directly)"
as_nobody env LD_PRELOAD="$tmp/evil/preload.so" CORVANE_PRELOAD_LOG="$tmp/preload.log" "$tmp/app/corvane" >/dev/null
check "the preload log has entries" [ -s "$tmp/preload.log" ]

echo "== --version and --help: the program runs, nothing is bound, even with the capability"
for arg in --version --help; do
  as_nobody "$tmp/app/corvane-launcher" "$arg" >"$tmp/info.txt" 2>&1
  check "$arg: the program ran" [ "$(value "$tmp/info.txt" exe)" = "$tmp/app/corvane" ]
  check "$arg: no descriptor 3" [ "$(value "$tmp/info.txt" fd3)" = none ]
done

echo "== without the capability"
as_nobody env LISTEN_PID=1 LISTEN_FDS=1 LISTEN_FDNAMES=x "$tmp/plain/corvane-launcher" \
  >"$tmp/plain.txt" 2>"$tmp/plain.err"
cat "$tmp/plain.txt" "$tmp/plain.err"
r=$tmp/plain.txt
check "the program ran" [ "$(value "$r" exe)" = "$tmp/plain/corvane" ]
check "no descriptor 3" [ "$(value "$r" fd3)" = none ]
check "no LISTEN_PID" [ "$(value "$r" LISTEN_PID)" = - ]
check "no LISTEN_FDS" [ "$(value "$r" LISTEN_FDS)" = - ]
check "the launcher says why" grep -q "cannot bind UDP port 69" "$tmp/plain.err"

# The real program takes the socket and serves on it: a read request for a
# file it does not serve is refused with a TFTP ERROR sent from port 69 to
# port 3456 of the requester. It runs offscreen as nobody, beside the client
# in the same namespace.
serve_test() {  # serve_test NAME COMMAND... (the command starts the program)
  local name=$1
  shift
  rm -f "$tmp/run/"*
  # A pid namespace of its own: whatever the command started ends with it.
  unshare --net --pid --fork --mount-proc -- bash -c '
    ip link set lo up
    run=$1 program=$2 client=$3
    shift 3
    cd "$run" && QT_QPA_PLATFORM=offscreen HOME="$run" XDG_RUNTIME_DIR="$run" "$@" >"$run/program.log" 2>&1 &
    started=$!
    python3 "$client" >"$run/refusal.txt" 2>&1
    # The program itself, whether it was started by exec or as a child.
    for p in $started $(cat /proc/$started/task/*/children 2>/dev/null); do
      [ "$(readlink /proc/$p/exe)" = "$program" ] &&
        sed -n "s/^Cap\(Prm\|Eff\):[[:space:]]*/Cap\1=/p" /proc/$p/status >"$run/caps.txt"
    done
    kill $started
    wait $started 2>/dev/null
    true
  ' sh "$tmp/run" "$tmp/gui/corvane" "$(dirname "$0")/tftp_refusal.py" "$@"
  local shown=0
  check "$name: the program answers on port 69" grep -qx "0005000100 69" "$tmp/run/refusal.txt" || shown=1
  check "$name: the program holds no capability" \
    [ "$(tr '\n' ' ' <"$tmp/run/caps.txt")" = "CapPrm=0000000000000000 CapEff=0000000000000000 " ] || shown=1
  [ $shown = 0 ] || cat "$tmp/run/program.log" "$tmp/run/refusal.txt"
}

if [ -x "$program" ] && command -v python3 >/dev/null; then
  mkdir "$tmp/gui" "$tmp/run"
  cp "$launcher" "$tmp/gui/corvane-launcher"
  cp "$program" "$tmp/gui/corvane"
  setcap cap_net_bind_service=+ep "$tmp/gui/corvane-launcher"
  chmod 755 "$tmp/gui"
  chmod 777 "$tmp/run"
  echo "== the program from the launcher"
  serve_test "launcher" setpriv --reuid=65534 --regid=65534 --clear-groups -- "$tmp/gui/corvane-launcher"
  if command -v systemd-socket-activate >/dev/null; then
    echo "== the program from systemd-socket-activate (a dual-stack IPv6 socket)"
    serve_test "systemd-socket-activate" systemd-socket-activate --datagram --listen=69 \
      -E QT_QPA_PLATFORM -E HOME -E XDG_RUNTIME_DIR \
      setpriv --reuid=65534 --regid=65534 --clear-groups -- "$tmp/gui/corvane"
  else
    echo "note: systemd-socket-activate is missing; that case is not run"
  fi
else
  echo "note: $program or python3 is missing; the program's own part is not run"
fi

echo
[ "$failures" = 0 ] && echo "PASS" || echo "$failures check(s) failed"
[ "$failures" = 0 ]
