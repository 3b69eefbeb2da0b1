#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The test LAN: a PC namespace and a card namespace joined by a veth pair,
# addresses from the benchmarking range 198.18.0.0/15. Starts the card
# simulator on the card side, runs a command on the PC side, and always
# removes the namespaces again. On demand a second link: another veth pair
# from the PC to a second card namespace with its own simulator, so that the
# PC has two local networks on two interfaces.
#
#   lan.sh [options] -- COMMAND [ARGS...]
#     --pc ADDR/PREFIX         the PC's address (default 198.18.0.1/24)
#     --pc-gateway ADDR        the PC's default route goes through ADDR, a
#                              gateway on its network that nobody answers
#                              (default: straight out of the link), so that
#                              only broadcasts reach cards of other networks
#     --card ADDR/PREFIX       a card address on the card side (repeatable)
#     --card-range FIRST COUNT PREFIX
#                              COUNT consecutive card addresses from FIRST
#     --sim CONFIG             run corvane-cardsim with this description
#     --sim-log FILE           where the simulator writes its JSON Lines log
#     --sim-args "ARGS"        more simulator arguments
#     --link2 ADDR/PREFIX      the PC's address on a second link
#     --card2, --card2-range, --sim2, --sim2-log
#                              as above, for the second link's card side
#
# The command sees CORVANE_LAN_PC_NS and CORVANE_LAN_CARD_NS (and
# CORVANE_LAN_CARD2_NS). Exit status is the command's; 77 (skipped) without root.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
pc_addr=198.18.0.1/24
pc_gateway=""
cards=()
ranges=()
sim_config=""
sim_log=/dev/null
sim_args=""
pc2_addr=""
cards2=()
ranges2=()
sim2_config=""
sim2_log=/dev/null

while [ $# -gt 0 ]; do
  case "$1" in
    --pc) pc_addr=$2; shift 2 ;;
    --pc-gateway) pc_gateway=$2; shift 2 ;;
    --card) cards+=("$2"); shift 2 ;;
    --card-range) ranges+=("$2 $3 $4"); shift 4 ;;
    --sim) sim_config=$2; shift 2 ;;
    --sim-log) sim_log=$2; shift 2 ;;
    --sim-args) sim_args=$2; shift 2 ;;
    --link2) pc2_addr=$2; shift 2 ;;
    --card2) cards2+=("$2"); shift 2 ;;
    --card2-range) ranges2+=("$2 $3 $4"); shift 4 ;;
    --sim2) sim2_config=$2; shift 2 ;;
    --sim2-log) sim2_log=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "lan.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "lan.sh: no command given" >&2; exit 2; }
if [ -z "$pc2_addr" ] && [ -n "${cards2[*]-}${ranges2[*]-}$sim2_config" ]; then
  echo "lan.sh: --card2, --card2-range and --sim2 need --link2" >&2
  exit 2
fi

if [ "$(id -u)" != 0 ]; then
  echo "SKIP: the test LAN needs root for network namespaces"
  exit 77
fi
command -v ip >/dev/null || { echo "SKIP: iproute2 is missing"; exit 77; }

tag=$$$RANDOM
pc_ns=corvane-pc-$tag
card_ns=corvane-card-$tag
card2_ns=corvane-card2-$tag
pc_if=cvp$tag
card_if=cvc$tag
pc2_if=cvq$tag
card2_if=cvd$tag
pc_if=${pc_if:0:15}
card_if=${card_if:0:15}
pc2_if=${pc2_if:0:15}
card2_if=${card2_if:0:15}
sim_pid=""
sim2_pid=""

cleanup() {
  set +e
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [ -n "$sim2_pid" ] && kill "$sim2_pid" 2>/dev/null && wait "$sim2_pid" 2>/dev/null
  ip netns del "$pc_ns" 2>/dev/null
  ip netns del "$card_ns" 2>/dev/null
  [ -n "$pc2_addr" ] && ip netns del "$card2_ns" 2>/dev/null
  # A pair that failed before it moved is still here (the names are this run's).
  ip link del "$pc_if" 2>/dev/null
  [ -n "$pc2_addr" ] && ip link del "$pc2_if" 2>/dev/null
  return 0
}
trap cleanup EXIT INT TERM

# link CARD_NS PC_IF CARD_IF PC_ADDR CARDS_FILE: a veth pair from the PC
# namespace to CARD_NS, the PC's address on one end, the card addresses
# (one "ADDR/PREFIX" per line of CARDS_FILE) on the other.
link() {
  local ns=$1 pcif=$2 cardif=$3 addr=$4 list=$5
  ip netns add "$ns"
  ip link add "$pcif" type veth peer name "$cardif"
  ip link set "$pcif" netns "$pc_ns"
  ip link set "$cardif" netns "$ns"
  ip -n "$ns" link set lo up
  ip -n "$pc_ns" addr add "$addr" dev "$pcif"
  ip -n "$pc_ns" link set "$pcif" up
  local batch
  batch=$(mktemp)
  sed "s/^/addr add /; s/\$/ dev $cardif/" "$list" >"$batch"
  ip -n "$ns" -batch "$batch"
  rm -f "$batch"
  ip -n "$ns" link set "$cardif" up
  ip -n "$ns" route add default dev "$cardif" 2>/dev/null || true
}

# card_list RANGES... -- CARDS...: every card address, one per line.
card_list() {
  local r
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    read -r first count prefix <<<"$1"
    python3 - "$first" "$count" "$prefix" <<'PY'
import ipaddress, sys
first, count, prefix = ipaddress.IPv4Address(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
for i in range(count):
    print(f"{first + i}/{prefix}")
PY
    shift
  done
  shift
  for r in "$@"; do echo "$r"; done
}

started=""
start_sim() {  # start_sim NS CONFIG LOG ARGS: the simulator's pid in $started
  # shellcheck disable=SC2086
  ip netns exec "$1" "$build/cardsim/corvane-cardsim" --config "$2" --log "$3" $4 2>/dev/null &
  started=$!
}

ip netns add "$pc_ns"
ip -n "$pc_ns" link set lo up
list=$(mktemp)
card_list "${ranges[@]+"${ranges[@]}"}" -- "${cards[@]+"${cards[@]}"}" >"$list"
link "$card_ns" "$pc_if" "$card_if" "$pc_addr" "$list"
# Everything the PC sends, 255.255.255.255 included, leaves by the first veth.
if [ -n "$pc_gateway" ]; then
  ip -n "$pc_ns" route add default via "$pc_gateway" dev "$pc_if"
else
  ip -n "$pc_ns" route add default dev "$pc_if"
fi
if [ -n "$pc2_addr" ]; then
  card_list "${ranges2[@]+"${ranges2[@]}"}" -- "${cards2[@]+"${cards2[@]}"}" >"$list"
  link "$card2_ns" "$pc2_if" "$card2_if" "$pc2_addr" "$list"
fi
rm -f "$list"

if [ -n "$sim_config" ]; then
  start_sim "$card_ns" "$sim_config" "$sim_log" "$sim_args"
  sim_pid=$started
fi
if [ -n "$sim2_config" ]; then
  start_sim "$card2_ns" "$sim2_config" "$sim2_log" ""
  sim2_pid=$started
fi
if [ -n "$sim_pid$sim2_pid" ]; then
  sleep 0.5
  for pid in $sim_pid $sim2_pid; do
    kill -0 "$pid" 2>/dev/null || { echo "lan.sh: the card simulator did not start" >&2; exit 1; }
  done
fi

export CORVANE_LAN_PC_NS=$pc_ns CORVANE_LAN_CARD_NS=$card_ns
[ -n "$pc2_addr" ] && export CORVANE_LAN_CARD2_NS=$card2_ns
set +e
ip netns exec "$pc_ns" "$@"
status=$?
exit $status
