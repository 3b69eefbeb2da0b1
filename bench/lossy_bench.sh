#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lossy links in the test LAN (root): nftables drops UDP at random on the
# input hooks of both namespaces.
#  1. A 256 KiB file fetched by tftp-hpa on the card side from Corvane's
#     server (the command line's timing) and from Debian's tftpd-hpa on the
#     PC side, at 5 % and at 20 % loss, RUNS times each (default 5).
#  2. corvane-cli upgrade of 20 simulated cards with a 1 MiB image at
#     --parallel 10 --verify, without loss and at 5 % loss, UPGRADES times
#     each (default 3).
# Goals (measured, not asserted): at 5 % Corvane at least ten times faster
# than tftpd-hpa; at 20 % every fetch done within 60 s; the 20 cards at 5 %
# within three times the time without loss. Every fetch is cut after CUT
# seconds (default 120: tftpd-hpa does not finish at 20 % loss).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build-test}  # scripts/test.sh's build
export CORVANE_BUILD_DIR=$build  # the test LAN starts the simulator of the same build
runs=${RUNS:-5}
upgrades=${UPGRADES:-3}
cut=${CUT:-120}
command -v nft >/dev/null || { echo "nft is missing (nftables)" >&2; exit 1; }
command -v tftp >/dev/null || { echo "tftp is missing (tftp-hpa)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
if ! command -v in.tftpd >/dev/null; then
  # Unpacked, not installed, so that no daemon starts.
  (cd "$work" && apt-get download tftpd-hpa >/dev/null 2>&1 && dpkg -x tftpd-hpa_*.deb pkg)
  tftpd=$work/pkg/usr/sbin/in.tftpd
else
  tftpd=$(command -v in.tftpd)
fi
mkdir -m 755 "$work/srv"
head -c 262144 /dev/urandom >"$work/srv/fw.bin"
chmod 644 "$work/srv/fw.bin"
for i in $(seq "$upgrades"); do
  "$build/cardsim/corvane-cardsim" --write-image "$work/img$i.bin" --product "QUIVA NMC" --version "2.$i" \
    --size 1048576 >/dev/null
done
cat >"$work/cards.json" <<'JSON'
{"generate": [{"first": "198.18.0.20", "count": 20, "version": "1.0", "afterFetch": {"version": "image"}}]}
JSON

# shellcheck disable=SC2016
"$top/tests/lan/lan.sh" --card-range 198.18.0.20 20 24 --sim "$work/cards.json" \
  --sim-log /dev/null -- bash -c '
  build=$1 work=$2 runs=$3 upgrades=$4 cut=$5 tftpd=$6
  set -u
  loss() {  # loss PERCENT: both input hooks drop that share of UDP; 0: none
    for ns in "" "$CORVANE_LAN_CARD_NS"; do
      ${ns:+ip netns exec "$ns"} nft delete table inet loss 2>/dev/null || true
      [ "$1" = 0 ] && continue
      ${ns:+ip netns exec "$ns"} nft -f - <<NFT
table inet loss {
  chain in { type filter hook input priority 0; policy accept; meta l4proto udp numgen random mod 100 < $1 drop; }
}
NFT
    done
  }
  "$build/tests/corvane_tftp_serve" --port 6969 --timing cli --file fw.bin="$work/srv/fw.bin" --allow 198.18.0.20 \
    >/dev/null &
  ours=$!
  "$tftpd" --foreground --listen --address 198.18.0.1:6970 --user nobody --secure "$work/srv" &
  theirs=$!
  sleep 0.5
  fetch() {  # fetch PORT LABEL: one line "LABEL SECONDS ok|failed"
    local start end state=ok
    rm -f "$work/got"
    start=$(date +%s%N)
    (cd "$work" && timeout "$cut" ip netns exec "$CORVANE_LAN_CARD_NS" tftp -m binary 198.18.0.1 "$1" \
      -c get fw.bin got >/dev/null 2>&1) || state=failed
    end=$(date +%s%N)
    cmp -s "$work/got" "$work/srv/fw.bin" || state=failed
    echo "$2 $(( (end - start) / 1000000 )) $state" >>"$work/fetches.txt"
  }
  for p in 5 20; do
    loss $p
    for i in $(seq "$runs"); do
      fetch 6969 "corvane-$p"
      fetch 6970 "tftpd-hpa-$p"
    done
  done
  loss 0
  kill $ours $theirs
  export CORVANE_BATCH_PASSWORD=lilacfox
  n=0
  for p in 0 5; do
    loss $p
    for i in $(seq "$upgrades"); do
      n=$((n + 1))
      img=$work/img$(( (n - 1) % upgrades + 1 )).bin
      start=$(date +%s%N)
      timeout "$cut" "$build/cli/corvane-cli" upgrade --firmware "$img" --allow-older --batch-account admin \
        --parallel 10 --verify 60 --json $(seq -f "198.18.0.%g" 20 39) >"$work/upgrade-$p-$i.json" 2>/dev/null
      status=$?
      echo "upgrade-$p $(( ($(date +%s%N) - start) / 1000000 )) $status" >>"$work/upgrades.txt"
    done
  done
  loss 0
' _ "$build" "$work" "$runs" "$upgrades" "$cut" "$tftpd"

python3 - "$work" "$runs" "$upgrades" <<'PY'
import glob, json, statistics, sys
work, runs, upgrades = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
fetches = {}
for line in open(f"{work}/fetches.txt"):
    label, ms, state = line.split()
    fetches.setdefault(label, []).append((int(ms) / 1000, state == "ok"))
def summary(label):
    v = fetches[label]
    t = [s for s, ok in v]
    bad = sum(not ok for s, ok in v)
    return statistics.median(t), min(t), max(t), bad
print(f"lossy links: 256 KiB fetched by tftp-hpa in the test LAN, {runs} runs each (median, range)")
for p in (5, 20):
    ours, theirs = summary(f"corvane-{p}"), summary(f"tftpd-hpa-{p}")
    line = f"  {p:2d} % loss each way: Corvane {ours[0]:.2f} s ({ours[1]:.2f}-{ours[2]:.2f}), "
    if theirs[3] == len(fetches[f"tftpd-hpa-{p}"]):
        line += f"tftpd-hpa none done within {theirs[2]:.0f} s (cut)"
    else:
        line += f"tftpd-hpa {theirs[0]:.2f} s ({theirs[1]:.2f}-{theirs[2]:.2f}), {theirs[0] / ours[0]:.1f}x"
    if ours[3] or theirs[3]:
        line += f"; failed or cut: Corvane {ours[3]}, tftpd-hpa {theirs[3]}"
    print(line)
    if p == 5:
        print(f"       goal: Corvane at least 10x faster than tftpd-hpa ({theirs[0] / ours[0]:.1f}x)")
    else:
        print(f"       goal: every Corvane fetch within 60 s (longest {ours[2]:.2f} s, {ours[3]} failed)")
took = {}
for line in open(f"{work}/upgrades.txt"):
    label, ms, status = line.split()
    took.setdefault(label, []).append(int(ms) / 1000)
verified = {}
resends = {}
for p in (0, 5):
    cards = [c for f in sorted(glob.glob(f"{work}/upgrade-{p}-*.json")) for c in json.load(open(f))]
    verified[p] = sum(c["result"] == "verified" for c in cards)
    resends[p] = sum(c.get("resends", 0) for c in cards)
base, lossy = statistics.median(took["upgrade-0"]), statistics.median(took["upgrade-5"])
print(f"upgrade, 1 MiB to 20 cards, --parallel 10 --verify, {upgrades} runs each (median):")
print(f"  no loss {base:.2f} s ({verified[0]} of {20 * upgrades} verified); "
      f"5 % loss each way {lossy:.2f} s ({verified[5]} of {20 * upgrades} verified, {resends[5]} commands told again)")
print(f"  goal: within 3x the time without loss ({lossy / base:.1f}x)")
PY
