#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs inside the PC's namespace of shared_address_test.sh: the PC is
198.18.0.1/24 behind a gateway that nobody answers; on the same link one
card ("one") or three cards ("three") answer at 198.19.1.50. Checks what
corvane-cli sends them (the simulator's log) and what it says."""
import json
import os
import sys

import lanrun

cards, cli, out, status_header = sys.argv[1:5]
STATUS = lanrun.exit_statuses(status_header)
DONE, FAILED, BAD = (int(STATUS[k]) for k in ("Done", "Failed", "BadArguments"))
ENV = dict(os.environ, CORVANE_PASSWORD="lilacfox", CORVANE_BATCH_PASSWORD="lilacfox")
checks = lanrun.Checks(cli, f"{out}/sim.log", ENV)
check = checks.check
assert os.environ.get("CORVANE_LAN_PC_NS"), "not inside the test LAN"

CARD = "198.19.1.50"
ROW = "198.019.001.050"  # the address text of a card named on the command line, as a hand-added row's
SHARED = f"several cards answer at {CARD}; name one by its MAC"


def mark():
    return len(checks.log())


def requests(command, since):
    return [e for e in checks.log()[since:] if e.get("event") == "request" and e.get("command") == command]


def device_file(name, mac):
    path = f"{out}/{name}"
    with open(path, "w", newline="") as f:
        f.write(f"address,account,mac\r\n{CARD},admin,{mac}\r\n")
    return path


def one_card():
    """Read and written by the limited broadcast, with the card's address
    text and its MAC when one is known; then moved into the PC's network."""
    mac = "00:19:C6:00:00:50"
    since = mark()
    r = checks.run("config", "get", "--json", f"admin@{CARD}", want=DONE)
    got = json.loads(r.stdout or "{}")
    check((got.get("hostName"), got.get("ipAddress")) == ("new-card", CARD), f"config get: {r.stdout}")
    sent = requests("Configure", since)
    check([(e["to"], e["fields"][:2]) for e in sent] == [("255.255.255.255", [ROW, ""])], f"config get sent {sent}")

    since = mark()
    r = checks.run("config", "set", f"admin@{CARD}", "hostName=first-card", want=DONE)
    check(r.stdout == f"{CARD} verified\n", f"set: {r.stdout}")
    sent = requests("SetConfigure", since)
    check([(e["to"], e["fields"][:2]) for e in sent] == [("255.255.255.255", [ROW, ""])], f"config set sent {sent}")
    check([e["fields"]["hostName"] for e in checks.events("setConfigure", CARD)] == ["first-card"],
          "the card was not written once with its new host name")

    # Its MAC named by a device file: every request carries it.
    since = mark()
    r = checks.run("config", "set", "--devices", device_file("card.csv", mac), "timeZone=5", want=DONE)
    check(r.stdout == f"{CARD} verified\n", f"config set with a MAC: {r.stdout}")
    sent = requests("Configure", since) + requests("SetConfigure", since)
    check(len(sent) == 3 and all((e["to"], e["fields"][1]) == ("255.255.255.255", mac) for e in sent),
          f"requests naming the MAC: {sent}")

    checks.run("config", "get", "--local", "198.18.0.1", f"admin@{CARD}", want=DONE)
    checks.run("config", "get", "--local", "198.18.9.9", f"admin@{CARD}", want=BAD,
               err="--local 198.18.9.9 is not one of this PC's addresses: 198.18.0.1")

    since = mark()
    r = checks.run("identify", "--json", CARD, want=DONE)
    got = json.loads(r.stdout or "[]")
    check([(c["status"], c.get("mac")) for c in got] == [("answered", mac)], f"identify: {r.stdout}")
    check([e["to"] for e in requests("Discover", since)] == ["255.255.255.255"], "identify did not ask by broadcast")

    # Given an address of the PC's network, the card moves there and is
    # asked straight there; at its old address nobody answers any more.
    r = checks.run("config", "set", f"admin@{CARD}", "ipAddress=198.18.0.50", want=DONE)
    check(r.stdout == f"{CARD} verified\n", f"a new address, read back there: {r.stdout}")
    check(checks.events("moved", CARD), "the card did not move")
    since = mark()
    r = checks.run("config", "get", "--json", "admin@198.18.0.50", want=DONE)
    check(json.loads(r.stdout or "{}").get("ipAddress") == "198.18.0.50", f"at the new address: {r.stdout}")
    check([e["to"] for e in requests("Configure", since)] == ["198.18.0.50"], "the moved card was not asked straight")
    checks.run("config", "get", f"admin@{CARD}", want=FAILED, err=f"{CARD} no response")


def three_cards():
    """Three rows, the sharing said; named by the address alone nothing is
    written (exit 2), named by a MAC one card is read."""
    macs = {"00:19:C6:00:00:51", "00:19:C6:00:00:52", "00:19:C6:00:00:53"}
    r = checks.run("discover", "--json", want=DONE)
    rows = json.loads(r.stdout or "[]")
    check(sorted((row["ip"], row["mac"], row.get("sharesAddress")) for row in rows)
          == [(CARD, m, True) for m in sorted(macs)], f"discover --json: {rows}")
    r = checks.run("discover", want=DONE, err=f"{CARD} shares its address with 2 other cards")
    check(r.stdout.count(CARD) == 3, f"discover lists:\n{r.stdout}")

    for args in (("config", "get", f"admin@{CARD}"), ("config", "set", f"admin@{CARD}", "hostName=x"),
                 ("snmpv3", "get", f"admin@{CARD}"), ("identify", CARD)):
        r = checks.run(*args, want=BAD, err=SHARED)
        # Nothing of any card: at most the named card's line, not reached.
        shown = [line for line in r.stdout.splitlines() if CARD in line]
        check(all("not reached" in line for line in shown) and "{" not in r.stdout,
              f"{' '.join(args)} printed {r.stdout!r}")
    check(not [e for e in checks.log() if e.get("event") in ("setConfigure", "setUsm")], "a card was written")

    r = checks.run("config", "get", "--json", "--devices", device_file("second.csv", "00:19:c6:00:00:52"), want=DONE)
    got = json.loads(r.stdout or "[]")
    check([(c["status"], (c["config"] or {}).get("hostName")) for c in got] == [("read", "new-2")], f"by MAC: {r.stdout}")


{"one": one_card, "three": three_cards}[cards]()
checks.end(f"{cards} outside the PC's network at {CARD}")
