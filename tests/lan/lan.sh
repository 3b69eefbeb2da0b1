#!/usr/bin/env bash
# The test LAN: a PC namespace and a card namespace joined by a veth pair,
# addresses from the benchmarking range 198.18.0.0/15. Starts the card
# simulator on the card side, runs a command on the PC side, and always
# removes both namespaces again.
#
#   lan.sh [options] -- COMMAND [ARGS...]
#     --pc ADDR/PREFIX         the PC's address (default 198.18.0.1/24)
#     --card ADDR/PREFIX       a card address on the card side (repeatable)
#     --card-range FIRST COUNT PREFIX
#                              COUNT consecutive card addresses from FIRST
#     --sim CONFIG             run corvane-cardsim with this description
#     --sim-log FILE           where the simulator writes its JSON Lines log
#     --sim-args "ARGS"        more simulator arguments
#
# The command sees CORVANE_LAN_PC_NS and CORVANE_LAN_CARD_NS. Exit status is
# the command's; 77 (skipped) without root.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
pc_addr=198.18.0.1/24
cards=()
ranges=()
sim_config=""
sim_log=/dev/null
sim_args=""

while [ $# -gt 0 ]; do
  case "$1" in
    --pc) pc_addr=$2; shift 2 ;;
    --card) cards+=("$2"); shift 2 ;;
    --card-range) ranges+=("$2 $3 $4"); shift 4 ;;
    --sim) sim_config=$2; shift 2 ;;
    --sim-log) sim_log=$2; shift 2 ;;
    --sim-args) sim_args=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "lan.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "lan.sh: no command given" >&2; exit 2; }

if [ "$(id -u)" != 0 ]; then
  echo "SKIP: the test LAN needs root for network namespaces"
  exit 77
fi
command -v ip >/dev/null || { echo "SKIP: iproute2 is missing"; exit 77; }

tag=$$$RANDOM
pc_ns=corvane-pc-$tag
card_ns=corvane-card-$tag
pc_if=cvp$tag
card_if=cvc$tag
pc_if=${pc_if:0:15}
card_if=${card_if:0:15}
sim_pid=""

cleanup() {
  set +e
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  ip netns del "$pc_ns" 2>/dev/null
  ip netns del "$card_ns" 2>/dev/null
}
trap cleanup EXIT INT TERM

ip netns add "$pc_ns"
ip netns add "$card_ns"
ip link add "$pc_if" type veth peer name "$card_if"
ip link set "$pc_if" netns "$pc_ns"
ip link set "$card_if" netns "$card_ns"
ip -n "$pc_ns" link set lo up
ip -n "$card_ns" link set lo up
ip -n "$pc_ns" addr add "$pc_addr" dev "$pc_if"
ip -n "$pc_ns" link set "$pc_if" up
# Everything the PC sends, 255.255.255.255 included, leaves by the veth.
ip -n "$pc_ns" route add default dev "$pc_if"

batch=$(mktemp)
for c in "${cards[@]+"${cards[@]}"}"; do echo "addr add $c dev $card_if" >>"$batch"; done
for r in "${ranges[@]+"${ranges[@]}"}"; do
  read -r first count prefix <<<"$r"
  python3 - "$first" "$count" "$prefix" "$card_if" >>"$batch" <<'PY'
import ipaddress, sys
first, count, prefix, dev = ipaddress.IPv4Address(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
for i in range(count):
    print(f"addr add {first + i}/{prefix} dev {dev}")
PY
done
ip -n "$card_ns" -batch "$batch"
rm -f "$batch"
ip -n "$card_ns" link set "$card_if" up
ip -n "$card_ns" route add default dev "$card_if" 2>/dev/null || true

if [ -n "$sim_config" ]; then
  # shellcheck disable=SC2086
  ip netns exec "$card_ns" "$build/cardsim/corvane-cardsim" --config "$sim_config" --log "$sim_log" $sim_args \
    2>/dev/null &
  sim_pid=$!
  sleep 0.5
  kill -0 "$sim_pid" 2>/dev/null || { echo "lan.sh: the card simulator did not start" >&2; exit 1; }
fi

export CORVANE_LAN_PC_NS=$pc_ns CORVANE_LAN_CARD_NS=$card_ns
set +e
ip netns exec "$pc_ns" "$@"
status=$?
exit $status
