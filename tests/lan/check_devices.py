#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks a discovered device list (corvane-cli discover --json) against the
cards a simulator description plays: every answering card once, every field
as the card sent it, no silent card."""
import ipaddress
import json
import sys


def expected_cards(description):
    cards = {}
    for c in description.get("cards", []):
        ip = c["ip"]
        mac = "00:19:" + ":".join("%02X" % b for b in ipaddress.IPv4Address(ip).packed)
        cards[ip] = dict(c, mac=c.get("mac", mac), version=c.get("version", "1.0"),
                         model=c.get("model", "QUIVA NMC"), host=c.get("host", "card-" + ip))
    for g in description.get("generate", []):
        first = ipaddress.IPv4Address(g["first"])
        for i in range(g.get("count", 1)):
            ip = first + i
            mac = "00:19:" + ":".join("%02X" % b for b in ip.packed)
            cards[str(ip)] = dict(g, mac=g.get("mac", mac), version=g.get("version", "1.0"),
                                  model=g.get("model", "QUIVA NMC"),
                                  host=g.get("hostPrefix", "card-") + str(i + 1))
    return cards


def main():
    description = json.load(open(sys.argv[1]))
    found = json.load(open(sys.argv[2]))
    cards = expected_cards(description)
    problems = []
    seen = set()
    for row in found:
        ip = row["ip"]
        if ip in seen:
            problems.append(f"{ip} listed twice")
        seen.add(ip)
        card = cards.get(ip)
        if card is None:
            problems.append(f"{ip} is not a simulated card")
            continue
        faults = card.get("faults", {})
        if faults.get("silent"):
            problems.append(f"silent card {ip} is listed")
        host = "" if faults.get("noHostField") else card["host"]
        for key, want in (("mac", card["mac"]), ("version", card["version"]),
                          ("model", card["model"]), ("hostName", host)):
            if row[key] != want:
                problems.append(f"{ip} {key}: {row[key]!r}, expected {want!r}")
    for ip, card in cards.items():
        if not card.get("faults", {}).get("silent") and ip not in seen:
            problems.append(f"{ip} is missing")
    answering = sum(1 for c in cards.values() if not c.get("faults", {}).get("silent"))
    print(f"{len(found)} devices listed, {answering} cards answer")
    for p in problems[:20]:
        print("  " + p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
