#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the running Corvane window through the accessibility bus, as a
screen-reader user would: finds the main window's buttons by name, reads the
device list's column headers, opens "Add...", inserts texts into the
account field (only what can be sent as typed stays) and meets the warning
that an empty address gets."""
import sys
import time

import pyatspi

TITLE = "QUIVA Configurator v2.0.24"
BUTTONS = ["Discover", "Configuration...", "Upgrade...", "Add...", "Modify...", "Remove",
           "Select All", "Deselect All", "Batch Upgrade...", "Batch Configuration..."]
HEADERS = ["IP Address", "Host Name", "Account", "Password", "Version", "Model/Product",
           "Mac Address", "Upgrade", "Configure"]


LISTS = (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE)


def children(node):
    # The list's cells are read through its table interface, not walked.
    return [] if node.getRole() in LISTS else list(node)


def find(root, pred, depth=0):
    if root is None or depth > 40:
        return None
    try:
        if pred(root):
            return root
        for child in children(root):
            hit = find(child, pred, depth + 1)
            if hit is not None:
                return hit
    except Exception:
        return None
    return None


def find_all(root, pred, out, depth=0):
    if root is None or depth > 40:
        return out
    try:
        if pred(root):
            out.append(root)
        for child in children(root):
            find_all(child, pred, out, depth + 1)
    except Exception:
        pass
    return out


def wait_for(what, fn, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        hit = fn()
        if hit is not None:
            return hit
        time.sleep(0.2)
    raise SystemExit(f"FAIL: {what} did not appear")


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    return find(desktop, lambda a: a.getRole() == pyatspi.ROLE_APPLICATION and "corvane" in (a.name or "").lower())


def press(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "SetFocus") or i == 0:
            action.doAction(i)
            return
    raise SystemExit(f"FAIL: {button.name} cannot be pressed")


def main():
    application = wait_for("the application on the accessibility bus", app)
    window = wait_for("the main window", lambda: find(application, lambda a: a.name == TITLE))
    print(f"found window {window.name!r}")

    buttons = {b.name: b for b in find_all(window, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON, [])}
    missing = [b for b in BUTTONS if b not in buttons]
    if missing:
        raise SystemExit(f"FAIL: buttons without their names: {missing}; found {sorted(buttons)}")
    print(f"found all {len(BUTTONS)} command buttons by name")

    table = find(window, lambda a: a.getRole() in LISTS)
    if table is None:
        raise SystemExit("FAIL: the device list is not exposed as a table")
    ti = table.queryTable()
    headers = []
    for c in range(ti.nColumns):
        h = ti.getColumnHeader(c)
        headers.append(h.name if h is not None else ti.getColumnDescription(c))
    if headers != HEADERS:
        raise SystemExit(f"FAIL: column headers {headers}")
    print("read the nine column headers:", ", ".join(headers))

    for name in ("Subnet:", "IPv4 Mask / IPv6 Prefix length:", "LAN"):
        hits = find_all(window, lambda a, n=name: a.name == n, [])
        if not any(h.getRole() != pyatspi.ROLE_LABEL for h in hits):
            raise SystemExit(f"FAIL: no field named {name!r}: {[h.getRoleName() for h in hits]}")
    print("the subnet fields carry their labels as names")
    combo = find(window, lambda a: a.getRole() == pyatspi.ROLE_COMBO_BOX)
    if combo is None or combo.name != "LAN":
        raise SystemExit(f"FAIL: the local-address list is named {combo.name if combo else None!r}, not 'LAN'")
    print("the local-address list is named 'LAN'")

    press(buttons["Add..."])
    dialog = wait_for("the IP & Account dialog", lambda: find(application, lambda a: a.name == "IP & Account"))
    for name in ("IP Address: octet 1", "Account:", "Password:"):
        if find(dialog, lambda a, n=name: a.name == n) is None:
            raise SystemExit(f"FAIL: the dialog has no field named {name!r}")
    # Text inserted through the accessibility bus meets the typing rule:
    # nothing outside Latin-1, no tab; the rest arrives as inserted.
    account = find(dialog, lambda a: a.name == "Account:" and a.getRole() != pyatspi.ROLE_LABEL)
    for inserted, expected in (("adm\u20acin", ""), ("ad\tmin", ""), ("adminé", "adminé")):
        account.queryEditableText().insertText(0, inserted, len(inserted))
        shown = account.queryText().getText(0, -1)
        if shown != expected:
            raise SystemExit(f"FAIL: inserting {inserted!r} into Account: left {shown!r}, not {expected!r}")
        print(f"inserting {inserted!r} into Account: {shown!r}")
    ok = find(dialog, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == "OK")
    # Clear the first octet so the address is incomplete, then confirm.
    octet = find(dialog, lambda a: a.name == "IP Address: octet 1")
    octet.queryEditableText().deleteText(0, 3)
    press(ok)
    text = "Please fill in the IP Address field!"
    box = wait_for("the warning", lambda: find(application, lambda a: a.name == text or (
        a.getRole() == pyatspi.ROLE_LABEL and a.name == text)))
    print(f"the warning reads {box.name!r}")
    print("atspi: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
