#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's TFTP clients (tftp-hpa, atftp, curl with the options it asks for)
# fetch files of 0 to 4 MiB byte-identical from our server on loopback, under
# the window's timing and the command line's, and tftp-hpa the largest file
# 16-bit block numbers can carry; ten slow clients from ten addresses fetch
# at once and an eleventh is turned away.
set -uo pipefail
source "$(dirname "$0")/common.sh"
for c in tftp atftp curl; do command -v $c >/dev/null || { echo "SKIP: $c is missing"; exit 77; }; done
passed=0
failed=0
check() {  # check WHAT EXPECTED-FILE GOT-FILE
  if cmp -s "$2" "$3"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $1"; fi
}

sizes="0 511 512 1000 1024 4194304"
args=()
for n in $sizes; do
  head -c "$n" /dev/urandom >"$work/f$n.bin"
  args+=(--file "f$n.bin=$work/f$n.bin")
done
for timing in window cli; do
  port=$(free_port)
  start_server "$port" "${args[@]}" --allow 127.0.0.1 --timing $timing || exit 1
  for n in $sizes; do
    rm -f "$work/hpa$n" "$work/atftp$n" "$work/curl$n"
    (cd "$work" && tftp -m binary 127.0.0.1 "$port" -c get "f$n.bin" "hpa$n" >/dev/null 2>&1)
    check "$timing timing: tftp-hpa, $n bytes" "$work/f$n.bin" "$work/hpa$n"
    atftp -g -r "f$n.bin" -l "$work/atftp$n" 127.0.0.1 "$port" >/dev/null 2>&1
    check "$timing timing: atftp, $n bytes" "$work/f$n.bin" "$work/atftp$n"
    # curl asks for tsize, blksize and timeout; the server answers with plain DATA.
    curl -s --max-time 60 -o "$work/curl$n" "tftp://127.0.0.1:$port/f$n.bin"
    [ -f "$work/curl$n" ] || : >"$work/curl$n"
    check "$timing timing: curl, $n bytes" "$work/f$n.bin" "$work/curl$n"
  done
  kill "$server_pid"; wait "$server_pid" 2>/dev/null; server_pid=""
done

# At the limit of 16-bit block numbers: the largest file ends with block
# 65,535 of 511 bytes; one byte more needs an empty block 65,536, and the
# server refuses the request (code 3). Sparse files: nothing to write.
truncate -s 33553919 "$work/largest.bin"
truncate -s 33553920 "$work/over.bin"
port=$(free_port)
start_server "$port" --file "largest.bin=$work/largest.bin" --file "over.bin=$work/over.bin" --allow 127.0.0.1 || exit 1
(cd "$work" && tftp -m binary 127.0.0.1 "$port" -c get largest.bin hpa-largest >/dev/null 2>&1)
check "tftp-hpa, 33553919 bytes (65,535 blocks)" "$work/largest.bin" "$work/hpa-largest"
rm -f "$work/hpa-largest"
(cd "$work" && tftp -m binary 127.0.0.1 "$port" -c get over.bin hpa-over >"$work/hpa-over.out" 2>&1)
if [ ! -s "$work/hpa-over" ] && grep -q "message: Warning: The file is too large to transfer by TFTP." "$work/server.out"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1)); echo "FAIL: 33553920 bytes: $(cat "$work/hpa-over.out")"; cat "$work/server.out"
fi
kill "$server_pid"; wait "$server_pid" 2>/dev/null; server_pid=""

# Ten at once from ten addresses, each holding its transfer open a while.
head -c 51200 /dev/urandom >"$work/big.bin"
want=$(md5sum "$work/big.bin" | cut -d' ' -f1)
allow=()
for i in $(seq 11 21); do allow+=(--allow "127.0.0.$i"); done
port=$(free_port)
start_server "$port" --file "big.bin=$work/big.bin" "${allow[@]}" || exit 1
pids=()
for i in $(seq 11 20); do
  python3 "$here/slow_client.py" "127.0.0.$i" 127.0.0.1 "$port" big.bin 0.05 >"$work/slow$i" &
  pids+=($!)
done
# Each of the ten holds its transfer about five seconds; on a loaded machine
# starting ten interpreters takes a while.
sleep 2
python3 "$here/slow_client.py" 127.0.0.21 127.0.0.1 "$port" big.bin 0 >"$work/slow21"
for p in "${pids[@]}"; do wait "$p"; done
for i in $(seq 11 20); do
  if [ "$(cat "$work/slow$i")" = "$want" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: client $i: $(cat "$work/slow$i")"; fi
done
if [ "$(cat "$work/slow21")" = "no reply" ] && grep -q "message: Warning: Too many TFTP connections." "$work/server.out"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1)); echo "FAIL: the eleventh client: $(cat "$work/slow21")"; cat "$work/server.out"
fi
echo "tftp interop: $passed passed, $failed failed"
[ $failed = 0 ]
