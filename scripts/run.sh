#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the programs need, builds them into build/ (or
# $CORVANE_BUILD_DIR), and starts Corvane through its port-69 launcher. The
# tests are scripts/test.sh's, with their own packages and build directory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" --programs
dir=${CORVANE_BUILD_DIR:-$top/build}/gui
launcher=$dir/corvane-launcher
# The cards fetch files from the PC's TFTP server on port 69, a privileged
# port. Only the small launcher may bind it: it binds the port, drops the
# capability and starts the program, handing the socket over. The Qt program
# itself never gets the capability: Qt loads plugins from paths named in the
# environment, so any user could run code of their choice with it.
sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo -n"
if [ -z "$sudo" ] || { command -v sudo >/dev/null && sudo -n true 2>/dev/null; }; then
  $sudo setcap -r "$dir/corvane" 2>/dev/null || true  # given by earlier versions of this script
  $sudo setcap cap_net_bind_service=+ep "$launcher" ||
    echo "note: could not grant port 69 to $launcher; Upgrade and Batch commands stay off" >&2
else
  echo "note: could not grant port 69 to $launcher (setcap needs root); Upgrade and Batch commands stay off" >&2
fi
exec "$launcher" "$@"
