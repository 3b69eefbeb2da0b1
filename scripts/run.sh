#!/usr/bin/env bash
# Installs what is missing, builds, and starts Corvane.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
bin=${CORVANE_BUILD_DIR:-$top/build}/gui/corvane
# The cards fetch files from the PC's TFTP server on port 69, a privileged
# port: let the program bind it without running as root.
if [ "$(id -u)" = 0 ]; then
  setcap cap_net_bind_service=+ep "$bin" 2>/dev/null || true
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo setcap cap_net_bind_service=+ep "$bin" || true
else
  echo "note: could not grant port 69 to $bin (setcap needs root); Upgrade and Batch commands stay off" >&2
fi
exec "$bin" "$@"
