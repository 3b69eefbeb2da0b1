#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs ansible_cards.yml over the cards of cards_ansible.json (inside the PC
namespace) and checks each run's results against what the simulator's log
says the cards were sent: a first run writes and upgrades, a second writes
nothing, a check-mode run writes nothing, and the cards that refuse, stay
silent, keep their values or come back from an upgrade with their old
version fail the task with corvane-cli's words."""
import json
import os
import subprocess
import sys
import time

import lanrun

cli, out, here = sys.argv[1:4]
PASSWORD, AUTH = "lilacfox", "authsecret9"
READS = {"Discover", "Configure", "SNMPv3"}
run = lanrun.Run(out)
check = lambda cond, message: cond or run.fail.append(message)  # noqa: E731

# The cli the modules run records its arguments, then runs corvane-cli.
wrapper = f"{out}/corvane-cli"
with open(wrapper, "w") as f:
    f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >>"{out}/argv.log"\nexec "{cli}" "$@"\n')
os.chmod(wrapper, 0o755)
hosts = lambda cards: {f"c{c}": {"card_address": f"198.18.0.{c}"} for c in cards}  # noqa: E731
inventory = {"all": {
    "vars": {"ansible_connection": "local", "ansible_python_interpreter": sys.executable,
             "corvane_cli": wrapper, "card_password": PASSWORD, "snmp_auth_password": AUTH},
    "children": {"good": {"hosts": hosts([10, 11])}, "bad": {"hosts": hosts([12, 13, 14, 15])}}}}
with open(f"{out}/inventory.json", "w") as f:
    json.dump(inventory, f)


def fw(version):
    path = f"{out}/fw-{version}.bin"
    subprocess.run([f"{os.path.dirname(cli)}/../cardsim/corvane-cardsim", "--write-image", path,
                    "--product", "QUIVA NMC", "--version", version, "--size", "20000"], check=True,
                   capture_output=True)
    return path


FIRST = {"wanted_config": {"timeServer1": "ntp.corp", "timeZone": 9, "telnetEnabled": False},
         "wanted_context": "ctxA", "wanted_user": "ops", "firmware": fw("1.7")}
OTHER = {"wanted_config": {"timeZone": 5}, "wanted_context": "ctxB", "wanted_user": "ops2", "firmware": fw("1.8")}


def playbook(name, extra, *args):
    """One ansible-playbook run: its results by task name and host, its
    recap, its whole output, and the log lines the cards wrote meanwhile."""
    with open(f"{out}/{name}.vars.json", "w") as f:
        json.dump(extra, f)
    since = len(run.log())
    results_file = f"{out}/{name}.results"
    r = subprocess.run(["ansible-playbook", "-i", f"{out}/inventory.json", f"{here}/ansible_cards.yml",
                        "-e", f"@{out}/{name}.vars.json", *args], capture_output=True, text=True, timeout=240,
                       env=dict(os.environ, CORVANE_ANSIBLE_RESULTS=results_file), stdin=subprocess.DEVNULL)
    with open(f"{out}/{name}.out", "w") as f:
        f.write(r.stdout + r.stderr)
    print(f"ran {name}: exit {r.returncode}")
    results, stats = {}, {}
    if os.path.exists(results_file):
        for line in open(results_file):
            e = json.loads(line)
            if "recap" in e:
                stats[e.pop("recap")] = e
            elif "task" in e:
                results.setdefault(e["task"], {})[e["host"]] = dict(e["result"], status=e["status"])
    check(stats, f"{name}: no recap: {r.stdout[-3000:]} {r.stderr[-3000:]}")
    return results, stats, run.log()[since:]


def writes(log):
    """Which card was sent which request that changes it, SNMPv3 ones by
    their form (corvane-cli may send one more than once)."""
    sent = {(e["to"], e["command"]) for e in log if e.get("event") == "request" and e["command"] not in READS}
    sent |= {(e["card"], "SetSNMPv3 " + e["form"]) for e in log if e.get("event") == "setUsm"}
    return sorted(sent)


time.sleep(1)  # the simulator up, its log started

# First run, with --diff: written, read back, upgraded where behind.
results, stats, log = playbook("first", FIRST, "--limit", "good", "--diff")
changed = {h: s["changed"] for h, s in stats.items()}
check(changed == {"c10": 4, "c11": 3} and all(s["failures"] == 0 for s in stats.values()), f"first run: {stats}")
wrote = writes(log)
for card in ("198.18.0.10", "198.18.0.11"):
    check({(card, w) for w in ("SetConfigure", "SetSNMPv3 context", "SetSNMPv3 user")} <= set(wrote),
          f"first run wrote {wrote}")
check([w for w in wrote if w[1] == "Upgrade"] == [("198.18.0.10", "Upgrade")],
      f"first run: the card at V1.7.0 was sent an Upgrade, or the one at 1.5 none: {wrote}")
facts = results.get("What the card is and holds", {}).get("c10", {}).get("ansible_facts", {}).get("corvane_card", {})
check(facts.get("model") == "QUIVA NMC" and facts.get("version") == "1.5" and facts.get("config", {}).get("timeZone") == 13
      and facts.get("snmpv3", {}).get("context_name") == "public", f"facts: {facts}")
config = results.get("Configuration", {}).get("c10", {})
check(config.get("diff") == {"before": {"timeServer1": "pool.ntp.org", "timeZone": 13, "telnetEnabled": 0},
                             "after": {"timeServer1": "ntp.corp", "timeZone": 9, "telnetEnabled": 0}}
      and config.get("after", {}).get("timeZone") == 9 and os.path.isfile(config.get("backup_path") or ""),
      f"config result: {config}")
firmware = results.get("Firmware", {})
check(firmware.get("c10", {}).get("version_before") == "1.5" and firmware["c10"].get("version_after") == "1.7"
      and firmware.get("c11", {}).get("result") == "skipped: already at version V1.7.0"
      and not firmware["c11"].get("changed"),
      f"firmware: {firmware}")

# Again: nothing changes, nothing is written.
results, stats, log = playbook("again", FIRST, "--limit", "good")
check(all(s["changed"] == 0 and s["failures"] == 0 for s in stats.values()) and len(stats) == 2, f"again: {stats}")
check(writes(log) == [], f"the second run wrote {writes(log)}")

# Check mode with other values (and a newer image): every change is
# reported, nothing is sent but reads.
results, stats, log = playbook("check", OTHER, "--limit", "good", "--check")
check(all(s["changed"] == 4 and s["failures"] == 0 for s in stats.values()), f"check mode: {stats}")
check(writes(log) == [], f"check mode wrote {writes(log)}")
config = results.get("Configuration", {}).get("c11", {})
check(config.get("after", {}).get("timeZone") == 5 and config.get("before", {}).get("timeZone") == 9,
      f"check mode config: {config}")
check(results.get("Firmware", {}).get("c10", {}).get("version_after") == "1.8", f"check mode firmware: {results}")

# The cards that refuse the password, stay silent, keep their values, or
# come back from an upgrade with their old version.
results, stats, log = playbook("bad", dict(FIRST, verify=4), "--limit", "bad", "--tags", "config,firmware")
words = {("c12", "Configuration"): "198.18.0.12 refused (Error 2: account or password)",
         ("c13", "Configuration"): "198.18.0.13 no response",
         ("c14", "Configuration"): "198.18.0.14 written, read back differs: timeServer1=pool.ntp.org (wanted ntp.corp)",
         ("c15", "Firmware"): "198.18.0.15 back but version unchanged"}
for (host, task), said in words.items():
    got = results.get(task, {}).get(host, {})
    check(got.get("status") == "failed" and said in got.get("msg", ""),
          f"{host}, {task}: wanted a failure saying {said!r}: {got}")
check(writes(log) == [("198.18.0.14", "SetConfigure"), ("198.18.0.15", "SetConfigure"), ("198.18.0.15", "Upgrade")],
      f"bad cards: wrote {writes(log)}")

# No password on a command line or in Ansible's output.
argv = run.read("argv.log")
check("config set" in argv and "snmpv3 set-user" in argv and "upgrade" in argv, f"the wrapper saw: {argv}")
for name in ("argv.log", "first.out", "again.out", "check.out", "bad.out"):
    text = run.read(name)
    check(PASSWORD not in text and AUTH not in text, f"a password is in {name}")

run.end("ansible: passed")
