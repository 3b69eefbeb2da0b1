#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""scripts/check_layers.py on small trees: each case is a tree and the
findings it must give (file:line and the rule), none for a clean tree."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

# A tree every case starts from: one header per layer that others include.
BASE = {f"{d}/{d.capitalize()}.h": "#pragma once\n" for d in
        ["platform", "window", "wire", "tftp", "devices", "operations", "dialogs", "app", "cli", "gui",
         "cardsim"]}
BASE["tests/Support.h"] = "#pragma once\n"

CASES = [
    ("every layer including what lies below, its own folder and its peers", {
        "app/App.cpp": '#include "app/App.h"\n#include "dialogs/Dialogs.h"\n#include "platform/Platform.h"\n'
                       '#include <vector>\n#include <sys/socket.h>\n',
        "operations/Job.cpp": '#include "devices/Devices.h"\n#include "Operations.h"\n#include "tftp/Tftp.h"\n',
        "tftp/Server.cpp": '#include "wire/Wire.h"\n#include "platform/Platform.h"\n',
        "cli/Main.cpp": '#include "operations/Operations.h"\n#include "devices/Devices.h"\n',
        "cardsim/Sim.cpp": '#include "wire/Wire.h"\n',
        "gui/Main.cpp": '#include <QApplication>\n#include <QtCore/qglobal.h>\n#include "ui_Dialog102.h"\n'
                        '#include "app/App.h"\n',
        "tests/GuiTest.cpp": '#include <QTimer>\n#include "gui/Gui.h"\n#include "cli/Cli.h"\n',
        "fuzz/Target.cpp": '#include "app/App.h"\n#include "tests/Support.h"\n',
        "launcher/launcher.c": "#include <stdio.h>\n#include <sys/prctl.h>\n",
        "docs/example.cpp": '#include <QWidget>\n',
    }, []),
    ("a Qt header in the core", {"app/App.cpp": '#include "app/App.h"\n#include <QString>\n'},
     ["app/App.cpp:2: #include QString: a Qt header outside gui/"]),
    ("a Qt module header and a generated form in the CLI",
     {"cli/Main.cpp": '#include <QtCore/QTimer>\n#include "ui_Dialog130.h"\n'},
     ["cli/Main.cpp:1: #include QtCore/QTimer: a Qt header", "cli/Main.cpp:2: #include ui_Dialog130.h: a Qt header"]),
    ("a test that tests no gui/ using Qt", {"tests/CoreTest.cpp": '#include "app/App.h"\n#include <QTimer>\n'},
     ["tests/CoreTest.cpp:2: #include QTimer: a Qt header"]),
    ("a benchmark using Qt", {"bench/Bench.cpp": '#include <QCoreApplication>\n'},
     ["bench/Bench.cpp:1: #include QCoreApplication: a Qt header"]),
    ("an include pointing up", {"platform/Files.cpp": '#include "platform/Platform.h"\n\n#include "app/App.h"\n'},
     ["platform/Files.cpp:3: #include app/App.h: points up the layer order"]),
    ("an include pointing up by a relative path",
     {"wire/Codec.cpp": '#include "../operations/Operations.h"\n'},
     ["wire/Codec.cpp:1: #include ../operations/Operations.h: points up the layer order"]),
    ("the window layer in the core", {
        "tftp/Server.h": '#pragma once\n#include "window/Window.h"\n',
        "operations/Controller.h": ' # include "window/Window.h"\n',
        "devices/List.h": '#include "window/Window.h"\n'},
     ["operations/Controller.h:1: #include window/Window.h: operations/ must not include window/",
      "tftp/Server.h:2: #include window/Window.h: tftp/ must not include window/",
      "devices/List.h:1: #include window/Window.h: devices/ must not include window/"]),
    ("a dialog in the core", {"operations/Config.cpp": '#include "dialogs/Dialogs.h"\n'},
     ["operations/Config.cpp:1: #include dialogs/Dialogs.h: points up the layer order"]),
    ("the command line and the simulator on the window side", {
        "cli/Config.cpp": '#include "app/App.h"\n#include "dialogs/Dialogs.h"\n#include "window/Window.h"\n',
        "cardsim/Sim.cpp": '#include "dialogs/Dialogs.h"\n'},
     ["cli/Config.cpp:1: #include app/App.h: cli/ must not include app/",
      "cli/Config.cpp:2: #include dialogs/Dialogs.h: cli/ must not include dialogs/",
      "cli/Config.cpp:3: #include window/Window.h: cli/ must not include window/",
      "cardsim/Sim.cpp:1: #include dialogs/Dialogs.h: cardsim/ must not include dialogs/"]),
    ("a program including the tests' support",
     {"cardsim/Sim.cpp": '#include "tests/Support.h"\n'},
     ["cardsim/Sim.cpp:1: #include tests/Support.h: nothing includes tests/"]),
    ("the launcher including the project", {"launcher/launcher.c": '#include "platform/Platform.h"\n'},
     ["launcher/launcher.c:1: #include platform/Platform.h: launcher/ includes nothing of the project"]),
    ("a source folder with no place in the order", {"extras/Thing.cpp": "int x;\n"},
     ["extras/Thing.cpp:1: source file in extras/"]),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, content in {**BASE, **files}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(content)
        p = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        return p.returncode, [line for line in p.stdout.splitlines() if line != "includes keep to the layers"]


def main():
    failures = 0
    for name, files, expected in CASES:
        status, findings = run(files)
        ok = status == (1 if expected else 0) and len(findings) == len(expected) and all(
            any(f.startswith(e) for f in findings) for e in expected)
        print(("ok: " if ok else "FAIL: ") + name)
        if not ok:
            failures += 1
            print(f"  exit {status}, findings:", *findings, sep="\n    ")
            print("  expected:", *expected, sep="\n    ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
