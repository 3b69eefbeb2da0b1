#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that every #include keeps to Corvane's layers.

    platform < window, wire, tftp < devices < operations < fleet < dialogs
      < app < cli, gui, cardsim

Fails on:
  - a Qt header outside gui/ (tests that test gui/, by including a gui/
    header, may use Qt too);
  - an include of a folder higher in the order than the including file's
    (folders on the same level may include each other);
  - the core (wire/, tftp/, devices/, operations/, fleet/) including window/: it
    owns no window and shows no dialog;
  - cli/ or cardsim/ including window/, dialogs/ or app/: the command line
    and the simulator stand on the core, never on a dialog or the main
    window;
  - launcher/ including anything of the project (it holds a capability: the
    C library only);
  - a source file in a folder that has no place in the order.
tests/, fuzz/ and bench/ may include any layer; no layer includes them.

There is no allow-list: every finding fails the check. Fix the include, or
move the code to where it belongs; do not teach this script an exception.

Usage: check_layers.py [--root DIR]   (default: the repository of this script)
"""
import argparse
import os
import re
import sys

RANKS = {
    "platform": 0,
    "window": 1, "wire": 1, "tftp": 1,
    "devices": 2,
    "operations": 3,
    "fleet": 4,
    "dialogs": 5,
    "app": 6,
    "cli": 7, "gui": 7, "cardsim": 7,
}
FREE = {"tests", "fuzz", "bench"}    # may include any layer
STANDALONE = {"launcher"}            # includes nothing of the project
NO_WINDOW = {"wire", "tftp", "devices", "operations", "fleet"}  # the core owns no window
NO_DIALOGS = {"cli", "cardsim"}      # beside the window, never on it
WINDOW_SIDE = {"window", "dialogs", "app"}
SOURCE = re.compile(r".*\.(h|hh|hpp|hxx|c|cc|cpp|cxx|ipp|inl)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Qt[A-Z]\w*(/.*)?|Q[A-Z]\w*|q[a-z0-9_]+\.h|ui_\w+\.h|moc_\w+\.cpp|\w+\.moc)$")
SKIPPED_DIRS = {".git", ".cache", "node_modules"}


def top_folder(root, path):
    rel = os.path.relpath(path, root)
    return rel.split(os.sep, 1)[0] if os.sep in rel else None


def project_folder(root, including_file, name):
    """The top folder of the project file an include names, or None."""
    candidates = [os.path.join(root, name), os.path.join(os.path.dirname(including_file), name)]
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if os.path.isfile(candidate) and not os.path.relpath(candidate, root).startswith(".."):
            return top_folder(root, candidate)
    # Not (yet) there, but written as a path into a layer: judge it by its folder.
    first = name.split("/", 1)[0]
    if "/" in name and (first in RANKS or first in FREE or first in STANDALONE):
        return first
    return None


def source_files(root):
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs
                            if d not in SKIPPED_DIRS and not d.startswith("build") and not d.startswith("."))
        for f in sorted(files):
            if SOURCE.match(f):
                yield os.path.join(directory, f)


def check_file(root, path):
    folder = top_folder(root, path)
    if folder is None:
        return []  # top-level files are no code of a layer
    rel = os.path.relpath(path, root)
    if folder not in RANKS and folder not in FREE and folder not in STANDALONE:
        if folder in {"docs", "scripts"}:
            return []
        return [f"{rel}:1: source file in {folder}/, which has no place in the layer order"]
    with open(path, encoding="utf-8", errors="replace") as f:
        includes = [(n, m.group(1), m.group(2)) for n, line in enumerate(f, 1) if (m := INCLUDE.match(line))]

    findings = []
    targets = [(n, name, project_folder(root, path, name)) for n, _, name in includes]
    tests_gui = folder == "tests" and any(t == "gui" for _, _, t in targets)
    for n, name, target in targets:
        where = f"{rel}:{n}: #include {name}"
        if target is None:
            if QT_HEADER.match(name.strip()) and folder != "gui" and not tests_gui:
                findings.append(f"{where}: a Qt header outside gui/")
            continue
        if folder in FREE:
            continue
        if folder in STANDALONE:
            if target != folder:
                findings.append(f"{where}: {folder}/ includes nothing of the project")
            continue
        if target == folder:
            continue
        if target in FREE or target in STANDALONE:
            findings.append(f"{where}: nothing includes {target}/")
        elif folder in NO_WINDOW and target == "window":
            findings.append(f"{where}: {folder}/ must not include window/")
        elif folder in NO_DIALOGS and target in WINDOW_SIDE:
            findings.append(f"{where}: {folder}/ must not include {target}/ (the window layer, a dialog or the main window)")
        elif RANKS.get(target, -1) > RANKS[folder]:
            findings.append(f"{where}: points up the layer order ({folder}/ is below {target}/)")
    return findings


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    root = os.path.abspath(parser.parse_args().root)
    findings = [f for path in source_files(root) for f in check_file(root, path)]
    for f in findings:
        print(f)
    if findings:
        print(f"{len(findings)} include(s) break the layers", file=sys.stderr)
        return 1
    print("includes keep to the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
