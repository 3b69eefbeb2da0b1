#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window's fleet tools driven through the accessibility bus, in a test
LAN of 20 simulated cards, as a screen-reader user at the mouse and the
keyboard would: Discover, Select All, the list sorted by address, then from
the device list's right-click menu

  - "Upgrade Checked Cards..." with 5 at once and a canary of 2: every card
    upgraded and verified but the one that never comes back ("not back");
    its results saved with "Save Results...";
  - the same with that card first and a canary of 1: it fails and no other
    card is commanded ("not reached");
  - "Apply Settings to Checked Cards..." with two settings: every card
    written and verified, the one that holds them already "unchanged";
  - a card changed behind the window's back (corvane-cli config set), then
    "Check Checked Cards...": that card "differs", with what differs told.

    fleet_atspi_test.py FIRMWARE SIM_LOG CLI WORKDIR LOST HOLDS CHANGED"""
import json
import os
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_test import LISTS, TITLE, app, find, press, wait_for  # noqa: E402
from upgrade_atspi_test import button, choose_file, dialog, field, named, type_into  # noqa: E402

ADDRESS, UPGRADE, CONFIGURE = 0, 7, 8
# (The benchmark imports the helpers below with arguments of its own.)
firmware, log_path, cli, work, LOST, HOLDS, CHANGED = (sys.argv[1:8] + [""] * 7)[:7]


def log():
    return [json.loads(line) for line in open(log_path)]


def cells(table, column):
    ti = table.queryTable()
    return {ti.getAccessibleAt(r, ADDRESS).name: ti.getAccessibleAt(r, column).name for r in range(ti.nRows)}


def description(table, address, column):
    ti = table.queryTable()
    for r in range(ti.nRows):
        if ti.getAccessibleAt(r, ADDRESS).name == address:
            return ti.getAccessibleAt(r, column).description
    return None


def click(node, button_event="b1c"):
    ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(ext.x + ext.width // 2, ext.y + ext.height // 2, button_event)


def checked(table):
    ti = table.queryTable()
    return {ti.getAccessibleAt(r, ADDRESS).name for r in range(ti.nRows)
            if ti.getAccessibleAt(r, ADDRESS).getState().contains(pyatspi.STATE_CHECKED)}


def check_only(window, table, addresses):
    """Select All or Deselect All, then the rows' own boxes (a button's press
    is a short animation: its click comes after it)."""
    every = set(cells(table, ADDRESS))
    start, flip = (every, every - set(addresses)) if len(addresses) > len(every) / 2 else (set(), set(addresses))
    press(button(window, "Select All" if start else "Deselect All"))
    wait_for("the boxes set", lambda: True if checked(table) == start else None, 10)
    for a in flip:
        toggle(table, a)
    wait_for("the rows checked", lambda: True if checked(table) == set(addresses) else None, 10)


def key(keysym, times=1):
    for _ in range(times):
        pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
        time.sleep(0.05)


def toggle(table, address):
    """The row's check box from the keyboard: into the list, Home, Down to
    the row, Space."""
    order = list(cells(table, ADDRESS))
    if address not in order:
        raise SystemExit(f"FAIL: no row {address}")
    # A click on the host name of the row at the top puts the focus there.
    ext = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(ext.x + 200, ext.y + 30, "b1c")
    time.sleep(0.3)
    key(0xFF50)  # Home
    key(0xFF54, order.index(address))  # Down
    was = address in checked(table)
    key(0x20)  # Space
    wait_for(f"the box of {address} flipped", lambda: True if (address in checked(table)) != was else None, 5)


# The items of the list's menu by their mnemonics.
MNEMONICS = {"Upgrade Checked Cards...": "u", "Apply Settings to Checked Cards...": "s",
             "Check Checked Cards...": "c", "Save Results...": "r"}


def menu_item(application, table, name, opens):
    """Right-click on the list, then the item's mnemonic, as a user at the
    keyboard picks it from the menu; `opens` finds what the item opens."""
    for _ in range(3):
        click(table, "b3c")
        time.sleep(0.5)
        pyatspi.Registry.generateKeyboardEvent(ord(MNEMONICS[name]), None, pyatspi.KEY_SYM)
        try:
            return wait_for(f"what {name!r} opens", opens, seconds=5)
        except SystemExit:
            pyatspi.Registry.generateKeyboardEvent(0xFF1B, None, pyatspi.KEY_SYM)  # Escape
    raise SystemExit(f"FAIL: the list's right-click menu did not open {name!r}")


def close_box(application, starts):
    """Waits for the box whose text starts so, reads it and presses its OK."""
    def box():
        return find(application, lambda a: a.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and find(
            a, lambda b: b.getRole() == pyatspi.ROLE_LABEL and (b.name or "").startswith(starts)) is not None)
    found = wait_for(f"the box {starts!r}", box, seconds=150)
    text = find(found, lambda b: b.getRole() == pyatspi.ROLE_LABEL and (b.name or "").startswith(starts)).name
    press(button(found, "OK"))
    wait_for("the box to close", lambda: None if box() else True, seconds=10)
    return text


def tick(root, name):
    box = wait_for(f"the box {name!r}", lambda: find(root, lambda a: a.getRole() == pyatspi.ROLE_CHECK_BOX
                                                     and a.name == name))
    if not box.getState().contains(pyatspi.STATE_CHECKED):
        press(box)
        wait_for(f"{name!r} ticked", lambda: True if box.getState().contains(pyatspi.STATE_CHECKED) else None, 5)


def picture(name):
    """With CORVANE_SHOTS set, the screen as it is now."""
    shots = os.environ.get("CORVANE_SHOTS")
    if shots:
        subprocess.run(["import", "-window", "root", os.path.join(shots, name)], check=False)


def upgrade(application, table, at_once, first, wait, cards):
    d = menu_item(application, table, "Upgrade Checked Cards...", lambda: dialog(application, "Upgrade Checked Cards"))
    if field(d, "Firmware File Name:").queryText().getText(0, -1) != firmware:
        press(button(d, "Browse..."))
        choose_file(application, firmware)
        wait_for("the chosen image", lambda: True if field(d, "Firmware File Name:").queryText().getText(0, -1)
                 == firmware else None)
    info = field(d, "File Information:").queryText().getText(0, -1)
    print("the image:", info)
    type_into(field(d, "Cards at once (1 to 10):"), at_once)
    type_into(field(d, "First cards, before any other (0: none):"), first)
    type_into(field(d, "Wait for each card up to (seconds):"), wait)
    type_into(field(d, "Account:"), "admin")
    type_into(field(d, "Password:"), "lilacfox")
    start = time.time()
    press(button(d, "Upgrade Now"))
    wait_for("the progress window", lambda: dialog(application, "Upgrading Checked Cards"), seconds=20)
    time.sleep(3)
    picture(f"fleet-upgrade-{cards}.png")
    text = close_box(application, f"{cards} cards in ")
    print(f"after {time.time() - start:.0f} s: {text!r}")
    return text


def settings(application, table, item, title, ok):
    d = menu_item(application, table, item, lambda: dialog(application, title))
    tick(d, "1st Time Server Name or IP:")
    type_into(field(d, "1st Time Server Name or IP:"), "ntp.fleet.test")
    tick(d, "HTTP Server Port:")
    type_into(field(d, "HTTP Server Port:"), "8080")
    press(button(d, ok))


def main():
    application = wait_for("the application on the accessibility bus", app)
    window = wait_for("the main window", lambda: named(application, TITLE))
    table = find(window, lambda a: a.getRole() in LISTS)
    discover = button(window, "Discover")
    press(discover)
    wait_for("20 rows after Discover", lambda: True if table.queryTable().nRows == 20 else None, 60)
    wait_for("the end of the discovery", lambda: True if discover.getState().contains(pyatspi.STATE_ENABLED)
             else None, 60)
    # By address, so that the first cards are the first addresses.
    header = table.queryTable().getColumnHeader(ADDRESS)
    click(header)
    wait_for("the rows sorted by address", lambda: True if list(cells(table, ADDRESS)) == sorted(
        cells(table, ADDRESS), key=lambda a: [int(o) for o in a.split(".")]) else None, 10)
    addresses = list(cells(table, ADDRESS))
    check_only(window, table, addresses)
    print("listed and checked:", ", ".join(addresses))

    # 1. Five at once, a canary of two, verified.
    text = upgrade(application, table, "5", "2", "20", 20)
    marks = cells(table, UPGRADE)
    want = {a: ("not back" if a == LOST else "verified") for a in addresses}
    if marks != want:
        raise SystemExit(f"FAIL: the Upgrade column reads {marks}")
    if not text.endswith(": 19 verified, 1 not back"):
        raise SystemExit(f"FAIL: the closing box reads {text!r}")
    commanded = [e["card"] for e in log() if e.get("event") == "upgrade"]
    if sorted(commanded) != sorted(addresses):
        raise SystemExit(f"FAIL: commanded {commanded}")
    # The canary's whole turn, back with the new version, before any other.
    first_two = set(addresses[:2])
    if set(commanded[:2]) != first_two:
        raise SystemExit(f"FAIL: the first commanded were {commanded[:2]}, not the canary {first_two}")
    print("every card verified but", LOST, "which is not back; the canary", sorted(first_two), "first")

    save = menu_item(application, table, "Save Results...", lambda: find(
        application, lambda a: a.getRole() == pyatspi.ROLE_DIALOG and find(
            a, lambda b: b.getRole() == pyatspi.ROLE_PUSH_BUTTON and b.name in ("Save", "&Save")) is not None))
    name = wait_for("the file name field", lambda: find(save, lambda a: a.getRole() in (
        pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and "name" in (a.name or "").lower()))
    report = os.path.join(work, "upgrade-report.json")
    type_into(name, report)
    press(find(save, lambda b: b.getRole() == pyatspi.ROLE_PUSH_BUTTON and b.name in ("Save", "&Save")))
    wait_for("the saved report", lambda: True if os.path.exists(report) else None, 10)
    print("saved", report)

    # 2. The card that never came back first, a canary of one: it fails,
    # and no other card is commanded.
    others = [a for a in addresses if a != LOST][:2]
    check_only(window, table, [LOST] + others)
    click(header)  # descending: the lost card first
    wait_for("the rows sorted the other way", lambda: True if list(cells(table, ADDRESS))[0] == LOST else None, 10)
    before = len([e for e in log() if e.get("event") == "upgrade"])
    upgrade(application, table, "5", "1", "10", 3)
    marks = cells(table, UPGRADE)
    got = {a: marks[a] for a in [LOST] + others}
    if got != {LOST: "no response", others[0]: "not reached", others[1]: "not reached"}:
        raise SystemExit(f"FAIL: after the failed canary the rows read {got}")
    if len([e for e in log() if e.get("event") == "upgrade"]) != before:
        raise SystemExit("FAIL: a card was commanded after the canary failed")
    print("the canary", LOST, "failed; no other card was commanded:", got)

    # 3. Two settings on every card that answers; one holds them already.
    live = [a for a in addresses if a != LOST]
    check_only(window, table, live)
    settings(application, table, "Apply Settings to Checked Cards...", "Apply Settings to Checked Cards", "Apply")
    text = close_box(application, "19 cards in ")
    marks = cells(table, CONFIGURE)
    want = {a: ("unchanged" if a == HOLDS else "verified") for a in live}
    if {a: marks[a] for a in live} != want or marks[LOST] != "":
        raise SystemExit(f"FAIL: the Configure column reads {marks}")
    written = [e for e in log() if e.get("event") == "setConfigure"]
    if sorted(e["card"] for e in written) != sorted(a for a in live if a != HOLDS):
        raise SystemExit(f"FAIL: SetConfigure went to {[e['card'] for e in written]}")
    for e in written:
        if (e["fields"].get("timeServer1"), e["fields"].get("webPort")) != ("ntp.fleet.test", "8080"):
            raise SystemExit(f"FAIL: {e['card']} was written {e['fields']}")
    print(f"{text!r}: written and verified, {HOLDS} left unwritten")

    # 4. A card changed behind the window's back, then checked.
    env = dict(os.environ, CORVANE_PASSWORD="lilacfox")
    done = subprocess.run([cli, "config", "set", f"admin@{CHANGED}", "timeServer1=other.test"], env=env,
                          capture_output=True, text=True, timeout=30)
    if done.returncode != 0:
        raise SystemExit(f"FAIL: corvane-cli config set: {done.stdout}{done.stderr}")
    print("behind the window's back:", done.stdout.strip())
    settings(application, table, "Check Checked Cards...", "Check Checked Cards", "Check")
    text = close_box(application, "19 cards in ")
    marks = cells(table, CONFIGURE)
    want = {a: ("differs" if a == CHANGED else "matches") for a in live}
    if {a: marks[a] for a in live} != want:
        raise SystemExit(f"FAIL: after the check the Configure column reads {marks}")
    told = description(table, CHANGED, CONFIGURE)
    if told != "timeServer1=other.test (wanted ntp.fleet.test)":
        raise SystemExit(f"FAIL: the changed card's cell tells {told!r}")
    if len([e for e in log() if e.get("event") == "setConfigure"]) != len(written) + 1:
        raise SystemExit("FAIL: the check wrote to a card")
    print(f"{text!r}: {CHANGED} differs: {told}")
    print("atspi fleet tools: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
