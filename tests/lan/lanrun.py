# SPDX-License-Identifier: GPL-3.0-or-later
"""What the test-LAN checks share: reading back a run (the files it left in
its folder, the simulator's log), running corvane-cli and gathering what is
wrong, and ending: every failure listed, exit status 1; else what passed."""
import json
import re
import subprocess
import sys


class Run:
    def __init__(self, out):
        self.out = out
        self.fail = []

    def read(self, name):
        with open(f"{self.out}/{name}") as f:
            return f.read()

    def log(self, name="sim.log"):
        with open(f"{self.out}/{name}") as f:
            return [json.loads(line) for line in f]

    def end(self, passed, shown=()):
        for f in self.fail:
            print("FAIL:", f)
        if self.fail:
            for name in shown:
                print(f"--- {name}\n" + self.read(name))
            sys.exit(1)
        print(passed)


def exit_statuses(header):
    """corvane-cli's exit statuses by name, as cli/ExitStatus.h declares them."""
    with open(header) as f:
        return {name: int(value) for name, value in re.findall(r"^\s*(\w+) = (\d+),", f.read(), re.M)}


class Checks:
    """A check script's runs of corvane-cli against the simulator, and what
    it finds wrong. found(err, result) says whether a run's output holds the
    text it must."""

    def __init__(self, cli, log_path, env, timeout=60, found=lambda err, r: err in r.stderr):
        self.cli, self.log_path, self.env, self.timeout, self.found = cli, log_path, env, timeout, found
        self.failures = []

    def run(self, *args, want, err=None, env=None):
        r = subprocess.run([self.cli, *args], capture_output=True, text=True, env=env or self.env,
                           timeout=self.timeout, stdin=subprocess.DEVNULL)
        what = " ".join(args)
        if r.returncode != want:
            self.failures.append(f"{what}: exit {r.returncode}, want {want}; stderr: {r.stderr.strip()}")
        elif err and not self.found(err, r):
            self.failures.append(f"{what}: output lacks {err!r}: {r.stderr.strip()}")
        print(f"ok  {what} -> {r.returncode}" if r.returncode == want else f"BAD {what} -> {r.returncode}")
        return r

    def log(self):
        with open(self.log_path) as f:
            return [json.loads(line) for line in f]

    def events(self, kind, card, since=0):
        return [e for e in self.log()[since:] if e.get("event") == kind and e.get("card") == card]

    def check(self, cond, message):
        if not cond:
            self.failures.append(message)

    def end(self, name):
        for f in self.failures:
            print("FAIL: " + f)
        print(f"{name}: {'failed' if self.failures else 'passed'}")
        sys.exit(1 if self.failures else 0)
