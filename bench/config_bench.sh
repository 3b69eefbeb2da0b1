#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# corvane-cli reading configurations in the test LAN (root): one card's
# "config get" (wall time and peak memory, median of RUNS), and upload-config
# to 32 cards, which first reads all 32 configurations at once (its backups
# before change), then uploads the file to them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
[ -x /usr/bin/time ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -q time >/dev/null
echo '{"generate": [{"first": "198.18.0.10", "count": 32}]}' >"$work/cards.json"
mkdir "$work/cfg" "$work/state"
printf '[System]\r\n' >"$work/cfg/configure.ini"

# shellcheck disable=SC2016
"$top/tests/lan/lan.sh" --card-range 198.18.0.10 32 24 --sim "$work/cards.json" -- bash -c '
  build=$1 work=$2 runs=$3
  export CORVANE_PASSWORD=lilacfox CORVANE_BATCH_PASSWORD=lilacfox XDG_STATE_HOME=$work/state
  for i in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -a -o "$work/one.txt" "$build/cli/corvane-cli" config get --json admin@198.18.0.10 >/dev/null
  done
  /usr/bin/time -f "%e %M" -o "$work/many.txt" "$build/cli/corvane-cli" upload-config --file "$work/cfg/configure.ini" \
    --batch-account admin $(seq -f "198.18.0.%g" 10 41) >"$work/many.out" 2>&1 || true
  tail -3 "$work/many.out" >&2
' _ "$build" "$work" "$runs"

python3 - "$work" <<'PY'
import statistics, sys
work = sys.argv[1]
one = [tuple(map(float, l.split())) for l in open(f"{work}/one.txt") if l.strip()]
many = tuple(map(float, open(f"{work}/many.txt").read().split()))
print(f"config get, one card: {statistics.median(t for t, _ in one):.2f} s, "
      f"{statistics.median(k for _, k in one) / 1024:.1f} MiB peak (median of {len(one)})")
print(f"upload-config to 32 cards (32 reads at once, then the upload): {many[0]:.2f} s, {many[1] / 1024:.1f} MiB peak")
PY
