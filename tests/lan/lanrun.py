"""What a test-LAN check reads back from its run (the files the run left in
its folder, the simulator's log) and how it ends: every failure listed, the
files that tell why shown, exit status 1; else the line saying what passed."""
import json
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
