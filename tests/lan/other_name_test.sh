#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A card that answers its Upgrade command "OK" and then asks the server for
# another file than it was told: it ends "refused the file name" as soon as
# the server refuses it, not "no response" after its wait; the other card is
# served as usual.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build-test}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
head -c 3000 /dev/urandom >"$out/fw.bin"
cat >"$out/cards.json" <<'JSON'
{"cards": [{"ip": "198.18.0.10"}, {"ip": "198.18.0.11", "faults": {"fetchName": "other.bin"}}]}
JSON
# shellcheck disable=SC2016
"$here/lan.sh" --card-range 198.18.0.10 2 24 --sim "$out/cards.json" -- bash -c '
  set +e
  CORVANE_BATCH_PASSWORD=lilacfox timeout 60 "$1" upgrade --force --firmware "$2/fw.bin" --batch-account admin \
    198.18.0.10 198.18.0.11 >"$2/out.txt" 2>"$2/err.txt"
  echo $? >"$2/status"
' _ "$build/cli/corvane-cli" "$out"
status=$(cat "$out/status")
want=$'198.18.0.10 done\n198.18.0.11 refused the file name'
if [ "$(cat "$out/out.txt")" != "$want" ] || [ "$status" != 1 ]; then
  echo "FAIL: exit $status:"; cat "$out/out.txt" "$out/err.txt"; exit 1
fi
echo "a card asking for another file ends \"refused the file name\""
