#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The same 4 MiB file fetched by the same client (tftp-hpa) from our server
# and from Debian's tftpd-hpa, on loopback, in one run. Goal: ours at least
# as fast. tftpd-hpa is unpacked, not installed, so no daemon starts.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build-test}  # scripts/test.sh's build
runs=${RUNS:-5}
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill $p 2>/dev/null; done; rm -rf "$work"' EXIT
dpkg-query -W -f='${Status}' libwrap0 2>/dev/null | grep -q "ok installed" ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q libwrap0 bc >/dev/null
if ! command -v in.tftpd >/dev/null; then
  (cd "$work" && apt-get download tftpd-hpa >/dev/null 2>&1 && dpkg -x tftpd-hpa_*.deb root)
  tftpd=$work/root/usr/sbin/in.tftpd
else
  tftpd=$(command -v in.tftpd)
fi
mkdir -p "$work/root/srv"
head -c 4194304 /dev/urandom >"$work/root/srv/fw.bin"
ours=16969
theirs=16970
"$build/tests/corvane_tftp_serve" --port $ours --file "fw.bin=$work/root/srv/fw.bin" --allow 127.0.0.1 >/dev/null &
pids+=($!)
"$tftpd" --foreground --listen --address 127.0.0.1:$theirs --user root --secure "$work/root/srv" &
pids+=($!)
sleep 0.5
for p in "${pids[@]}"; do kill -0 "$p" || { echo "a server did not start" >&2; exit 1; }; done
fetch() {  # fetch PORT: seconds for one fetch
  local start end
  start=$(date +%s.%N)
  (cd "$work" && tftp -m binary 127.0.0.1 "$1" -c get fw.bin out >/dev/null 2>&1)
  end=$(date +%s.%N)
  cmp -s "$work/out" "$work/root/srv/fw.bin" || { echo "corrupt fetch from port $1" >&2; exit 1; }
  echo "$end - $start" | bc -l
}
a=0; b=0
for i in $(seq "$runs"); do
  a=$(echo "$a + $(fetch $ours)" | bc -l)
  b=$(echo "$b + $(fetch $theirs)" | bc -l)
done
printf 'tftp 4 MiB, %d runs each: ours %.3f s, tftpd-hpa %.3f s per fetch, ratio %.2f (goal <= 1.00)\n' \
  "$runs" "$(echo "$a / $runs" | bc -l)" "$(echo "$b / $runs" | bc -l)" "$(echo "$a / $b" | bc -l)"
