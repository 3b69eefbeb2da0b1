#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A /20 whose addresses are almost all empty: the sweep's datagrams to hosts
# that never answer address resolution fill the send buffer, and still every
# sweep address is sent exactly once, in order, and every card is found.
# Counted by nftables on the PC side, before address resolution.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
command -v nft >/dev/null || { echo "SKIP: nftables is missing"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cat >"$out/run.sh" <<RUN
#!/usr/bin/env bash
set -e
nft -f - <<'NFT'
table ip corvane {
  set seen {
    type ipv4_addr
    size 70000
    flags dynamic
    counter
  }
  chain out {
    type filter hook output priority 0; policy accept;
    udp dport 3456 update @seen { ip daddr }
  }
}
NFT
"$build/cli/corvane-cli" discover --json >"$out/found.json"
nft -j list set ip corvane seen >"$out/seen.json"
RUN
chmod +x "$out/run.sh"
"$here/lan.sh" --pc 198.18.0.1/20 --card 198.18.0.10/20 --card 198.18.3.7/20 --card 198.18.9.200/20 \
  --card 198.18.15.254/20 --sim "$here/cards_sparse20.json" -- "$out/run.sh" || exit $?
python3 "$here/check_devices.py" "$here/cards_sparse20.json" "$out/found.json"
python3 - "$out/seen.json" <<'PY'
import json, sys
sets = [x["set"] for x in json.load(open(sys.argv[1]))["nftables"] if "set" in x]
seen = {e["elem"]["val"]: e["elem"]["counter"]["packets"] for e in sets[0].get("elem", [])}
want = {f"198.18.{c}.{d}": 1 for c in range(16) for d in range(1, 255)}
want["198.18.15.255"] = 1     # the directed broadcast
want["255.255.255.255"] = 1   # the limited broadcast
wrong = {a: (seen.get(a, 0), n) for a, n in want.items() if seen.get(a, 0) != n}
extra = set(seen) - set(want)
print(f"{len(seen)} addresses sent to, {len(want)} expected")
if wrong or extra:
    print("sent, expected:", dict(list(wrong.items())[:10]), "extra:", sorted(extra)[:10])
    sys.exit(1)
print("every sweep address sent exactly once")
PY
