#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs inside the PC's namespace of shared_address_test.sh: the PC is
198.18.0.1/24 behind a gateway that nobody answers; on the same link one
card answers at 198.19.1.60 and three at 198.19.1.50. Checks what
corvane-cli sends them (the simulator's log) and what it says."""
import json
import os
import sys

import lanrun

cli, out, status_header = sys.argv[1:4]
STATUS = lanrun.exit_statuses(status_header)
DONE, FAILED, BAD = (int(STATUS[k]) for k in ("Done", "Failed", "BadArguments"))
ENV = dict(os.environ, CORVANE_PASSWORD="lilacfox", CORVANE_BATCH_PASSWORD="lilacfox")
checks = lanrun.Checks(cli, f"{out}/sim.log", ENV)
check = checks.check
assert os.environ.get("CORVANE_LAN_PC_NS"), "not inside the test LAN"

ALONE_MAC = "00:19:C6:00:00:60"
SHARED_MACS = {"00:19:C6:00:00:51", "00:19:C6:00:00:52", "00:19:C6:00:00:53"}
SHARED = "several cards answer at 198.19.1.50; name one by its MAC"


def mark():
    return len(checks.log())


def requests(command, since):
    return [e for e in checks.log()[since:] if e.get("event") == "request" and e.get("command") == command]


def device_file(name, mac, address):
    path = f"{out}/{name}"
    with open(path, "w", newline="") as f:
        f.write(f"address,account,mac\r\n{address},admin,{mac}\r\n")
    return path


# The card alone outside the PC's network: read and written by the
# limited broadcast, with the address text as the command line's row
# writes it and its MAC when one is known.
since = mark()
r = checks.run("config", "get", "--json", "admin@198.19.1.60", want=DONE)
got = json.loads(r.stdout or "{}")
check((got.get("hostName"), got.get("ipAddress")) == ("alone", "198.19.1.60"), f"config get: {r.stdout}")
sent = requests("Configure", since)
check(len(sent) == 1 and sent[0]["to"] == "255.255.255.255" and sent[0]["fields"][:2] == ["198.019.001.060", ""],
      f"config get sent {sent}")

since = mark()
checks.run("config", "set", "admin@198.19.1.60", "hostName=alone-2", want=DONE, err="Update successful.")
sent = requests("SetConfigure", since)
check([e["to"] for e in sent] == ["255.255.255.255"] and sent[0]["fields"][:2] == ["198.019.001.060", ""],
      f"config set sent {sent}")
check([e["fields"]["hostName"] for e in checks.events("setConfigure", "198.19.1.60")] == ["alone-2"],
      "the card was not written once with its new host name")

since = mark()
r = checks.run("config", "set", "--devices", device_file("alone.csv", ALONE_MAC, "198.19.1.60"), "timeZone=5",
               want=DONE)
check(r.stdout == "198.19.1.60 verified\n", f"config set with a MAC: {r.stdout}")
sent = requests("Configure", since) + requests("SetConfigure", since)
check(len(sent) == 3 and all(e["to"] == "255.255.255.255" and e["fields"][1] == ALONE_MAC for e in sent),
      f"requests naming the MAC: {sent}")

checks.run("config", "get", "--local", "198.18.0.1", "admin@198.19.1.60", want=DONE)
checks.run("config", "get", "--local", "198.18.9.9", "admin@198.19.1.60", want=BAD,
           err="--local 198.18.9.9 is not one of this PC's addresses: 198.18.0.1")

since = mark()
r = checks.run("identify", "--json", "198.19.1.60", want=DONE)
got = json.loads(r.stdout or "[]")
check([(c["status"], c.get("mac")) for c in got] == [("answered", ALONE_MAC)], f"identify: {r.stdout}")
check([e["to"] for e in requests("Discover", since)] == ["255.255.255.255"], "identify did not ask by broadcast")

# Three cards at one address: three rows, and the sharing said.
r = checks.run("discover", "--json", want=DONE)
rows = json.loads(r.stdout or "[]")
shared = [row for row in rows if row["ip"] == "198.19.1.50"]
check({row["mac"] for row in shared} == SHARED_MACS and all(row.get("sharesAddress") is True for row in shared),
      f"discover --json: {rows}")
check([row.get("sharesAddress") for row in rows if row["ip"] == "198.19.1.60"] == [None], f"discover: {rows}")
r = checks.run("discover", want=DONE, err="198.19.1.50 shares its address with 2 other cards")
check(r.stdout.count("198.19.1.50") == 3, f"discover lists:\n{r.stdout}")

# Named by the shared address alone: nothing is written, exit 2.
for args in (("config", "get", "admin@198.19.1.50"), ("config", "set", "admin@198.19.1.50", "hostName=x"),
             ("snmpv3", "get", "admin@198.19.1.50"), ("identify", "198.19.1.50")):
    r = checks.run(*args, want=BAD, err=SHARED)
    check(r.stdout == "", f"{' '.join(args)} printed {r.stdout!r}")
check(not [e for e in checks.log() if e.get("event") == "setConfigure" and e.get("card") == "198.19.1.50"],
      "a card of the shared address was written")

# Named by its MAC (a device file's), one of them is read alone.
r = checks.run("config", "get", "--json", "--devices", device_file("second.csv", "00:19:c6:00:00:52", "198.19.1.50"),
               want=DONE)
got = json.loads(r.stdout or "[]")
check([(c["status"], (c["config"] or {}).get("hostName")) for c in got] == [("read", "new-2")], f"by MAC: {r.stdout}")

# Given an address of the PC's network, the card moves there and answers
# only there, straight.
checks.run("config", "set", "admin@198.19.1.60", "ipAddress=198.18.0.60", want=DONE, err="Update successful.")
check(checks.events("moved", "198.19.1.60"), "the card did not move")
since = mark()
r = checks.run("config", "get", "--json", "admin@198.18.0.60", want=DONE)
check(json.loads(r.stdout or "{}").get("ipAddress") == "198.18.0.60", f"at the new address: {r.stdout}")
check([e["to"] for e in requests("Configure", since)] == ["198.18.0.60"], "the moved card was not asked straight")
checks.run("config", "get", "admin@198.19.1.60", want=FAILED, err="the card did not answer")

checks.end("cards outside the network and cards that share an address")
