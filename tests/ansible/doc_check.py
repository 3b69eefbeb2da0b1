#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""corvane.cards as ansible-doc and Ansible see it, without a card: exactly
the modules playbooks are promised, each rendered with its options,
examples and return values; each module takes the options its
documentation names, no more and no fewer; the examples parse."""
import json
import re
import subprocess
import sys

collection = sys.argv[1]
CARD = {"card_facts", "card_config", "card_firmware", "card_snmpv3_user", "card_snmpv3_context", "card_restore",
        "card_reset", "card_upload"}
SITE = {"site_config", "site_check", "site_firmware", "site_snmpv3_user", "site_snmpv3_context"}
PLAN = {"site_provision"}  # a site's cards from a plan, not from devices
MODULES = CARD | SITE | PLAN
COMMON = {"device", "account", "password", "cli"}
SITE_COMMON = {"devices", "devices_file", "account", "password", "cli", "parallel", "first", "max_failures", "report"}
PLAN_COMMON = SITE_COMMON - {"devices", "devices_file"} | {"plan", "cards"}
failures = []


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)


listed = json.loads(run("ansible-doc", "-l", "corvane.cards", "--json").stdout)
if set(listed) != {f"corvane.cards.{m}" for m in MODULES}:
    failures.append(f"ansible-doc -l lists {sorted(listed)}")

ONE_OF = {"card_firmware": {"firmware": "/x"}, "site_firmware": {"firmware": "/x"}, "card_restore": {"backup_file": "/x"},
          "card_upload": {"file": "/x"}, "card_snmpv3_user": {"name": "x", "level": "noauth"},
          "site_provision": {"plan": "/x"}}
DUMMY = {"str": "x", "int": 1, "dict": {}, "path": "/nonexistent", "list": [], "bool": False}
for m in sorted(MODULES):
    name = f"corvane.cards.{m}"
    r = run("ansible-doc", name)
    if r.returncode != 0 or r.stderr.strip():
        failures.append(f"ansible-doc {name}: exit {r.returncode}: {r.stderr.strip()}")
    for section in ("OPTIONS", "ATTRIBUTES", "NOTES", "REQUIREMENTS", "EXAMPLES:", "RETURN VALUES:"):
        if section not in r.stdout:
            failures.append(f"ansible-doc {name} has no {section}")
    doc = json.loads(run("ansible-doc", "--json", name).stdout)[name]
    options = doc["doc"].get("options", {})
    common = COMMON if m in CARD else SITE_COMMON if m in SITE else PLAN_COMMON
    if not common <= set(options):
        failures.append(f"{name}: options {sorted(options)} lack some of {sorted(common)}")
    if doc["doc"].get("version_added") != "1.0.0":
        failures.append(f"{name}: version_added {doc['doc'].get('version_added')}")
    for o, spec in options.items():
        if not spec.get("description") or not spec.get("type"):
            failures.append(f"{name}: option {o} has no description or type")
    if not doc["examples"].strip() or not doc["return"]:
        failures.append(f"{name}: no examples or return values")

    # The module's own argument spec, as it refuses an unknown option.
    args = {o: spec.get("choices", [DUMMY[spec["type"]]])[0] for o, spec in options.items() if spec.get("required")}
    if m in SITE:
        args["devices"] = ["10.0.0.1"]
    # One of the options that exclude each other, where the module needs one.
    args.update(ONE_OF.get(m, {}))
    args["corvane_unknown"] = 1
    r = run("ansible", "localhost", "-m", name, "-a", json.dumps(args), "-e", f"ansible_python_interpreter={sys.executable}")
    said = re.search(r"Supported parameters include: ([^.\"]*)\.", r.stdout)
    taken = set(said.group(1).split(", ")) if said else None
    if taken != set(options):
        failures.append(f"{name}: takes {sorted(taken or [])}, documents {sorted(options)}: {r.stdout[-500:]}")

examples = f"{collection}/examples"
for book in ("playbook.yml", "audit.yml", "rollout_cards.yml", "rollout_sites.yml"):
    r = run("ansible-playbook", "-i", f"{examples}/inventory.yml", f"{examples}/{book}", "--syntax-check")
    if r.returncode != 0:
        failures.append(f"the example playbook {book}: {r.stdout} {r.stderr}")
r = run("ansible-doc", "-t", "inventory", "corvane.cards.cards")
if r.returncode != 0 or "sites" not in r.stdout:
    failures.append(f"ansible-doc -t inventory corvane.cards.cards: {r.stderr}")

for f in failures:
    print("FAIL:", f)
print(f"ansible-doc: {len(MODULES)} modules, {len(failures)} failures")
sys.exit(1 if failures else 0)
