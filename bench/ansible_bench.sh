#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Ansible collection over 3 simulated sites of 50 cards in the test LAN
# (root): three inventory groups on the one PC namespace, which stands in for
# the three jump hosts (ansible_connection: local). Runs the example
# playbooks of ansible/examples as they are: the audit of all 150 cards,
# then each site in turn (NTP servers set, firmware upgraded and verified, a
# canary card first), then the same again when nothing is left to change;
# and for comparison corvane-cli alone on a fourth group of 50 cards with
# --parallel 10. Wall times, Ansible's CPU time, and what the cards were
# sent. Each card answers 20 ms late and is silent for 500 ms after an
# upgrade, as while it restarts.
#
#   bench/ansible_bench.sh [FORKS]     (default 10)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$top/build-test}
build=$CORVANE_BUILD_DIR
forks=${1:-10}
[ "$(id -u)" = 0 ] || { echo "ansible_bench: the test LAN needs root" >&2; exit 1; }
command -v ansible-playbook >/dev/null || { echo "ansible_bench: ansible-core is missing" >&2; exit 1; }
[ -x /usr/bin/time ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -q time >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../scripts/ansible-env.sh
. "$top/scripts/ansible-env.sh" "$work/ansible"
export ANSIBLE_CALLBACK_PLUGINS=$top/tests/ansible/callback_plugins ANSIBLE_CALLBACKS_ENABLED=corvane_results

cat >"$work/cards.json" <<'EOF'
{"generate": [{"first": "198.18.0.10", "count": 200, "model": "QUIVA NMC", "version": "1.5",
               "faults": {"delayMs": 20}, "afterFetch": {"version": "image", "rebootMs": 500}}]}
EOF
"$build/cardsim/corvane-cardsim" --write-image "$work/nmc-1.7.bin" --product "QUIVA NMC" --version 1.7 >/dev/null
mkdir -p "$work/jump"
python3 - "$work" "$build" "$top" <<'PY'
import json, sys
work, build, top = sys.argv[1:4]
sites = {f"site{s + 1}": {"hosts": {f"s{s + 1}-card{i:02}": {"card_address": f"198.18.0.{10 + 50 * s + i}"}
                                    for i in range(50)}} for s in range(3)}
inventory = {"all": {"children": {"cards": {"children": sites, "vars": {
    "ansible_connection": "local", "ansible_python_interpreter": sys.executable,
    # Root already: the example's become would look for sudo.
    "ansible_become": False,
    "card_account": "admin", "card_password": "lilacfox",
    "ntp": {"timeMode": 0, "timeServer1": "ntp1.example.org", "timeServer2": "ntp2.example.org"},
    "image_dir": f"{work}/jump", "firmware": f"{work}/nmc-1.7.bin"}}}}}
json.dump(inventory, open(f"{work}/inventory.json", "w"))
for s in range(3):
    with open(f"{work}/site{s + 1}.yml", "w") as f:
        f.write(f"- import_playbook: {top}/ansible/examples/site.yml\n  vars: {{site: site{s + 1}}}\n")
with open(f"{work}/site4.csv", "w") as f:
    f.write("address,account\n" + "".join(f"198.18.0.{i},admin\n" for i in range(160, 210)))
PY

# shellcheck disable=SC2016
"$top/tests/lan/lan.sh" --card-range 198.18.0.10 200 24 --sim "$work/cards.json" --sim-log "$work/sim.log" -- bash -c '
  work=$1 build=$2 top=$3 forks=$4
  export PATH=$build/cli:$PATH  # the modules run the corvane-cli of this build
  sleep 1
  play() {  # play NAME PLAYBOOK: its wall and CPU time, its results, the log lines it made
    wc -l <"$work/sim.log" >"$work/$1.since"
    CORVANE_ANSIBLE_RESULTS=$work/$1.results /usr/bin/time -f "%e %U %S" -o "$work/$1.time" \
      ansible-playbook -i "$work/inventory.json" "$2" -f "$forks" >"$work/$1.out" 2>&1 || true
    wc -l <"$work/sim.log" >"$work/$1.until"
  }
  uptime >"$work/load.before"
  play audit "$top/ansible/examples/audit.yml"
  for s in 1 2 3; do play "change$s" "$work/site$s.yml"; done
  for s in 1 2 3; do play "again$s" "$work/site$s.yml"; done
  export CORVANE_BATCH_PASSWORD=lilacfox
  wc -l <"$work/sim.log" >"$work/cli.since"
  /usr/bin/time -f "%e %U %S" -o "$work/cliset.time" corvane-cli config set --devices "$work/site4.csv" \
    --parallel 10 timeMode=0 timeServer1=ntp1.example.org timeServer2=ntp2.example.org >/dev/null 2>&1 || true
  /usr/bin/time -f "%e %U %S" -o "$work/cliup.time" corvane-cli upgrade --devices "$work/site4.csv" \
    --firmware "$work/nmc-1.7.bin" --parallel 10 --verify 60 >"$work/cliup.out" 2>/dev/null || true
  uptime >"$work/load.after"
' _ "$work" "$build" "$top" "$forks"

python3 - "$work" "$forks" <<'PY'
import json, sys
work, forks = sys.argv[1], sys.argv[2]
log = [json.loads(line) for line in open(f"{work}/sim.log")]
READS = {"Discover", "Configure", "SNMPv3"}


def times(name):
    """Wall, user and system seconds; time(1) puts a line before them when the command failed."""
    lines = open(f"{work}/{name}.time").read().splitlines()
    if len(lines) > 1 and name not in ("cliset", "cliup"):
        print(f"  ({name}: {lines[0]}; the end of its output:)")
        print("".join("    " + l for l in open(f"{work}/{name}.out").readlines()[-12:]), end="")
    return map(float, lines[-1].split())


def run(name):
    wall, user, system = times(name)
    # Each task's time: from its start (once per serial batch) to the next
    # task's start, or to the last result.
    stats, spans, task, began, last = {}, {}, None, 0, 0
    for line in open(f"{work}/{name}.results"):
        e = json.loads(line)
        if "recap" in e:
            stats[e["recap"]] = e
            continue
        if "start" in e:
            if task:
                spans[task] = spans.get(task, 0) + e["t"] - began
            task, began = e["start"], e["t"]
        last = e["t"]
    if task:
        spans[task] = spans.get(task, 0) + last - began
    since, until = (int(open(f"{work}/{name}.{x}").read()) for x in ("since", "until"))
    kinds = {}
    for e in log[since:until]:
        if e.get("event") == "request" and e["command"] not in READS:
            kinds.setdefault(e["command"], set()).add(e["to"])
    return wall, user + system, stats, {k: len(v) for k, v in sorted(kinds.items())}, spans


def line(what, name):
    wall, cpu, stats, sent, spans = run(name)
    failed = sum(s["failures"] + s["unreachable"] for s in stats.values())
    changed = sum(s["changed"] > 0 for s in stats.values())
    print(f"{what}: {wall:.1f} s wall, {cpu:.1f} s CPU, {len(stats)} cards, {changed} changed, {failed} failed; "
          f"cards written: {sent or 'none'}")
    return wall, spans


print(f"3 sites of 50 simulated cards, forks {forks}, each card answering 20 ms late")
print("load before:", open(f"{work}/load.before").read().strip())
line("audit of all 150 cards (card_facts, card_config in check mode)", "audit")
for name, what in (("change", "NTP servers and firmware, canary first"), ("again", "again, nothing to change")):
    total = 0
    for s in (1, 2, 3):
        wall, spans = line(f"site {s}: {what}", f"{name}{s}")
        total += wall
        print("  by task: " + ", ".join(f"{t} {d:.1f} s" for t, d in spans.items()))
    print(f"  the three sites one after another: {total:.1f} s")
for name, what in (("cliset", "config set"), ("cliup", "upgrade --verify 60")):
    wall, user, system = times(name)
    print(f"corvane-cli {what} --devices of 50 cards, --parallel 10: {wall:.1f} s wall, {user + system:.1f} s CPU")
print("load after:", open(f"{work}/load.after").read().strip())
PY
