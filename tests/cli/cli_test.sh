#!/usr/bin/env bash
# corvane-cli as a script sees it: its help, its exit codes on bad input, and
# the firmware report. Nothing here discovers: every discover call below ends
# on its arguments before anything is sent.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${CORVANE_BUILD_DIR:-$here/../../build}/cli/corvane-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
expect() {  # expect NAME CODE PATTERN -- COMMAND...
  local name=$1 code=$2 pattern=$3
  shift 4
  local out rc
  out=$("$@" 2>&1)
  rc=$?
  if [ "$rc" = "$code" ] && grep -q -E -- "$pattern" <<<"$out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name: exit $rc, output:"
    echo "$out" | head -5
  fi
}

expect "help" 0 "firmware-info FILE" -- "$cli" --help
expect "no arguments" 2 "Usage" -- "$cli"
expect "unknown command" 2 "unknown command frobnicate" -- "$cli" frobnicate
expect "unknown option" 2 "unknown option or missing value: --colour" -- "$cli" discover --colour
expect "missing value" 2 "missing value: --mask" -- "$cli" discover --mask
expect "bad mask" 2 "--mask needs a dotted quad" -- "$cli" discover --mask 255.255
expect "foreign local address" 2 "is not one of this PC's addresses|no usable IPv4 address" -- \
  "$cli" discover --local 198.18.250.250
expect "firmware-info needs a file" 2 "needs at least one FILE" -- "$cli" firmware-info

printf '123456789' >"$work/nine.bin"
python3 -c "
d = bytearray(64); d[14:23] = b'QUIVA NMC'; d[30:35] = b'01.07'
open('$work/nmc.bin', 'wb').write(bytes(d) + bytes(1000))"
cp "$work/nmc.bin" "$work/NMC.BIN"
expect "header layout" 0 "File Information: Product: QUIVA NMC, Ver: 01.07" -- "$cli" firmware-info "$work/nmc.bin"
expect "block count" 0 "Blocks: 2 of 512 bytes \(3 DATA packets\)" -- "$cli" firmware-info "$work/nmc.bin"
expect "not an upgrade file" 0 "This is not a correct upgrade file!!!" -- "$cli" firmware-info "$work/nine.bin"
expect "checksum" 0 "Checksum: -873187034" -- "$cli" firmware-info "$work/nine.bin"
expect "capital name not read" 0 'not read: the name does not contain ".bin"' -- "$cli" firmware-info "$work/NMC.BIN"
expect "missing file" 1 "cannot be read" -- "$cli" firmware-info "$work/none.bin"
expect "json" 0 '"checksum": -873187034' -- "$cli" firmware-info --json "$work/nine.bin"
python3 -c "import json,sys; json.loads(sys.stdin.read())" < <("$cli" firmware-info --json "$work/nine.bin" "$work/nmc.bin") \
  && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAIL: --json is not valid JSON"; }

echo "cli: $passed passed, $failed failed"
[ $failed = 0 ]
