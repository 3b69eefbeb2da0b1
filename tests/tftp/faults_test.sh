#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The simulator's card-side TFTP client misbehaving on demand: dropped DATA,
# duplicate acknowledgements and a repeated request still end with the file
# intact; a client that stops acknowledging is dropped and reported.
set -uo pipefail
source "$(dirname "$0")/common.sh"
passed=0
failed=0
head -c 25600 /dev/urandom >"$work/fw.bin"   # 50 blocks and an empty last one
want=$(md5sum "$work/fw.bin" | cut -d' ' -f1)
port=$(free_port)
start_server "$port" --file "fw.bin=$work/fw.bin" --allow 127.0.0.50 || exit 1

fetch() {  # fetch FAULTS-JSON LOG
  echo "{\"cards\": [{\"ip\": \"127.0.0.50\", \"faults\": {\"tftp\": $1}}]}" >"$work/card.json"
  "$build/cardsim/corvane-cardsim" --config "$work/card.json" --bind 127.0.0.50 --port 0 --log "$2" \
    --fetch "127.0.0.1:$port/fw.bin" --seconds 40 2>/dev/null
}
for faults in '{"dropEveryNthData": 10}' '{"duplicateAcks": true}' '{"repeatRrqAfter": 3}'; do
  fetch "$faults" "$work/log"
  if grep -q "\"md5\":\"$want\"" "$work/log"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1)); echo "FAIL: $faults: $(cat "$work/log")"
  fi
done
fetch '{"stopAckAfter": 2}' "$work/log" &
sim=$!
for _ in $(seq 200); do grep -q "interrupted" "$work/server.out" && break; sleep 0.1; done
kill $sim 2>/dev/null; wait $sim 2>/dev/null
if grep -q "message: Warning: The file transfer to 127.0.0.50 was interrupted: the SNMP/Web device stopped responding." "$work/server.out"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1)); echo "FAIL: the silent client was not reported"; cat "$work/server.out"
fi
echo "tftp faults: $passed passed, $failed failed"
[ $failed = 0 ]
