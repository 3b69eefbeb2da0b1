#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs corvane-cli config inside the test LAN against the cards of
config_cards.json and checks its output, its exit statuses and what the
simulator logged for each card."""
import json
import os
import sys
import tempfile

import lanrun

cli, log_path, status_header = sys.argv[1:4]
STATUS = lanrun.exit_statuses(status_header)
DONE, FAILED, BAD = (int(STATUS[k]) for k in ("Done", "Failed", "BadArguments"))
ENV = dict(os.environ, CORVANE_PASSWORD="lilacfox")
checks = lanrun.Checks(cli, log_path, ENV)
log, events, check = checks.log, checks.events, checks.check


def run(*args, want, err=None):
    return checks.run("config", *args, want=want, err=err)


# get -> set -> get on a 28-field card.
before = json.loads(run("get", "--json", "admin@198.18.0.10", want=DONE).stdout)
expected = {"systemContact": "facilities", "hostName": "ups-lab", "systemLocation": "rack 4",
            "ipAddress": "198.18.0.10", "subnetMask": "255.255.255.0", "gatewayAddress": "198.18.0.254",
            "dnsAddress": "198.18.0.53", "dhcpClient": 0, "webEnabled": 1, "telnetEnabled": 0, "webPort": 8080,
            "telnetPort": 23, "timeMode": 1, "timeZone": 14, "timeServer1": "ntp.example.org", "timeServer2": "",
            "year": 2011, "month": 2, "day": 28, "hour": 23, "minute": 59, "second": 7, "userLimits": 3,
            "ipv6Address": "fe80::10", "ipv6PrefixLength": 64, "ipv6Gateway": "fe80::1", "ipv6Dns": "::",
            "dhcpv6Client": 0, "hasUserLimits": True, "hasIPv6": True}
check(before == expected, f"get --json: {before}")
check(list(before) == list(expected), f"get --json keys in another order: {list(before)}")

r = run("set", "admin@198.18.0.10", "hostName=ups-lab-2", "timeZone=9", "webPort=8081", want=DONE)
# One card is a fleet of one: its line, read back, and where its backup went.
check(r.stdout == "198.18.0.10 verified\n", f"set's line: {r.stdout!r}")
check("198.18.0.10: configuration saved in " in r.stderr and "1 card in " in r.stderr, f"set's stderr: {r.stderr!r}")
after = json.loads(run("get", "--json", "admin@198.18.0.10", want=DONE).stdout)
changed = {k for k in before if before[k] != after.get(k)}
# A field not named is never changed: the administrator's user limit 3 (both
# bits, shown as "Allow Any") goes back as 3.
check(changed == {"hostName", "timeZone", "webPort"}, f"changed by set: {sorted(changed)}")
check((after["hostName"], after["timeZone"], after["webPort"], after["userLimits"]) == ("ups-lab-2", 9, 8081, 3),
      f"after set: {after}")

# The card was sent every other field exactly as it had sent it.
reply = events("configureReply", "198.18.0.10")[0]["fields"]
written = events("setConfigure", "198.18.0.10")
check(len(written) == 1, f"{len(written)} SetConfigure requests to 198.18.0.10")
if written:
    w = written[0]
    check(w["count"] == 28, f"SetConfigure carried {w['count']} fields")
    diff = {k: (reply[k], w["fields"][k]) for k in reply if reply[k] != w["fields"].get(k)}
    check(diff == {"hostName": ("ups-lab", "ups-lab-2"), "timeZone": ("14", "9"), "webPort": ("8080", "8081")},
          f"SetConfigure differs from the reply in {diff}")

listing = run("get", "admin@198.18.0.10", want=DONE).stdout
for text in ("*Host Name(NetBIOS):", "ups-lab-2", "GMT-03:30 Newfoundland", "Manual", "Allow Any",
             "HTTP Server Port:", "8081", "02/28/2011 23:59:07"):
    check(text in listing, f"the listing lacks {text!r}:\n{listing}")

# A 22-field card: its SetConfigure carries 22 fields; the zone it reports
# outside the list goes back as it was; user limits cannot be set.
old = json.loads(run("get", "--json", "admin@198.18.0.11", want=DONE).stdout)
check(not old["hasUserLimits"] and not old["hasIPv6"] and old["timeZone"] == 30, f"22-field card: {old}")
run("set", "admin@198.18.0.11", "systemLocation=hall", want=DONE)
w = events("setConfigure", "198.18.0.11")
check(len(w) == 1 and w[0]["count"] == 22 and w[0]["fields"]["timeZone"] == "30", f"22-field SetConfigure: {w}")
# A value the card does not take: read, not written, and nothing backed up.
r = run("set", "admin@198.18.0.11", "userLimits=1", want=FAILED, err="disabled")
check(r.stdout == "198.18.0.11 not reached\n" and "saved in" not in r.stderr, f"set not for the card: {r.stdout!r} {r.stderr!r}")
listing = run("get", "admin@198.18.0.11", want=DONE).stdout
check("(not reported by the card)" in listing and "(none: the card reports 30)" in listing, listing)

# The dialog's checks refuse a value: nothing is written.
run("set", "admin@198.18.0.10", "month=13", want=BAD, err="The filed of month should between 1~12!")
run("set", "admin@198.18.0.10", "webPort=0", want=BAD, err="The value of HTTP Port is out of the limitation!")
run("set", "admin@198.18.0.10", "date=02/29/2012", "day=3", want=BAD, err="not both")
check(len(events("setConfigure", "198.18.0.10")) == 1, "a refused set wrote the card")

# Values by name, as the window shows them; a user class left out keeps its
# bits (the administrator's 3).
run("set", "admin@198.18.0.10", "timeZone=GMT+01", "timeMode=sntp", "telnetEnabled=enabled", "userLimits=manager:any",
    want=DONE, err="configuration saved in")
named = json.loads(run("get", "--json", "admin@198.18.0.10", want=DONE).stdout)
check((named["timeZone"], named["timeMode"], named["telnetEnabled"], named["userLimits"]) == (14, 0, 1, 7),
      f"set by name: {named}")
r = run("check", "admin@198.18.0.10", "timeZone=GMT+01 Amsterdam,Berlin,Paris", "timeMode=SNTP",
        "userLimits=admin:any,manager:any,readonly:lan", want=DONE)
check(r.stdout == "198.18.0.10 matches\n", f"check by name: {r.stdout!r}")
run("set", "admin@198.18.0.10", "timeZone=GMT+13", want=BAD, err="no zone of the list is at GMT+13")
check(len(events("setConfigure", "198.18.0.10")) == 2, "a refused value by name wrote the card")

# IPv6 values are taken only with DHCPv6 off: with it on they would be
# dropped while the card answers "OK". Nothing is written then.
run("set", "admin@198.18.0.16", "ipv6Address=2001:db8::10", "ipv6PrefixLength=48", want=FAILED,
    err="set dhcpv6Client=0 too")
check(not events("setConfigure", "198.18.0.16"), "IPv6 values were written with DHCPv6 on")
run("set", "admin@198.18.0.16", "dhcpv6Client=0", "ipv6Address=2001:db8::10", "ipv6PrefixLength=48", want=DONE)
six = json.loads(run("get", "--json", "admin@198.18.0.16", want=DONE).stdout)
check((six["dhcpv6Client"], six["ipv6Address"], six["ipv6PrefixLength"]) == (0, "2001:db8::10", 48), f"IPv6: {six}")

# A card that takes its new address at once answers from it.
r = run("set", "admin@198.18.0.12", "ipAddress=198.18.0.52", want=DONE)
check(r.stdout == "198.18.0.12 verified\n", f"the mover, read back at its new address: {r.stdout!r}")
check(events("moved", "198.18.0.12") and events("setConfigure", "198.18.0.12")[0]["count"] == 23,
      "the mover did not move or was sent another field count")

# Failures: another word, silence, a refused account.
r = run("set", "admin@198.18.0.13", "hostName=x", want=FAILED)
check(r.stdout == '198.18.0.13 refused (answered "Busy")\n', f"another word: {r.stdout!r}")
run("get", "admin@198.18.0.14", want=FAILED, err="198.18.0.14 no response")
run("get", "admin@198.18.0.15", want=FAILED, err="refused (Error 2: account or password)")

# Reset to Default: only with --yes, only where the card offers it.
run("reset", "admin@198.18.0.10", want=BAD, err="--yes")
run("reset", "admin@198.18.0.11", "--yes", want=FAILED, err="offers no Reset to Default")
# A card silent to the question and to the read: no response, nothing reset.
r = run("reset", "admin@198.18.0.14", "--yes", "--json", want=FAILED)
check([(c["address"], c["outcome"]) for c in json.loads(r.stdout or "[]")] == [("198.18.0.14", "no response")],
      f"reset of a silent card: {r.stdout}{r.stderr}")
run("reset", "admin@198.18.0.10", "--yes", want=DONE, err="Please wait while the SNMP card is resetting.")
check(len(events("reset", "198.18.0.10")) == 1 and not events("reset", "198.18.0.11"), "reset requests")
again = json.loads(run("get", "--json", "admin@198.18.0.10", want=DONE).stdout)
check(again == before, f"after reset: {again}")

# One card is a fleet of one: --report is written for it too, and replaces
# whatever an earlier run left at that path.
with tempfile.TemporaryDirectory() as where:
    path = os.path.join(where, "one.json")
    with open(path, "w") as f:
        f.write('[{"address": "198.18.0.99", "outcome": "no response"}]\n')
    run("set", "admin@198.18.0.10", "timeZone=9", "--report", path, want=DONE)
    report = json.load(open(path))
    check([(c["address"], c["outcome"]) for c in report] == [("198.18.0.10", "verified")], f"one card's report: {report}")
    path = os.path.join(where, "usm.csv")
    checks.run("snmpv3", "set-context", "admin@198.18.0.10", "ctx9", "--report", path, want=DONE)
    lines = open(path).read().splitlines() if os.path.exists(path) else []
    check(len(lines) == 2 and lines[1].startswith("198.18.0.10,admin,verified,"), f"one card's SNMPv3 report: {lines}")

checks.end("config cli")
