#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs inside the PC's namespace of the test LAN (no_route_test.sh): makes
198.18.5.0/24 unreachable and 198.18.6.0/24 prohibited there, then checks
what corvane-cli says of cards behind them, of a card refusing the
password, and of a batch that stops."""
import json
import os
import subprocess
import sys
import time

import lanrun

cli, out, status_header = sys.argv[1:4]
STATUS = lanrun.exit_statuses(status_header)
DONE, FAILED = int(STATUS["Done"]), int(STATUS["Failed"])
ENV = dict(os.environ, CORVANE_PASSWORD="lilacfox", CORVANE_BATCH_PASSWORD="lilacfox")
checks = lanrun.Checks(cli, f"{out}/sim.log", ENV, timeout=60)
check = checks.check
NO_ROUTE = ("no route to host", "network unreachable")  # which one is the kernel's to say
FW = f"{out}/fw.bin"
JUNK = f"{out}/junk.bin"  # sent only with --force, and then not checked against the cards

# Only inside this namespace: its own routes, never the host's.
assert os.environ.get("CORVANE_LAN_PC_NS"), "not inside the test LAN"
subprocess.run(["ip", "route", "add", "unreachable", "198.18.5.0/24"], check=True)
subprocess.run(["ip", "route", "add", "prohibit", "198.18.6.0/24"], check=True)
time.sleep(1)  # the simulator up

def lines(r):
    return dict(line.split(" ", 1) for line in r.stdout.splitlines())

# upgrade: the card behind no route ends at once with the reason (when its
# model and version are asked, and when it is commanded unchecked) and the
# batch goes on to the next card; the report keeps the word and a retry
# reads it back.
started = time.monotonic()
r = checks.run("upgrade", "--firmware", FW, "--batch-account", "admin", "198.18.5.1", "198.18.0.10",
               "--report", f"{out}/r.json", want=FAILED)
took = time.monotonic() - started
got = lines(r)
check(got.get("198.18.5.1") in NO_ROUTE and got.get("198.18.0.10") == "done", f"upgrade: {r.stdout}{r.stderr}")
report = {c["address"]: c["outcome"] for c in json.load(open(f"{out}/r.json"))}
check(report.get("198.18.5.1") == got.get("198.18.5.1") and report.get("198.18.0.10") == "done", f"report: {report}")
r = checks.run("upgrade", "--firmware", JUNK, "--force", "--retry-from", f"{out}/r.json", "--json", want=FAILED)
check([(c["address"], c["result"]) for c in json.loads(r.stdout)] == [("198.18.5.1", report.get("198.18.5.1"))],
      f"retry: {r.stdout}{r.stderr}")
print(f"upgrade with a card behind no route took {took:.1f} s (the card's wait is 15 s)")

r = checks.run("upgrade", "--firmware", FW, "admin@198.18.6.1", want=FAILED)
check(r.stdout == "198.18.6.1 sending not permitted\n", f"prohibited: {r.stdout}{r.stderr}")

# A card refusing the batch password: what Error 2 means, and why no other
# card was commanded; JSON keeps its word and number.
r = checks.run("upgrade", "--firmware", FW, "--batch-account", "admin", "198.18.0.11", "198.18.0.10", want=FAILED)
check(r.stdout == "198.18.0.11 refused (Error 2: account or password)\n198.18.0.10 not reached\n",
      f"refused: {r.stdout}")
check("no new card was commanded after a card refused the batch password or its account (Error 2)" in r.stderr,
      f"refused: {r.stderr}")
r = checks.run("upgrade", "--firmware", FW, "admin@198.18.0.11", "--json", want=FAILED)
check(json.loads(r.stdout) == [{"address": "198.18.0.11", "outcome": "refused", "error": 2, "resends": 0,
                               "result": "refused"}],
      f"json: {r.stdout}")

# config check over a fleet, one card at a time: no route, refused, then no
# new card, and why: the refusal of the password comes first.
r = checks.run("config", "check", "--parallel", "1", "--max-failures", "2", "admin@198.18.5.1", "admin@198.18.0.11",
               "admin@198.18.0.10", "timeZone=13", want=FAILED)
got = lines(r)
check(got.get("198.18.5.1") in NO_ROUTE and got.get("198.18.0.11") == "refused (Error 2: account or password)"
      and got.get("198.18.0.10") == "not reached", f"config check: {r.stdout}")
check("no new card was asked after a card refused the batch password or its account (Error 2)" in r.stderr,
      f"config check: {r.stderr}")
r = checks.run("config", "check", "admin@198.18.6.1", "admin@198.18.0.11", "timeZone=13", "--json", want=FAILED)
check({c["address"]: c["status"] for c in json.loads(r.stdout)}
      == {"198.18.6.1": "sending not permitted", "198.18.0.11": "refused (Error 2)"}, f"config check --json: {r.stdout}")

# One card: config get, snmpv3 get; and identify.
r = checks.run("config", "get", "admin@198.18.5.1", want=FAILED)
check(any(f"198.18.5.1 {w}" in r.stderr for w in NO_ROUTE), f"config get: {r.stderr}")
r = checks.run("snmpv3", "get", "admin@198.18.6.1", want=FAILED)
check("198.18.6.1 sending not permitted" in r.stderr, f"snmpv3 get: {r.stderr}")
r = checks.run("identify", "198.18.5.1", "198.18.0.10", "--json", want=FAILED)
got = {c["address"]: c["status"] for c in json.loads(r.stdout)}
check(got.get("198.18.5.1") in NO_ROUTE and got.get("198.18.0.10") == "answered", f"identify: {r.stdout}")

checks.end("no route and refusals explained")
