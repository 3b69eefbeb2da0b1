# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the TFTP tests: a scratch folder and the server on loopback.
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# start_server PORT ARGS...: the server's output goes to $work/server.out
start_server() {
  local port=$1
  shift
  "$build/tests/corvane_tftp_serve" --port "$port" "$@" >"$work/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do grep -q ready "$work/server.out" 2>/dev/null && return 0; sleep 0.1; done
  echo "the server did not start"; cat "$work/server.out"; return 1
}

free_port() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
