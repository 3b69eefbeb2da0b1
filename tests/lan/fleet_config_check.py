#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs corvane-cli config (and snmpv3) over the 20 cards of cards_fleet20.json
and checks the outputs, the exit statuses, the report and what each card was
sent according to the simulator's log."""
import csv
import io
import json
import os
import signal
import subprocess
import sys
import time

import lanrun

cli, out, status_header = sys.argv[1:4]
STATUS = lanrun.exit_statuses(status_header)
DONE, FAILED, BAD = (int(STATUS[k]) for k in ("Done", "Failed", "BadArguments"))
ENV = dict(os.environ, CORVANE_BATCH_PASSWORD="lilacfox", CORVANE_PASSWORD="lilacfox")
checks = lanrun.Checks(cli, f"{out}/sim.log", ENV)
check, events = checks.check, checks.events
site = ["--devices", f"{out}/site.csv"]
SILENT, REFUSING, IGNORING = "198.18.0.27", "198.18.0.28", "198.18.0.29"
# The site's order: the card that refuses the password last, as an "Error" 2
# stops every new card.
cards = [f"198.18.0.{i}" for i in range(10, 28)] + [IGNORING, REFUSING]
good = [c for c in cards if c not in (SILENT, REFUSING)]
time.sleep(1)  # the simulator up, its log started


def writes(since=0):
    return [e["card"] for e in checks.log()[since:] if e.get("event") == "setConfigure"]


# A dry run reaches no card, not even to read it.
r = checks.run("config", "set", *site, "timeServer1=ntp.corp", "--dry-run", want=DONE)
check(not any(e.get("card") for e in checks.log()), "a dry run reached a card")
check(all(f'{c}, account "admin", password ********:' in r.stdout for c in cards), f"dry run: {r.stdout}")

# get: JSON with one card's keys, the table, CSV.
r = checks.run("config", "get", *site, "--json", "--parallel", "20", want=FAILED)
got = json.loads(r.stdout)
status = {c["address"]: c["status"] for c in got}
check(list(status) == cards, f"get --json order: {list(status)}")
check(status[SILENT] == "no response" and status[REFUSING] == "refused (Error 2)"
      and all(status[c] == "read" for c in good), f"get statuses: {status}")
one = json.loads(checks.run("config", "get", "--json", "admin@198.18.0.10", want=DONE).stdout)
first = next(c for c in got if c["address"] == "198.18.0.10")["config"]
check(first == one, f"a fleet's config differs from one card's get --json: {first} / {one}")
shapes = {c["address"]: (c["config"]["hasUserLimits"], c["config"]["hasIPv6"]) for c in got if c["config"]}
check(shapes["198.18.0.10"] == (True, True) and shapes["198.18.0.17"] == (True, False)
      and shapes["198.18.0.23"] == (False, False), f"shapes: {shapes}")
table = checks.run("config", "get", *site, want=FAILED).stdout.splitlines()
check(table[0].split()[:3] == ["Address", "Status", "systemContact"] and len(table) == 21, f"table: {table[:2]}")
rows = list(csv.reader(io.StringIO(checks.run("config", "get", *site, "--csv", want=FAILED).stdout)))
check(rows[0][:2] == ["Address", "Status"] and len(rows) == 21
      and rows[1][rows[0].index("timeServer1")] == "pool.ntp.org", f"csv: {rows[:2]}")

# check: every card that answers matches; a drifted card differs.
want = ["timeServer1=pool.ntp.org", "timeZone=13"]
checks.run("config", "check", *[f"admin@{c}" for c in good[:5]], *want, want=DONE)
r = checks.run("config", "set", "admin@198.18.0.11", "timeZone=5", want=DONE)
check(r.stdout == "198.18.0.11 verified\n", f"one card set: {r.stdout}")
before = len(checks.log())
r = checks.run("config", "check", *site, *want, want=FAILED)
lines = dict(line.split(" ", 1) for line in r.stdout.splitlines())
check(lines["198.18.0.11"] == "differs: timeZone=5 (wanted 13)" and lines["198.18.0.10"] == "matches"
      and lines[SILENT] == "no response" and lines[REFUSING] == "refused (Error 2: account or password)",
      f"check: {lines}")
r = checks.run("config", "check", *site, *want, "--json", want=FAILED)
drift = {c["address"]: c.get("differences") for c in json.loads(r.stdout)}
# Numbers as numbers.
check(drift["198.18.0.11"] == [{"field": "timeZone", "card": 5, "wanted": 13}] and drift["198.18.0.12"] == [],
      f"check --json: {drift}")
checks.run("config", "check", *site, "timeZone=28", want=BAD, err="timeZone takes a zone of the list")
checks.run("config", "check", *site, "webPort=0", want=BAD, err="The value of HTTP Port is out of the limitation!")
check(not writes(before), "check wrote a card")

# set: written where a field differs, read back; the card that ignores
# writes is caught by its read-back.
before = len(checks.log())
r = checks.run("config", "set", *site, "timeServer1=ntp.corp", "timeZone=9", "--parallel", "4",
               "--report", f"{out}/r.csv", want=FAILED)
lines = dict(line.split(" ", 1) for line in r.stdout.splitlines())
check(all(lines[c] == "verified" for c in good if c != IGNORING) and lines[SILENT] == "no response"
      and lines[REFUSING] == "refused (Error 2: account or password)"
      and lines[IGNORING].startswith("written, read back differs: timeServer1=pool.ntp.org (wanted ntp.corp)"),
      f"set: {lines}")
check(sorted(writes(before)) == sorted(good), f"set wrote {writes(before)}")
# The CSV report quotes the word with a comma, and --retry-from reads it back (below).
report = {c["address"]: c["outcome"] for c in csv.DictReader(open(f"{out}/r.csv"))}
check(report[IGNORING] == "written, read back differs" and report["198.18.0.10"] == "verified", f"report: {report}")
check('"written, read back differs"' in open(f"{out}/r.csv").read(), "the report's word with a comma is not quoted")
backups = os.listdir(f"{out}/state/corvane/backups")
check(len([b for b in backups if b.startswith("198.18.0.10_")]) >= 1, f"no backup of 198.18.0.10: {backups}")
after = {c["address"]: c["config"] for c in json.loads(checks.run("config", "get", *site, "--json", want=FAILED).stdout)}
check(all(after[c]["timeServer1"] == "ntp.corp" and after[c]["timeZone"] == 9 for c in good if c != IGNORING)
      and after["198.18.0.17"]["userLimits"] == 3, f"after set: {after['198.18.0.17']}")

# The same values again: nothing is written but to the card that ignores writes.
before = len(checks.log())
r = checks.run("config", "set", *site, "timeServer1=ntp.corp", "timeZone=9", want=FAILED)
lines = dict(line.split(" ", 1) for line in r.stdout.splitlines())
check(all(lines[c] == "unchanged" for c in good if c != IGNORING), f"again: {lines}")
check(writes(before) == [IGNORING], f"again wrote {writes(before)}")

# --retry-from asks only the cards that did not end unchanged or verified.
before = len(checks.log())
checks.run("config", "set", "--retry-from", f"{out}/r.csv", "timeServer1=ntp.corp", "timeZone=9", want=FAILED)
asked = {e["card"] for e in checks.log()[before:] if e.get("card")}
check(asked == {IGNORING, REFUSING}, f"retry asked {sorted(asked)}")

# A report that cannot be created is found out before anything is sent.
before = len(checks.log())
checks.run("config", "set", *site, "timeZone=9", "--report", f"{out}/no/such/dir/r.json", want=BAD,
           err="cannot be written")
check(not any(e.get("card") for e in checks.log()[before:]), "a set whose report cannot be written reached a card")

# The report is rewritten as each card ends: a run killed halfway keeps the
# cards that ended.
slow = subprocess.Popen([cli, "config", "set", *site, "timeZone=13", "--parallel", "1", "--report", f"{out}/k.json"],
                        env=ENV, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
ended = []
for _ in range(100):
    time.sleep(0.05)
    try:
        ended = [c for c in json.load(open(f"{out}/k.json")) if c["outcome"] != "not reached"]
    except (OSError, ValueError):
        ended = []
    if len(ended) >= 2:
        break
slow.send_signal(signal.SIGKILL)
slow.wait()
kept = json.load(open(f"{out}/k.json"))
check(len(kept) == len(cards) and sum(c["outcome"] == "verified" for c in kept) >= 2
      and kept[-1]["outcome"] == "not reached", f"the report of a killed run: {kept}")
checks.run("config", "set", *site, "timeZone=9", want=FAILED)

# A card's own field is refused for several cards, before anything is sent.
before = len(checks.log())
checks.run("config", "set", *site, "hostName=same", want=BAD, err="set it for one card at a time")
check(not any(e.get("card") for e in checks.log()[before:]), "a refused set reached a card")

# One card that holds the values already is not written.
before = len(checks.log())
r = checks.run("config", "set", "admin@198.18.0.10", "timeZone=9", want=DONE)
check(r.stdout == "198.18.0.10 unchanged\n" and "saved in" not in r.stderr, f"unchanged: {r.stdout}{r.stderr}")
check(not writes(before), "an unchanged card was written")

# SNMPv3 over the fleet: the context name written, read back; then unchanged.
r = checks.run("snmpv3", "set-context", *[f"admin@{c}" for c in good[:4]], "ctxA", want=DONE)
check(r.stdout.split() == [x for c in good[:4] for x in (c, "verified")], f"set-context: {r.stdout}")
r = checks.run("snmpv3", "set-context", *[f"admin@{c}" for c in good[:4]], "ctxA", want=DONE)
check(r.stdout.split() == [x for c in good[:4] for x in (c, "unchanged")], f"set-context again: {r.stdout}")
tables = json.loads(checks.run("snmpv3", "get", *site, "--json", want=FAILED).stdout)
check([t["table"]["contextName"] for t in tables[:4]] == ["ctxA"] * 4 and tables[17]["status"] == "no response",
      f"snmpv3 get: {tables[:1]}")

checks.end("fleet config")
