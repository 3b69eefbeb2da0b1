#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A batch configuration driven through the accessibility bus, in the test
LAN: a card added by hand (it never answers), Discover for the others,
Select All, Batch Configuration..., the file typed into the file dialog, the
batch account and password, Upload Now; then "Upload process completed."
and "Done" in the Configure column of every card but the silent one, which
reads "no response".

    upload_config_atspi_test.py FILE SILENT_ADDRESS CARDS"""
import os
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_test import TITLE, app, find, press, wait_for  # noqa: E402
from upgrade_atspi_test import add_card, button, choose_file, dialog, field, message, named, type_into  # noqa: E402

CONFIGURE_COLUMN = 8


def rows(table):
    ti = table.queryTable()
    return [[ti.getAccessibleAt(r, c).name for c in range(ti.nColumns)] for r in range(ti.nRows)]


def main():
    path, silent, cards = sys.argv[1], sys.argv[2], int(sys.argv[3])
    application = wait_for("the application on the accessibility bus", app)
    window = wait_for("the main window", lambda: named(application, TITLE))
    table = find(window, lambda a: a.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE))
    add_card(application, window, silent, "admin", "lilacfox")
    discover = button(window, "Discover")
    press(discover)
    wait_for(f"{cards} rows after Discover", lambda: True if table.queryTable().nRows == cards else None, 60)
    wait_for("the end of the discovery", lambda: True if discover.getState().contains(pyatspi.STATE_ENABLED) else None, 60)
    print("listed:", ", ".join(r[0] for r in rows(table)))
    press(button(window, "Select All"))

    press(button(window, "Batch Configuration..."))
    d = dialog(application, "Batch Configuration")
    press(button(d, "Browse..."))
    choose_file(application, path)
    wait_for("the chosen path", lambda: (lambda f: f if f and f.queryText().getText(0, -1) == path else None)(
        field(d, "Configuration File Name:")))
    type_into(field(d, "Account:"), "admin")
    type_into(field(d, "Password:"), "lilacfox")
    start = time.time()
    press(button(d, "Upload Now"))
    message(application, "Upload process completed.", 90)
    print(f"'Upload process completed.' after {time.time() - start:.1f} s")
    padded = ".".join("%03d" % int(o) for o in silent.split("."))
    marks = {r[0]: r[CONFIGURE_COLUMN] for r in rows(table)}
    want = {a: ("no response" if a == padded else "Done") for a in marks}
    if marks != want:
        raise SystemExit(f"FAIL: the Configure column reads {marks}, want {want}")
    print("the Configure column:", marks)
    print("atspi batch configuration: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
