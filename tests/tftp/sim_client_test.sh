#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The simulator's card-side TFTP client fetches as real clients do: from
# Debian's tftpd-hpa, which answers from a port of each transfer's own; and
# from a server that loses datagrams on purpose, where only the client's own
# resends (the request, the last acknowledgement, after a second of silence)
# move the fetch on, a stray DATA from another port is refused, and a final
# block that comes again is acknowledged again. Loopback only.
set -uo pipefail
source "$(dirname "$0")/common.sh"
command -v in.tftpd >/dev/null || { echo "SKIP: in.tftpd (tftpd-hpa) is missing"; exit 77; }
[ "$(id -u)" = 0 ] || { echo "SKIP: tftpd-hpa serves a folder of its own only as root"; exit 77; }
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

echo '{"cards": [{"ip": "127.0.0.50"}]}' >"$work/card.json"
fetch() {  # fetch PORT NAME LOG
  timeout 60 "$build/cardsim/corvane-cardsim" --config "$work/card.json" --bind 127.0.0.50 --port 0 --log "$3" \
    --fetch "127.0.0.1:$1/$2" --seconds 40 2>/dev/null
}
md5_of() { grep -o '"md5":"[0-9a-f]*"' "$1" | cut -d'"' -f4; }

# tftpd-hpa, in a folder of its own that it may read as nobody.
chmod 711 "$work"
mkdir -m 755 "$work/srv"
head -c 262144 /dev/urandom >"$work/srv/fw.bin"
chmod 644 "$work/srv/fw.bin"
want=$(md5sum "$work/srv/fw.bin" | cut -d' ' -f1)
port=$(free_port)
in.tftpd --foreground --listen --address "127.0.0.1:$port" --secure --user nobody "$work/srv" &
tftpd=$!
sleep 0.5
fetch "$port" fw.bin "$work/hpa.log"
kill "$tftpd" 2>/dev/null; wait "$tftpd" 2>/dev/null
if [ "$(md5_of "$work/hpa.log")" = "$want" ]; then pass; else fail "from tftpd-hpa: $(cat "$work/hpa.log")"; fi

# The server that loses what it is told to.
head -c 1600 /dev/urandom >"$work/small.bin"
want=$(md5sum "$work/small.bin" | cut -d' ' -f1)
port=$(free_port)
python3 "$here/scripted_server.py" "$port" "$work/small.bin" >"$work/scripted.out" &
scripted=$!
for _ in $(seq 50); do grep -q ready "$work/scripted.out" && break; sleep 0.1; done
fetch "$port" small.bin "$work/scripted.log"
wait "$scripted"
if [ "$(md5_of "$work/scripted.log")" = "$want" ]; then pass; else fail "from the lossy server: $(cat "$work/scripted.log")"; fi
python3 - "$work/scripted.out" <<'PY' && pass || fail "what the lossy server saw: $(tail -1 "$work/scripted.out")"
import json, sys
seen = json.loads(open(sys.argv[1]).read().splitlines()[-1])
# About a second of silence before each resend, never a burst.
ok = all(0.7 <= (seen.get(k) or 0) <= 3 for k in ("requestAgainAfter", "ackAgainAfter"))
sys.exit(0 if ok and seen.get("strayRefused") and seen.get("finalAckedAgain") and "stalledAt" not in seen else 1)
PY
echo "tftp sim client: $passed passed, $failed failed"
[ $failed = 0 ]
