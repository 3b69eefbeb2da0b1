#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs inside the PC's namespace of provision_test.sh: the PC is
198.18.0.1/24 behind a gateway that nobody answers; three new cards answer
at 198.19.1.50 and a card of the site at 198.18.0.60. Checks what
corvane-cli provision says and what it sends (the simulator's log)."""
import csv
import json
import os
import sys

import lanrun

how, cli, out, status_header = sys.argv[1:5]
STATUS = lanrun.exit_statuses(status_header)
DONE, FAILED, BAD = (int(STATUS[k]) for k in ("Done", "Failed", "BadArguments"))
ENV = dict(os.environ, CORVANE_BATCH_PASSWORD="lilacfox")
checks = lanrun.Checks(cli, f"{out}/sim.log", ENV)
check = checks.check
assert os.environ.get("CORVANE_LAN_PC_NS"), "not inside the test LAN"

FACTORY = "198.19.1.50"
SITE = "198.18.0.60"
NEW = {"00:19:C6:00:00:51": "new-1", "00:19:C6:00:00:52": "new-2", "00:19:C6:00:00:53": "new-3"}
BROADCASTS = ("255.255.255.255", "198.18.0.255")


def mark():
    return len(checks.log())


def requests(since, command=None):
    return [e for e in checks.log()[since:] if e.get("event") == "request" and command in (None, e.get("command"))]


def writes(since):
    return [e for e in checks.log()[since:] if e.get("event") == "setConfigure"]


def only_discover_broadcasts(since, what):
    sent = requests(since)
    check(sent and all(e["command"] == "Discover" and e["to"] in BROADCASTS for e in sent),
          f"{what}: sent more than the Discover round's broadcasts: {sent}")


def nothing_to(since, addresses, what):
    sent = [e for e in requests(since) if e["to"] in addresses]
    check(not sent, f"{what}: sent to {addresses}: {sent}")


def plan(name, rows, header=("address", "account", "host name", "mac", "ipAddress", "hostName")):
    path = f"{out}/{name}"
    with open(path, "w", newline="") as f:
        w = csv.writer(f, lineterminator="\r\n")
        w.writerow(header)
        w.writerows(rows)
    return path


def words(stdout):
    """Each card's line: its MAC and its word."""
    return sorted(tuple(line.split(" ", 1)) for line in stdout.splitlines())


def answers_at(addresses):
    """Who answers where now: identify asks each address alone."""
    r = checks.run("identify", "--json", *addresses, want=DONE)
    return {c["address"]: c.get("mac") for c in json.loads(r.stdout or "[]")}


def saved_plan():
    """discover --save, and the columns to give added: the plan's rows."""
    saved = f"{out}/saved.csv"
    checks.run("discover", "--save", saved, "--account", "admin", want=DONE)
    with open(saved, newline="") as f:
        rows = list(csv.reader(f))
    check(rows[0] == ["address", "account", "host name", "mac"], f"discover --save wrote the header {rows[0]}")
    check(sorted((r[0], r[3]) for r in rows[1:]) == sorted([(FACTORY, m) for m in NEW] + [(SITE, "00:19:C6:00:00:60")]),
          f"discover --save keeps a row per MAC: {rows}")
    return [r for r in rows[1:] if r[3] in NEW]


def with_addresses():
    r = checks.run("discover", want=DONE, err=f"{FACTORY} shares its address with 2 other cards")
    check(r.stdout.count(FACTORY) == 3, f"discover lists the three new cards:\n{r.stdout}")
    rows = saved_plan()

    # A plan with a target given twice, one where another card answers,
    # and a MAC nobody has: those cards end so, nothing is written, and
    # nothing goes to the other card's address or the targets.
    since = mark()
    bad = plan("bad.csv", [rows[0] + ["198.18.0.55", "ups-a"], rows[1] + ["198.18.0.55", "ups-b"],
                           rows[2] + [SITE, "ups-c"], ["", "admin", "", "00:19:C6:00:00:99", "198.18.0.57", "ups-d"]])
    r = checks.run("provision", "--plan", bad, "--report", f"{out}/bad.json", want=FAILED)
    check(words(r.stdout) == [("00:19:C6:00:00:51", "duplicate in the plan"),
                              ("00:19:C6:00:00:52", "duplicate in the plan"),
                              ("00:19:C6:00:00:53", "address in use"), ("00:19:C6:00:00:99", "not found")],
          f"the refused rows:\n{r.stdout}")
    for said in ("line 2: line 3 gives 198.18.0.55 too", "line 4: 198.18.0.60 is another card's address already",
                 "line 5: no card answered the Discover round with this MAC"):
        check(said in r.stderr, f"provision lacks {said!r}: {r.stderr}")
    check(not writes(since), "a card was written")
    only_discover_broadcasts(since, "the refused plan")
    nothing_to(since, (SITE, "198.18.0.55", "198.18.0.57"), "the refused plan")
    report = json.load(open(f"{out}/bad.json"))
    check([(c["mac"], c["outcome"]) for c in report] == [("00:19:C6:00:00:51", "duplicate in the plan"),
                                                        ("00:19:C6:00:00:52", "duplicate in the plan"),
                                                        ("00:19:C6:00:00:53", "address in use"),
                                                        ("00:19:C6:00:00:99", "not found")],
          f"the report: {report}")

    # A plan that would cut a card off: refused whole, nothing sent.
    since = mark()
    far = plan("far.csv", [rows[0] + ["10.20.30.40", "far"]])
    checks.run("provision", "--plan", far, want=BAD, err="line 2: 10.20.30.40 lies outside every local network")
    check(requests(since) == [], "the refused plan sent something")

    good = plan("plan.csv", [row + [f"198.18.0.{51 + i}", f"ups-{51 + i}"] for i, row in enumerate(rows)])
    since = mark()
    r = checks.run("provision", "--plan", good, "--dry-run", want=DONE)
    check(r.stdout.count("where a field differs") == 3, f"dry run:\n{r.stdout}")
    only_discover_broadcasts(since, "the dry run")

    # The plan, for the cards that did not end well: each gets its own address.
    since = mark()
    r = checks.run("provision", "--plan", good, "--retry-from", f"{out}/bad.json", "--parallel", "3", want=DONE)
    got = words(r.stdout)
    check([w for _, w in got] == [f"provisioned: {FACTORY} -> 198.18.0.{51 + i}" for i in range(3)]
          if [m for m, _ in got] == sorted(NEW) else False, f"provision:\n{r.stdout}{r.stderr}")
    done = writes(since)
    check(sorted((e["card"], e["fields"]["hostName"], e["fields"]["ipAddress"]) for e in done)
          == [(FACTORY, f"ups-{51 + i}", f"198.18.0.{51 + i}") for i in range(3)], f"the writes: {done}")
    nothing_to(since, (SITE,), "provisioning")
    check(answers_at(["198.18.0.51", "198.18.0.52", "198.18.0.53"])
          == {f"198.18.0.{51 + i}": m for i, m in enumerate(sorted(NEW))}, "a card does not answer at its address")

    # The same plan again: nothing to do.
    since = mark()
    r = checks.run("provision", "--plan", good, "--json", want=DONE)
    check(sorted((c["mac"], c["outcome"], c["address"]) for c in json.loads(r.stdout or "[]"))
          == [(m, "unchanged", f"198.18.0.{51 + i}") for i, m in enumerate(sorted(NEW))], f"again: {r.stdout}")
    check(not writes(since), "the same plan again wrote a card")
    # config set at the new address, as after provisioning.
    checks.run("config", "set", "--batch-account", "admin", "198.18.0.51", "198.18.0.52", "timeZone=5", want=DONE)


def with_range():
    rows = saved_plan()
    # Without an ipAddress: the range's free addresses in the plan's order,
    # past 198.18.0.60 where the site's card answers.
    ranged = plan("range.csv", [row + [f"r-{i}"] for i, row in enumerate(rows)],
                  header=("address", "account", "host name", "mac", "hostName"))
    since = mark()
    # The round on one network named (its broadcasts reach the cards of
    # the link all the same).
    r = checks.run("provision", "--plan", ranged, "--range", "198.18.0.59-198.18.0.62", "--parallel", "3",
                   "--network", "198.18.0.0", "--mask", "255.255.255.0", want=DONE)
    nothing_to(since, (FACTORY,), "--range")
    by_line = dict((m, w) for m, w in words(r.stdout))
    want = {rows[0][3]: "198.18.0.59", rows[1][3]: "198.18.0.61", rows[2][3]: "198.18.0.62"}
    check(by_line == {m: f"provisioned: {FACTORY} -> {a}" for m, a in want.items()}, f"--range:\n{r.stdout}{r.stderr}")
    nothing_to(since, (SITE,), "--range")
    check(answers_at(list(want.values())) == {a: m for m, a in want.items()}, "a card does not answer at its address")
    # Again: each keeps the address of the range it has.
    since = mark()
    r = checks.run("provision", "--plan", ranged, "--range", "198.18.0.59-198.18.0.62", want=DONE)
    check(sorted(w for _, w in words(r.stdout)) == sorted(f"unchanged: at {a}" for a in want.values()),
          f"again:\n{r.stdout}")
    check(not writes(since), "--range again wrote a card")


{"plan": with_addresses, "range": with_range}[how]()
checks.end(f"provisioning with the {how}")
