#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Ansible collection over 3 simulated sites of 50 cards in the test LAN
# (root), the example playbooks of ansible/examples as they are, in both
# styles: per-card tasks (each card an inventory host, 150 hosts) and site
# tasks (each site one host, its cards in one task). The PC namespace stands
# in for the three jump hosts (ansible_connection: local). Measured: the
# audit of all 150 cards; each site's rollout (NTP servers set, firmware
# upgraded and verified, a canary card first), then again with nothing to
# change; and corvane-cli alone (the audit of the 150 cards with --devices,
# and config set and upgrade --verify on a fourth group of 50). Wall times,
# CPU time of the whole process tree, and what the cards were sent. Each card
# answers 20 ms late and is silent for 500 ms after an upgrade, as while it
# restarts.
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

cat >"$work/cards.json" <<'JSON'
{"generate": [{"first": "198.18.0.10", "count": 200, "model": "QUIVA NMC", "version": "1.5",
               "faults": {"delayMs": 20}, "afterFetch": {"version": "image", "rebootMs": 500}}]}
JSON
"$build/cardsim/corvane-cardsim" --write-image "$work/nmc-1.7.bin" --product "QUIVA NMC" --version 1.7 >/dev/null
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
address = lambda s, i: f"198.18.0.{10 + 50 * s + i}"  # noqa: E731
cards = {f"site{s + 1}": {"hosts": {f"s{s + 1}-card{i:02}": {"card_address": address(s, i)} for i in range(50)}}
         for s in range(3)}
sites = {f"jump{s + 1}": {"site_devices": f"{work}/site{s + 1}.csv"} for s in range(3)}
for s in range(4):
    with open(f"{work}/site{s + 1}.csv", "w") as f:
        f.write("address,account\n" + "".join(f"{address(s, i)},admin\n" for i in range(50)))
with open(f"{work}/all.csv", "w") as f:
    f.write("address,account\n" + "".join(f"{address(s, i)},admin\n" for s in range(3) for i in range(50)))
inventory = {"all": {
    "vars": {"ansible_connection": "local", "ansible_python_interpreter": "/usr/bin/python3",
             # Root already: the examples' become would look for sudo.
             "ansible_become": False,
             "card_account": "admin", "card_password": "lilacfox",
             "ntp": {"timeMode": 0, "timeServer1": "ntp1.example.org", "timeServer2": "ntp2.example.org"},
             "firmware": f"{work}/nmc-1.7.bin", "backup_dir": f"{work}/backups"},
    # Two copies of the same three sites, as two operators would see them.
    "children": {"cards": {"children": cards}, "sites": {"hosts": sites}}}}
json.dump(inventory, open(f"{work}/inventory.json", "w"))
PY
ex=$top/ansible/examples
for s in 1 2 3; do
  printf -- '- name: Site %s\n  ansible.builtin.import_playbook: %s/rollout_cards.yml\n  vars: {site: site%s}\n' \
    "$s" "$ex" "$s" >"$work/cards_site$s.yml"
done

# shellcheck disable=SC2016
"$top/tests/lan/lan.sh" --card-range 198.18.0.10 200 24 --sim "$work/cards.json" --sim-log "$work/sim.log" -- bash -c '
  work=$1 build=$2 ex=$3 forks=$4
  export PATH=$build/cli:$PATH  # the modules run the corvane-cli of this build
  sleep 1
  timed() {  # timed NAME COMMAND...: its wall and CPU time, the log lines it made
    wc -l <"$work/sim.log" >"$work/$1.since"
    CORVANE_ANSIBLE_RESULTS=$work/$1.results /usr/bin/time -f "%e %U %S" -o "$work/$1.time" "${@:2}" \
      >"$work/$1.out" 2>&1 || true
    wc -l <"$work/sim.log" >"$work/$1.until"
  }
  play() { timed "$1" ansible-playbook -i "$work/inventory.json" -f "$forks" "${@:2}"; }
  uptime >"$work/load.before"
  export CORVANE_BATCH_PASSWORD=lilacfox
  timed cli_audit corvane-cli config check --devices "$work/all.csv" --parallel 10 --json \
    timeMode=0 timeServer1=ntp1.example.org timeServer2=ntp2.example.org
  play card_audit "$ex/audit.yml" --limit cards
  play site_audit "$ex/audit.yml" --limit sites
  for s in 1 2; do play "card_change$s" "$work/cards_site$s.yml"; done
  play site_change "$ex/rollout_sites.yml" --limit jump3
  for s in 1 2; do play "card_again$s" "$work/cards_site$s.yml"; done
  play site_again "$ex/rollout_sites.yml" --limit jump3
  play site_again_all "$ex/rollout_sites.yml"
  timed cli_set corvane-cli config set --devices "$work/site4.csv" --parallel 10 --json \
    timeMode=0 timeServer1=ntp1.example.org timeServer2=ntp2.example.org
  timed cli_upgrade corvane-cli upgrade --devices "$work/site4.csv" --firmware "$work/nmc-1.7.bin" \
    --parallel 10 --verify 60 --json
  uptime >"$work/load.after"
' _ "$work" "$build" "$ex" "$forks"

python3 - "$work" "$forks" <<'PY'
import json, os, sys
work, forks = sys.argv[1], sys.argv[2]
log = [json.loads(line) for line in open(f"{work}/sim.log")]
READS = {"Discover", "Configure", "SNMPv3"}


def run(name):
    lines = open(f"{work}/{name}.time").read().splitlines()
    if len(lines) > 1:  # time(1) puts a line before its figures when the command failed
        print(f"  ({name}: {lines[0]}; the end of its output:)")
        print("".join("    " + l for l in open(f"{work}/{name}.out").readlines()[-12:]), end="")
    wall, user, system = map(float, lines[-1].split())
    stats, spans, task, began, last = {}, {}, None, 0, 0
    if os.path.exists(f"{work}/{name}.results"):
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


def line(what, name, tasks=True):
    wall, cpu, stats, sent, spans = run(name)
    failed = sum(s["failures"] + s["unreachable"] for s in stats.values())
    hosts = f", {len(stats)} hosts, {failed} failed" if stats else ""
    print(f"{what}: {wall:.1f} s wall, {cpu:.1f} s CPU{hosts}; cards written: {sent or 'none'}")
    if tasks and spans:
        print("    by task: " + ", ".join(f"{t} {d:.1f} s" for t, d in spans.items()))
    return wall, cpu


print(f"3 sites of 50 simulated cards, forks {forks}, each card answering 20 ms late")
print("load before:", open(f"{work}/load.before").read().strip())
print("audit of the 150 cards (NTP settings compared, nothing written):")
cli = line("  corvane-cli config check --devices (150 cards, --parallel 10)", "cli_audit", False)
card = line("  per-card tasks (card_facts, card_config in check mode; 150 hosts)", "card_audit")
site = line("  site tasks (site_check; 3 hosts)", "site_audit")
print(f"  site tasks against corvane-cli: +{site[0] - cli[0]:.1f} s; per-card against site tasks: "
      f"{card[0] / site[0]:.0f} times the wall time, {card[1] / max(site[1], 0.01):.0f} times the CPU")
print("one site's rollout (NTP servers, firmware verified, a canary card first):")
for s in (1, 2):
    line(f"  per-card tasks, site {s} (rollout_cards.yml, 50 hosts)", f"card_change{s}")
line("  site tasks, site 3 (rollout_sites.yml, 1 host)", "site_change")
print("again, nothing to change:")
for s in (1, 2):
    line(f"  per-card tasks, site {s}", f"card_again{s}")
line("  site tasks, site 3", "site_again")
line("  site tasks, the three sites one after another", "site_again_all")
print("corvane-cli alone on 50 other cards, --parallel 10:")
line("  config set --devices", "cli_set", False)
line("  upgrade --devices --verify 60", "cli_upgrade", False)
print("load after:", open(f"{work}/load.after").read().strip())
PY
