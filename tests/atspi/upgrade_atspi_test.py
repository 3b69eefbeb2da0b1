#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A single upgrade driven through the accessibility bus, as a screen-reader
user would do it: the card added by hand with its account, Upgrade...,
Browse... and the file typed into the file dialog, Upgrade Now, the progress
window naming the card, and "Upload successful!" at the end.

    upgrade_atspi_test.py FIRMWARE ADDRESS ACCOUNT PASSWORD"""
import os
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_test import TITLE, app, find, press, wait_for  # noqa: E402

UPLOAD_SUCCESSFUL = "Upload successful!\nPlease wait for the process to be completed."


def named(root, name, role=None):
    return find(root, lambda a: a.name == name and (role is None or a.getRole() == role))


def field(root, name):
    return find(root, lambda a: a.name == name and a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
                                                                  pyatspi.ROLE_PASSWORD_TEXT))


def type_into(widget, text):
    editable = widget.queryEditableText()
    editable.deleteText(0, widget.queryText().characterCount)
    editable.insertText(0, text, len(text))


def button(root, name):
    return wait_for(f"the button {name!r}", lambda: named(root, name, pyatspi.ROLE_PUSH_BUTTON))


def dialog(application, title):
    return wait_for(f"the window {title!r}", lambda: find(
        application, lambda a: a.name == title and a.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME,
                                                                    pyatspi.ROLE_WINDOW)))


def message(application, text, seconds=60):
    return wait_for(f"the message {text!r}", lambda: find(
        application, lambda a: a.getRole() == pyatspi.ROLE_LABEL and a.name == text), seconds)


def add_card(application, window, address, account, password):
    press(button(window, "Add..."))
    d = dialog(application, "IP & Account")
    for i, octet in enumerate(address.split("."), 1):
        type_into(wait_for("an octet", lambda i=i: field(d, f"IP Address: octet {i}")), octet)
    type_into(field(d, "Account:"), account)
    type_into(field(d, "Password:"), password)
    press(button(d, "OK"))


def choose_file(application, path):
    """Types the path into the file dialog and opens it."""
    d = wait_for("the file dialog", lambda: find(
        application, lambda a: a.getRole() == pyatspi.ROLE_DIALOG and a.name not in ("Upgrade", "Batch Upgrade",
                                                                                    "Batch Configuration")
        and find(a, lambda b: b.getRole() == pyatspi.ROLE_PUSH_BUTTON and b.name in ("Open", "&Open")) is not None))
    name = wait_for("the file name field", lambda: find(
        d, lambda a: a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and "name" in (a.name or "").lower()))
    type_into(name, path)
    press(find(d, lambda b: b.getRole() == pyatspi.ROLE_PUSH_BUTTON and b.name in ("Open", "&Open")))


def main():
    firmware, address, account, password = sys.argv[1:5]
    application = wait_for("the application on the accessibility bus", app)
    window = wait_for("the main window", lambda: named(application, TITLE))
    add_card(application, window, address, account, password)
    padded = ".".join("%03d" % int(o) for o in address.split("."))
    table = find(window, lambda a: a.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE))
    wait_for("the card's row", lambda: True if table.queryTable().nRows == 1 else None)
    print(f"added {padded} with its account")

    press(button(window, "Upgrade..."))
    upgrade = dialog(application, "Upgrade")
    press(button(upgrade, "Browse..."))
    choose_file(application, firmware)
    shown = wait_for("the chosen path", lambda: (lambda f: f if f and f.queryText().getText(0, -1) == firmware
                                                 else None)(field(upgrade, "Firmware File Name:")))
    print("chose", shown.queryText().getText(0, -1))
    press(button(upgrade, "Upgrade Now"))

    caption = "Upgrading Now... " + padded
    progress = dialog(application, caption)
    bar = find(progress, lambda a: a.getRole() == pyatspi.ROLE_PROGRESS_BAR)
    if bar is None:
        raise SystemExit("FAIL: the progress window has no progress bar")
    values = set()
    end = time.time() + 60
    while time.time() < end:
        try:
            values.add(int(bar.queryValue().currentValue))
            if not progress.getState().contains(pyatspi.STATE_SHOWING):
                break
        except Exception:
            break  # the window has gone
        if find(application, lambda a: a.getRole() == pyatspi.ROLE_LABEL and a.name == UPLOAD_SUCCESSFUL):
            break
        time.sleep(0.1)
    print(f"the progress window {caption!r} showed the bar at {sorted(values)[:3]}... up to {max(values)}")
    message(application, UPLOAD_SUCCESSFUL)
    print("the card fetched the whole file: 'Upload successful!'")
    print("atspi upgrade: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
