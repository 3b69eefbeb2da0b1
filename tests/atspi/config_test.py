#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the running Corvane window in the test LAN as a screen-reader user
would: Discover, Modify (the card's account), Configuration..., a new host
name, OK. Checks that the card was sent SetConfigure with that name and every
other field as it reported them, that "Update successful." appears, and that
a card whose Discover reply appends and selects a row while the dialog is
open does not receive the write. With CORVANE_SHOTS set, the open dialog is
pictured there as configuration-dialog.png."""
import json
import os
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_test import LISTS, TITLE, app, find, find_all, press, wait_for  # noqa: E402

CARD, LATE = "198.18.0.10", "198.18.0.11"
log_path = sys.argv[1]


def log():
    return [json.loads(line) for line in open(log_path)]


def button(root, name):
    return find(root, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == name)


def field(root, name):
    return find(root, lambda a: a.name == name and a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
                                                                   pyatspi.ROLE_PASSWORD_TEXT))


def set_text(node, text):
    editable = node.queryEditableText()
    editable.deleteText(0, node.queryText().characterCount)
    editable.insertText(0, text, len(text))


def rows(table):
    ti = table.queryTable()
    return [ti.getAccessibleAt(r, 0).name for r in range(ti.nRows)]


def dialog(application, title):
    return find(application, lambda a: a.getRole() == pyatspi.ROLE_DIALOG and a.name == title)


def picture(name):
    shots = os.environ.get("CORVANE_SHOTS")
    if not shots:
        return
    ids = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in ids.splitlines():
        if f'"{name}"' in line:
            wid = line.split()[0]
            subprocess.run(["import", "-frame", "-window", wid, os.path.join(shots, "configuration-dialog.png")])
            print(f"pictured {name!r} in {shots}")
            return


def main():
    application = wait_for("the application", app)
    window = wait_for("the main window", lambda: find(application, lambda a: a.name == TITLE))
    table = find(window, lambda a: a.getRole() in LISTS)
    discover = button(window, "Discover")

    press(discover)
    wait_for(f"the row of {CARD}", lambda: True if CARD in rows(table) else None)
    wait_for("the end of the discovery", lambda: True if discover.getState().contains(
        pyatspi.STATE_ENABLED) else None, seconds=30)
    if LATE in rows(table):
        raise SystemExit(f"FAIL: {LATE} answered before the dialog could open; the test cannot show that the write keeps to its card")
    print("discovered:", rows(table))

    # The discovered row is selected; its account goes in through Modify.
    press(button(window, "Modify..."))
    account = wait_for("the IP & Account dialog", lambda: dialog(application, "IP & Account"))
    set_text(field(account, "Account:"), "admin")
    set_text(field(account, "Password:"), "lilacfox")
    press(button(account, "OK"))
    wait_for("the account dialog to close", lambda: None if dialog(application, "IP & Account") else True)

    press(button(window, "Configuration..."))
    config = wait_for("the Configuration dialog", lambda: dialog(application, "Configuration"))
    host = field(config, "*Host Name(NetBIOS):")
    shown = host.queryText().getText(0, -1)
    if shown != "ups-lab":
        raise SystemExit(f"FAIL: the host name field shows {shown!r}")
    picture("Configuration")

    # The late card's reply appends its row and selects it under the dialog.
    wait_for(f"the late row of {LATE}", lambda: True if LATE in rows(table) else None, seconds=40)
    ti = table.queryTable()
    selected = [r for r in range(ti.nRows) if ti.isRowSelected(r)]
    print("rows now:", rows(table), "selected:", selected)

    set_text(host, "ups-lab-2")
    press(button(config, "OK"))
    text = "Update successful."
    wait_for("the message " + text, lambda: find(application, lambda a: a.name == text or (
        a.getRole() == pyatspi.ROLE_LABEL and a.name == text)))
    print("the message reads", repr(text))

    entries = log()
    reply = [e for e in entries if e.get("event") == "configureReply" and e["card"] == CARD][-1]["fields"]
    written = [e for e in entries if e.get("event") == "setConfigure"]
    if len(written) != 1 or written[0]["card"] != CARD:
        raise SystemExit(f"FAIL: SetConfigure went to {[w['card'] for w in written]}, not once to {CARD}")
    sent = written[0]["fields"]
    diff = {k: (reply[k], sent.get(k)) for k in reply if reply[k] != sent.get(k)}
    if diff != {"hostName": ("ups-lab", "ups-lab-2")} or written[0]["count"] != 28:
        raise SystemExit(f"FAIL: SetConfigure differs from the card's reply in {diff} ({written[0]['count']} fields)")
    requests = [e for e in entries if e.get("event") == "request" and e.get("command") != "Discover"]
    if any(e["to"] == LATE for e in requests):
        raise SystemExit(f"FAIL: {LATE} was sent {[e['command'] for e in requests if e['to'] == LATE]}")
    print("SetConfigure to", CARD, "with the new host name and every other field as read")
    print("atspi config: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
