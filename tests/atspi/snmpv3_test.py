#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the running Corvane window in the test LAN as a screen-reader user
would: Discover, Modify (the card's account), Configuration..., SNMPv3...
The SNMPv3 dialog opens over the still open Configuration dialog and shows
the card's eight users; Update Context Name writes the context (twice, as
every SNMPv3 write goes) and "Update SNMPv3 USM successfully." appears."""
import json
import os
import sys

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_test import LISTS, TITLE, app, find, press, wait_for  # noqa: E402
from config_test import button, dialog, field, rows, set_text  # noqa: E402

CARD = "198.18.0.10"
USERS = ["admin", "operator", "monitor", "guest", "nms", "backup", "", ""]
log_path = sys.argv[1]


def main():
    application = wait_for("the application", app)
    window = wait_for("the main window", lambda: find(application, lambda a: a.name == TITLE))
    table = find(window, lambda a: a.getRole() in LISTS)
    discover = button(window, "Discover")
    press(discover)
    wait_for(f"the row of {CARD}", lambda: True if CARD in rows(table) else None)
    wait_for("the end of the discovery", lambda: True if discover.getState().contains(
        pyatspi.STATE_ENABLED) else None, seconds=30)

    press(button(window, "Modify..."))
    account = wait_for("the IP & Account dialog", lambda: dialog(application, "IP & Account"))
    set_text(field(account, "Account:"), "admin")
    set_text(field(account, "Password:"), "lilacfox")
    press(button(account, "OK"))
    wait_for("the account dialog to close", lambda: None if dialog(application, "IP & Account") else True)

    press(button(window, "Configuration..."))
    config = wait_for("the Configuration dialog", lambda: dialog(application, "Configuration"))
    press(button(config, "SNMPv3..."))
    usm = wait_for("the SNMPv3 dialog", lambda: dialog(application, "SNMPv3 USM"))
    if not dialog(application, "Configuration"):
        raise SystemExit("FAIL: the Configuration dialog closed when the SNMPv3 dialog opened")
    shown = [field(usm, f"{i}. User Name").queryText().getText(0, -1) for i in range(1, 9)]
    if shown != USERS:
        raise SystemExit(f"FAIL: the SNMPv3 dialog shows the users {shown}, want {USERS}")
    print("the SNMPv3 dialog shows", shown)

    press(button(usm, "Update Context Name"))
    text = "Update SNMPv3 USM successfully."
    wait_for("the message " + text, lambda: find(application, lambda a: a.name == text))
    entries = [json.loads(line) for line in open(log_path)]
    writes = [e for e in entries if e.get("event") == "setUsm" and e.get("form") == "context"]
    if len(writes) != 2 or any(w.get("contextName") != "public" for w in writes):
        raise SystemExit(f"FAIL: the context writes were {writes}")
    print("the context went to the card twice")
    print("atspi snmpv3: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
