#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Backup before change, config restore and --dry-run inside the test LAN
against the cards of backup_cards.json, checked with the simulator's log."""
import glob
import json
import os
import re
import stat
import sys

import lanrun

cli, log_path, status_header, work = sys.argv[1:5]
STATUS = lanrun.exit_statuses(status_header)
DONE, FAILED, BAD = (int(STATUS[k]) for k in ("Done", "Failed", "BadArguments"))
STATE = os.path.join(work, "state")
BACKUPS = os.path.join(STATE, "corvane", "backups")
ENV = dict(os.environ, CORVANE_PASSWORD="lilacfox", CORVANE_AUTH_PASSWORD="authpass1",
           CORVANE_PRIV_PASSWORD="privpass1", XDG_STATE_HOME=STATE)
checks = lanrun.Checks(cli, log_path, ENV, found=lambda err, r: err in r.stderr + r.stdout)
run, log, events, check = checks.run, checks.log, checks.events, checks.check


def backups():
    return sorted(glob.glob(os.path.join(BACKUPS, "*.json")))


# Dry runs first, on every command that changes a card: the simulator hears nothing.
planted = os.path.join(work, "planted.json")
with open(planted, "w") as f:
    json.dump({"hostName": "from-file", "webPort": 81, "hasUserLimits": True, "hasIPv6": True}, f)
dry_runs = [
    (["config", "set", "--dry-run", "admin@198.18.0.20", "hostName=dry", "webPort=81"], "hostName=dry"),
    (["config", "reset", "--dry-run", "admin@198.18.0.22"], "Reset (every setting"),
    (["config", "restore", "--dry-run", "admin@198.18.0.20", planted], "hostName=from-file"),
    (["snmpv3", "set-user", "--dry-run", "admin@198.18.0.20", "--index", "2", "--name", "ops", "--level", "priv"],
     "auth password ********"),
    (["snmpv3", "set-context", "--dry-run", "admin@198.18.0.20", "ctx"], "ctx"),
    (["snmpv3", "reset", "--dry-run", "admin@198.18.0.20"], "ResetSNMPv3"),
]
for args, shown in dry_runs:
    r = run(*args, want=DONE, err=shown)
    check("********" in r.stdout, f"{args}: the password is not shown as ********: {r.stdout}")
    for secret in ("lilacfox", "authpass1", "privpass1"):
        check(secret not in r.stdout + r.stderr, f"{args}: a password was printed")
check(log() == [], f"a dry run reached the simulator: {log()}")
check(backups() == [], "a dry run wrote a backup")

# set: the configuration as read is saved first, then written.
before = run("config", "get", "--json", "admin@198.18.0.20", want=DONE).stdout
run("config", "set", "admin@198.18.0.20", "hostName=ups-hall-2", "webPort=8081", "timeZone=9", want=DONE,
    err="198.18.0.20: configuration saved in")
saved = backups()
check(len(saved) == 1 and re.fullmatch(r"198\.18\.0\.20_\d{8}T\d{6}Z\.json", os.path.basename(saved[0] if saved else "")),
      f"backups after set: {saved}")
if saved:
    check(open(saved[0]).read() == before, "the backup is not the configuration as get --json printed it")
    check(stat.S_IMODE(os.stat(saved[0]).st_mode) == 0o600, "the backup's mode is not 0600")
    for d in (BACKUPS, os.path.dirname(BACKUPS)):
        check(stat.S_IMODE(os.stat(d).st_mode) == 0o700, f"{d} is not 0700")

    # restore: the card's configuration becomes the backup's, field for field.
    r = run("config", "restore", "admin@198.18.0.20", saved[0], want=DONE, err="configuration saved in")
    check(r.stdout == "198.18.0.20 verified\n", f"restore's line: {r.stdout}")
    first_read = events("configureReply", "198.18.0.20")[0]["fields"]
    written = events("setConfigure", "198.18.0.20")
    check(len(written) == 2 and written[-1]["fields"] == first_read,
          f"restore wrote {written[-1]['fields'] if written else None}, the card had {first_read}")
    after = run("config", "get", "--json", "admin@198.18.0.20", want=DONE).stdout
    check(after == before, f"after restore:\n{after}\nbefore:\n{before}")
    check(len(backups()) == 2, "restore saved no backup before writing")

    # Again: the card already holds it, so nothing is written and nothing saved.
    run("config", "restore", "admin@198.18.0.20", saved[0], want=DONE, err="already holds this configuration")
    check(len(events("setConfigure", "198.18.0.20")) == 2 and len(backups()) == 2, "an unchanged restore wrote")

    # A backup holding what "config set" refuses is refused with set's words
    # once the card is read (the backup says what goes to it), before
    # anything is written or saved, and quoted escaped.
    hostile = os.path.join(work, "hostile.json")
    with open(saved[0]) as f:
        doc = json.load(f)
    doc["systemContact"] = "\x1b]0;x\x07"
    with open(hostile, "w") as f:
        json.dump(doc, f)
    count, kept = len(events("setConfigure", "198.18.0.20")), len(backups())
    r = run("config", "restore", "admin@198.18.0.20", hostile, want=FAILED, err="systemContact holds a control character")
    check("\x1b" not in r.stderr + r.stdout, f"a raw ESC in the refusal: {r.stderr!r}")
    check(len(events("setConfigure", "198.18.0.20")) == count and len(backups()) == kept,
          "a restore wrote, or saved a backup for, what config set refuses")

    # A backup of another shape is refused once the card is read: nothing is written.
    run("config", "restore", "admin@198.18.0.21", saved[0], want=FAILED, err="this card is without user limits")
    check(not events("setConfigure", "198.18.0.21"), "a backup of another shape was written")

# A backup that cannot be written stops the change: nothing is sent.
blocked = os.path.join(work, "blocked")
open(blocked, "w").close()
count = len(events("setConfigure", "198.18.0.20"))
run("config", "set", "admin@198.18.0.20", "hostName=nope", want=FAILED, err="could not be backed up",
    env=dict(ENV, XDG_STATE_HOME=blocked))
run("config", "reset", "--yes", "admin@198.18.0.22", want=FAILED, err="could not be backed up",
    env=dict(ENV, XDG_STATE_HOME=blocked))
check(len(events("setConfigure", "198.18.0.20")) == count, "a set without its backup wrote the card")
check(not events("reset", "198.18.0.22"), "a reset without its backup reset the card")

# reset: saved first too.
pre_reset = run("config", "get", "--json", "admin@198.18.0.22", want=DONE).stdout
run("config", "reset", "--yes", "admin@198.18.0.22", want=DONE)
mine = [p for p in backups() if os.path.basename(p).startswith("198.18.0.22_")]
check(len(mine) == 1 and open(mine[0]).read() == pre_reset, f"backup before reset: {mine}")
check(len(events("reset", "198.18.0.22")) == 1, "the reset was not sent")

checks.end("config backup")
