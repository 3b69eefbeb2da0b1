#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times two upgrades of every card from the running window, through the
accessibility bus: the transfer dialogs' Batch Upgrade (one card after the
other on the controller's tick; it verifies nothing, so the last card is
seen back by asking every card with corvane-cli identify), then "Upgrade
Checked Cards..." with 10 at once and its verification. Each time runs from
the button that starts it to the last card back with the image's version.

    window_fleet_bench.py BATCH_IMAGE FLEET_IMAGE CLI CARDS"""
import json
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "atspi"))
from atspi_test import LISTS, TITLE, app, find, press, wait_for  # noqa: E402
from fleet_atspi_test import cells, close_box, menu_item, ADDRESS, UPGRADE  # noqa: E402
from upgrade_atspi_test import button, choose_file, dialog, field, message, named, type_into  # noqa: E402

batch_image, fleet_image, cli, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])


def versions(addresses):
    done = subprocess.run([cli, "identify", "--json", "--parallel", "10"] + addresses, capture_output=True,
                          text=True, timeout=60)
    return {c["address"]: c.get("version") for c in json.loads(done.stdout or "[]")}


def main():
    application = wait_for("the application", app)
    window = wait_for("the main window", lambda: named(application, TITLE))
    table = find(window, lambda a: a.getRole() in LISTS)
    discover = button(window, "Discover")
    press(discover)
    wait_for(f"{count} rows", lambda: True if table.queryTable().nRows == count else None, 60)
    wait_for("the end of the discovery", lambda: True if discover.getState().contains(
        __import__("pyatspi").STATE_ENABLED) else None, 60)
    addresses = list(cells(table, ADDRESS))
    press(button(window, "Select All"))
    time.sleep(1)

    # The transfer dialogs' Batch Upgrade.
    press(button(window, "Batch Upgrade..."))
    d = wait_for("Batch Upgrade", lambda: dialog(application, "Batch Upgrade"))
    press(button(d, "Browse..."))
    choose_file(application, batch_image)
    wait_for("the chosen image", lambda: True if field(d, "Firmware File Name:").queryText().getText(0, -1)
             == batch_image else None)
    type_into(field(d, "Account:"), "admin")
    type_into(field(d, "Password:"), "lilacfox")
    start = time.time()
    press(button(d, "Upgrade Now"))
    message(application, "Upgrade process completed.", 270)
    completed = time.time() - start
    want = "1.7"
    while True:
        seen = versions(addresses)
        if all(seen.get(a) == want for a in addresses):
            break
        if time.time() - start > 270:
            raise SystemExit(f"FAIL: after the batch the cards run {seen}")
        time.sleep(0.2)
    back = time.time() - start
    ok = find(application, lambda a: a.getRole() == __import__("pyatspi").ROLE_PUSH_BUTTON and a.name == "OK")
    press(ok)
    print(f"Batch Upgrade: 'Upgrade process completed.' after {completed:.1f} s, every card back with {want} "
          f"after {back:.1f} s")

    # Upgrade Checked Cards, 10 at once, verified (the list found anew: the
    # accessibility bus may have dropped the old handle meanwhile).
    time.sleep(1)
    window = wait_for("the main window", lambda: named(application, TITLE))
    table = find(window, lambda a: a.getRole() in LISTS)
    d = menu_item(application, table, "Upgrade Checked Cards...", lambda: dialog(application, "Upgrade Checked Cards"))
    press(button(d, "Browse..."))
    choose_file(application, fleet_image)
    wait_for("the chosen image", lambda: True if field(d, "Firmware File Name:").queryText().getText(0, -1)
             == fleet_image else None)
    type_into(field(d, "Cards at once (1 to 10):"), "10")
    type_into(field(d, "First cards, before any other (0: none):"), "0")
    type_into(field(d, "Wait for each card up to (seconds):"), "120")
    start = time.time()
    press(button(d, "Upgrade Now"))
    text = close_box(application, f"{count} cards in ")
    took = time.time() - start
    marks = cells(table, UPGRADE)
    if any(m != "verified" for m in marks.values()):
        raise SystemExit(f"FAIL: {marks}")
    print(f"Upgrade Checked Cards, 10 at once: every card verified after {took:.1f} s ({text!r})")
    print(f"RESULT batch={back:.1f} fleet={took:.1f}")


if __name__ == "__main__":
    main()
