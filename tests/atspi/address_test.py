#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Types addresses into the running Corvane window in the test LAN as a user
at the keyboard does, keys sent through the accessibility bus: 192.168.1.20
into a fresh Add dialog gives the row 192.168.001.020; a card that Modify
zero-padded stays one row when Discover finds it again; in its
Configuration dialog the address retyped as 198.18.0.14 over the selected
one and the mask as 255.255.255.0 are what SetConfigure sends."""
import json
import os
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_test import LISTS, TITLE, app, find, press, wait_for  # noqa: E402
from config_test import button, dialog, field, rows, set_text  # noqa: E402

CARD = "198.18.0.10"
log_path = sys.argv[1]


def type_keys(keys):
    """Each key as a key press and release on the keyboard."""
    for k in keys:
        keysym = 0xFF08 if k == "\b" else ord(k)
        pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
        time.sleep(0.05)


def octets(root, label):
    return [find(root, lambda a, n=f"{label} octet {i}": a.name == n and a.getRole() != pyatspi.ROLE_LABEL)
            for i in range(1, 5)]


def shown(boxes):
    return ".".join(b.queryText().getText(0, -1) for b in boxes)


def expect_typed(boxes, what, expected):
    try:
        wait_for(f"{what} to read {expected}", lambda: True if shown(boxes) == expected else None, seconds=5)
    except SystemExit:
        raise SystemExit(f"FAIL: {what} reads {shown(boxes)!r}, not {expected!r}")
    print(f"typed into {what}: {expected}")


def retype(boxes, keys):
    """Into the first octet with its text selected, as tabbing in leaves it."""
    first = boxes[0]
    first.queryComponent().grabFocus()
    wait_for("the focus in the first octet",
             lambda: True if first.getState().contains(pyatspi.STATE_FOCUSED) else None, seconds=5)
    first.queryText().setSelection(0, 0, first.queryText().characterCount)
    type_keys(keys)


def main():
    application = wait_for("the application", app)
    window = wait_for("the main window", lambda: find(application, lambda a: a.name == TITLE))
    table = find(window, lambda a: a.getRole() in LISTS)

    # A fresh Add dialog: the first octet is selected, the address typed at once.
    press(button(window, "Add..."))
    add = wait_for("the IP & Account dialog", lambda: dialog(application, "IP & Account"))
    boxes = octets(add, "IP Address:")
    wait_for("the focus in the address", lambda: True if boxes[0].getState().contains(
        pyatspi.STATE_FOCUSED) else None, seconds=5)
    type_keys("192.168.1.20")
    expect_typed(boxes, "the Add dialog's address", "192.168.1.20")
    press(button(add, "OK"))
    wait_for("the row 192.168.001.020", lambda: True if "192.168.001.020" in rows(table) else None, seconds=10)
    print("the row reads 192.168.001.020")

    # The card found, its account set (Modify pads its address), found again: one row.
    discover = button(window, "Discover")
    for attempt in ("first", "second"):
        press(discover)
        wait_for(f"the {attempt} discovery to start", lambda: None if discover.getState().contains(
            pyatspi.STATE_ENABLED) else True, seconds=10)
        wait_for(f"the {attempt} discovery to end", lambda: True if discover.getState().contains(
            pyatspi.STATE_ENABLED) else None, seconds=30)
        if attempt == "first":
            if CARD not in rows(table):
                raise SystemExit(f"FAIL: Discover did not list {CARD}: {rows(table)}")
            press(button(window, "Modify..."))
            account = wait_for("the IP & Account dialog", lambda: dialog(application, "IP & Account"))
            set_text(field(account, "Account:"), "admin")
            set_text(field(account, "Password:"), "lilacfox")
            press(button(account, "OK"))
            wait_for("the account dialog to close", lambda: None if dialog(application, "IP & Account") else True)
    time.sleep(1)
    listed = rows(table)
    if listed != ["192.168.001.020", "198.018.000.010"]:
        raise SystemExit(f"FAIL: after Modify and Discover the list holds {listed}")
    ti = table.queryTable()
    if not ti.isRowSelected(1):
        raise SystemExit("FAIL: the selection left the card's row")
    print("Modify then Discover: one row per card,", listed)

    # The Configuration dialog: address and mask retyped over the selected octets.
    press(button(window, "Configuration..."))
    config = wait_for("the Configuration dialog", lambda: dialog(application, "Configuration"))
    ip, mask = octets(config, "*IP Address:"), octets(config, "*Subnet Mask:")
    wait_for("the card's values", lambda: True if shown(mask) == "255.255.0.0" else None, seconds=5)
    retype(ip, "198.18.0.14")
    expect_typed(ip, "*IP Address:", "198.18.0.14")
    retype(mask, "255.255.255.0")
    expect_typed(mask, "*Subnet Mask:", "255.255.255.0")
    press(button(config, "OK"))
    text = "Update successful."
    wait_for("the message " + text, lambda: find(application, lambda a: a.name == text or (
        a.getRole() == pyatspi.ROLE_LABEL and a.name == text)))
    entries = [json.loads(line) for line in open(log_path)]
    written = [e for e in entries if e.get("event") == "setConfigure"]
    if len(written) != 1 or written[0]["card"] != CARD:
        raise SystemExit(f"FAIL: SetConfigure went to {[w['card'] for w in written]}, not once to {CARD}")
    sent = written[0]["fields"]
    got = (sent.get("ipAddress"), sent.get("subnetMask"))
    if got != ("198.18.0.14", "255.255.255.0"):
        raise SystemExit(f"FAIL: SetConfigure sent address and mask {got}")
    print("SetConfigure sent 198.18.0.14 and 255.255.255.0, as typed")
    print("atspi address: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
