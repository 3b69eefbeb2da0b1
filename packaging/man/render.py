#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Renders a manual page from its Markdown source with pandoc.

A line "<!-- COMMANDS -->" in the source becomes one section per command of
corvane-cli, written from the program's own command table
(corvane-cli --completion-data), so that the page lists every command the
program has; "<!-- ENVIRONMENT -->" becomes the environment variables it
reads, from the same table. The version and the date come from the arguments and the
changelog, never from the clock, so the same sources give the same page.
"""
import argparse
import email.utils
import re
import string
import subprocess
import sys


def escape(text):
    # Generated text is plain: every ASCII punctuation mark is escaped so that
    # nothing in a help text is taken for Markdown.
    return "".join("\\" + c if c in string.punctuation else c for c in text)


def commands_section(cli):
    data = subprocess.run([cli, "--completion-data"], check=True, capture_output=True, text=True).stdout
    root, sections = None, []
    for line in data.splitlines():
        kind, path, *fields = line.split("\t")
        if kind == "command":
            if root is None:
                root = path
                continue
            synopsis, summary, description = fields
            words = synopsis.split(" ")
            heading = " ".join(f"**{escape(w)}**" if w == w.lower() else f"*{escape(w)}*" for w in words)
            sections.append([f"## {heading}", "", escape(description), ""])
            continue
        if path == root:
            continue  # the program's own options have their section
        if kind == "option":
            name, value, text = fields
            sections[-1] += [f"**{escape(name)}** *{escape(value)}*", f":   {escape(text)}", ""]
        elif kind == "flag":
            name, text = fields
            sections[-1] += [f"**{escape(name)}**", f":   {escape(text)}", ""]
        elif kind == "argument":
            name, text = fields
            sections[-1] += [f"*{escape(name)}*", f":   {escape(text)}", ""]
    if not sections:
        sys.exit(f"{cli} --completion-data listed no command")
    return "\n".join(line for s in sections for line in s)


def environment_section(cli):
    data = subprocess.run([cli, "--completion-data"], check=True, capture_output=True, text=True).stdout
    entries = []
    for line in data.splitlines():
        kind, path, *fields = line.split("\t")
        if kind == "environment":
            name, text = fields
            heading = ", ".join(f"**{escape(n)}**" for n in name.split(", "))
            entries += [heading, f":   {escape(text)}", ""]
    if not entries:
        sys.exit(f"{cli} --completion-data listed no environment variable")
    return "\n".join(entries)


def changelog_date(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^ -- .*?>  (.*)$", line)
            if m:
                return email.utils.parsedate_to_datetime(m.group(1)).date().isoformat()
    sys.exit(f"{path}: no trailer line with a date")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("source")
    ap.add_argument("output")
    ap.add_argument("--version", required=True)
    ap.add_argument("--changelog", required=True)
    ap.add_argument("--cli", help="corvane-cli, for the COMMANDS section")
    ap.add_argument("--pandoc", default="pandoc")
    args = ap.parse_args()

    with open(args.source, encoding="utf-8") as f:
        text = f.read()
    marker = "<!-- COMMANDS -->"
    if marker in text:
        if not args.cli:
            sys.exit(f"{args.source} lists the commands: --cli is needed")
        text = text.replace(marker, commands_section(args.cli))
    marker = "<!-- ENVIRONMENT -->"
    if marker in text:
        if not args.cli:
            sys.exit(f"{args.source} lists the environment: --cli is needed")
        text = text.replace(marker, environment_section(args.cli))
    page = subprocess.run(
        [args.pandoc, "--standalone", "--from", "markdown-smart", "--to", "man",
         "--metadata", f"footer=Corvane {args.version}", "--metadata", f"date={changelog_date(args.changelog)}"],
        input=text, check=True, capture_output=True, text=True).stdout
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
