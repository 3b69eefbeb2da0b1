#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""upload-config's backup before change inside the test LAN against the cards
of upload_backup_cards.json, checked with the simulator's log and store."""
import glob
import os
import re
import sys

import lanrun

cli, log_path, status_header, work = sys.argv[1:5]
STATUS = lanrun.exit_statuses(status_header)
DONE, FAILED = (int(STATUS[k]) for k in ("Done", "Failed"))
STATE = os.path.join(work, "state")
BACKUPS = os.path.join(STATE, "corvane", "backups")
STORE = os.path.join(work, "store")
ENV = dict(os.environ, CORVANE_PASSWORD="lilacfox", CORVANE_BATCH_PASSWORD="lilacfox", XDG_STATE_HOME=STATE)
BATCH = ["198.18.0.20", "198.18.0.21", "198.18.0.22", "198.18.0.23"]
checks = lanrun.Checks(cli, log_path, ENV, timeout=120, found=lambda err, r: re.search(err, r.stderr, re.M))
run, log, check = checks.run, checks.log, checks.check

snmp_ini = os.path.join(work, "cfg", "snmp.ini")
os.makedirs(os.path.dirname(snmp_ini))
with open(snmp_ini, "w") as f:
    f.write("[community]\r\npublic=read\r\n")


def commanded(card, since=0):
    return checks.events("upgrade", card, since)


def backups(card):
    return sorted(glob.glob(os.path.join(BACKUPS, card + "_*.json")))


def upload(*devices, want, err=None, env=ENV, extra=()):
    return run("upload-config", "--file", snmp_ini, *extra, *devices, want=want, err=err, env=env)


# A dry run reads nothing and saves nothing.
upload("--batch-account", "admin", *BATCH, want=DONE, extra=["--dry-run"])
check(log() == [], f"the dry run reached the simulator: {log()}")
check(not os.path.exists(STATE), "the dry run wrote under XDG_STATE_HOME")

# What each card's backup must hold.
want = {c: run("config", "get", "--json", "admin@" + c, want=DONE).stdout for c in BATCH[:3]}
want["198.18.0.24"] = run("config", "get", "--json", "root@198.18.0.24", want=DONE,
                          env=dict(ENV, CORVANE_PASSWORD="own-secret")).stdout
start = len(log())

# The batch: the three that answer are saved, then commanded; the silent one is neither.
r = upload("--batch-account", "admin", *BATCH, want=FAILED,
           err=r"^198\.18\.0\.23: .*could not be read, so it is not told to fetch the file$")
# A line per card, as each ends.
check(sorted(r.stdout.splitlines()) == sorted(["198.18.0.23 not reached"] + [f"{c} done" for c in BATCH if c != "198.18.0.23"]),
      f"batch results:\n{r.stdout}")
events = log()[start:]
commands = [e for e in events if e.get("event") == "upgrade"]
check(sorted(e["card"] for e in commands) == BATCH[:3], f"commanded: {[e['card'] for e in commands]}")
# Each card is read (and backed up) before it is commanded: its reply comes
# first in the simulator's log (their times may share a millisecond).
for i, e in enumerate(events):
    if e.get("event") != "upgrade":
        continue
    read_first = any(x.get("event") == "configureReply" and x.get("card") == e["card"] for x in events[:i])
    check(read_first, f"{e['card']} was commanded before its configuration was read")
for card in BATCH[:3]:
    saved = backups(card)
    check(len(saved) == 1, f"{card}: backups {saved}")
    if saved:
        check(open(saved[0]).read() == want[card], f"{card}: the backup is not what config get --json printed")
        check(f"{card}: configuration saved in {saved[0]}\n" in r.stderr, f"{card}: the backup's path not told")
        fetched = os.path.join(STORE, card, "snmp.ini")
        check(os.path.exists(fetched) and os.stat(saved[0]).st_mtime_ns <= os.stat(fetched).st_mtime_ns,
              f"{card}: the file was fetched before the backup was written")
check(backups("198.18.0.23") == [], "the silent card has a backup")

# One card is read with its own account and password, as it is served.
start = len(log())
upload("root@198.18.0.24", want=DONE, env=dict(ENV, CORVANE_PASSWORD="own-secret"))
saved = backups("198.18.0.24")
check(len(saved) == 1 and open(saved[0]).read() == want["198.18.0.24"], f"198.18.0.24: backups {saved}")
check(len(commanded("198.18.0.24", start)) == 1, "198.18.0.24 was not commanded")

# No backup, no command: a refused read, or a backup that cannot be written.
blocked = os.path.join(work, "blocked")
open(blocked, "w").close()
cases = [
    # The refusal of the password stops every new card: the second is never asked.
    ("wrong batch password", dict(ENV, CORVANE_BATCH_PASSWORD="wrong"),
     r"no new card was commanded after a card refused the batch password",
     "198.18.0.20 refused (Error 2: account or password)\n198.18.0.21 not reached\n"),
    ("state home is a file", dict(ENV, XDG_STATE_HOME=blocked),
     r"^198\.18\.0\.21: its configuration could not be backed up, so it is not told to fetch the file: ",
     "198.18.0.20 not reached\n198.18.0.21 not reached\n"),
]
for name, env, err, lines in cases:
    start, before = len(log()), {c: backups(c) for c in BATCH[:2]}
    r = upload("--batch-account", "admin", *BATCH[:2], want=FAILED, err=err, env=env)
    check(r.stdout == lines, f"{name}: results\n{r.stdout}")
    check(not commanded("198.18.0.20", start) and not commanded("198.18.0.21", start), f"{name}: a card was commanded")
    check({c: backups(c) for c in BATCH[:2]} == before, f"{name}: a backup was written")

checks.end("upload-config backup")
