#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""ansible-inventory with corvane.cards.cards over the two sites of the
test LAN: what it lists, and what it asked corvane-cli (a wrapper records
each run)."""
import json
import os
import subprocess
import sys
import time

cli, out = sys.argv[1:3]
failures = []
check = lambda cond, message: cond or failures.append(message)  # noqa: E731

wrapper = f"{out}/corvane-cli"
with open(wrapper, "w") as f:
    f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >>"{out}/argv.log"\nexec "{cli}" "$@"\n')
os.chmod(wrapper, 0o755)


def inventory(name, text):
    path = f"{out}/{name}.corvane.yml"
    with open(path, "w") as f:
        f.write(text)
    # The bare file runs the corvane-cli on the PATH.
    env = dict(os.environ, PATH=os.path.dirname(cli) + ":" + os.environ["PATH"])
    r = subprocess.run(["ansible-inventory", "-i", path, "--list"], capture_output=True, text=True, timeout=120,
                       stdin=subprocess.DEVNULL, env=env)
    check(r.returncode == 0, f"{name}: exit {r.returncode}: {r.stderr}")
    return json.loads(r.stdout or "{}"), r.stderr


def runs():
    return open(f"{out}/argv.log").read().splitlines() if os.path.exists(f"{out}/argv.log") else []


time.sleep(1)
with open(f"{out}/lyon.csv", "w") as f:
    f.write("address,account\n198.18.1.10,admin\n198.18.1.11,admin\n198.18.1.19,admin\n")
SITES = f"""plugin: corvane.cards.cards
cli: {wrapper}
sites:
  - name: paris
    local: 198.18.0.1
  - name: lyon
    devices_file: {out}/lyon.csv
    vars: {{card_account: ops}}
cache: true
cache_plugin: ansible.builtin.jsonfile
cache_connection: {out}/cache
keyed_groups:
  - key: card_model | lower
    prefix: kind
"""
listed, err = inventory("sites", SITES)
hostvars = listed.get("_meta", {}).get("hostvars", {})
check(set(hostvars) == {"paris-ups-1", "paris-ups-2", "198.18.0.12", "lyon-ups-1", "lyon-pdu-1"},
      f"hosts: {sorted(hostvars)}")
check(hostvars.get("paris-ups-1", {}).get("card_address") == "198.18.0.10"
      and hostvars["paris-ups-1"].get("card_version") == "2.0.24"
      and hostvars["paris-ups-1"].get("card_model") == "QUIVA UPS 3000"
      and hostvars["paris-ups-1"].get("card_mac", "").startswith("00:19:C6")
      and hostvars["paris-ups-1"].get("card_site") == "paris"
      and hostvars["paris-ups-1"].get("ansible_connection") == "local", f"paris-ups-1: {hostvars.get('paris-ups-1')}")
check(hostvars.get("lyon-pdu-1", {}).get("card_account") == "ops", f"lyon-pdu-1: {hostvars.get('lyon-pdu-1')}")
groups = {g: set(v.get("hosts", [])) for g, v in listed.items() if g != "_meta"}
wanted = {"paris": {"paris-ups-1", "paris-ups-2", "198.18.0.12"}, "lyon": {"lyon-ups-1", "lyon-pdu-1"},
          "model_QUIVA_UPS_3000": {"paris-ups-1", "paris-ups-2", "lyon-ups-1"},
          "model_QUIVA_PDU": {"198.18.0.12", "lyon-pdu-1"}, "version_2_0_24": {"paris-ups-1", "paris-ups-2"},
          "version_1_7": {"198.18.0.12", "lyon-pdu-1"}, "version_2_1_0": {"lyon-ups-1"},
          "kind_quiva_pdu": {"198.18.0.12", "lyon-pdu-1"}}
for g, hosts in wanted.items():
    check(groups.get(g) == hosts, f"group {g}: {groups.get(g)}, wanted {hosts}")
check("no answer from 198.18.1.19" in err, f"the silent card of the device file is not named: {err}")
asked = runs()
check(len(asked) == 2 and "discover --local 198.18.0.1 --json" in asked[0] and "identify --devices" in asked[1],
      f"corvane-cli was run as {asked}")

# Again: from the cache, no card asked.
again, err = inventory("sites", SITES)
check(again.get("_meta", {}).get("hostvars") == hostvars, "the cached inventory differs")
check(len(runs()) == 2, f"the second run asked again: {runs()[2:]}")

# Nothing but the plugin's name: every local network of this host, the site "local".
bare, err = inventory("bare", "plugin: corvane.cards.cards\n")
check(set(bare.get("local", {}).get("hosts", [])) == {"paris-ups-1", "paris-ups-2", "198.18.0.12", "lyon-ups-1",
                                                      "lyon-pdu-1"}, f"the bare file: {bare}")

for f in failures:
    print("FAIL:", f)
print(f"inventory: {'failed' if failures else 'passed'}")
sys.exit(1 if failures else 0)
