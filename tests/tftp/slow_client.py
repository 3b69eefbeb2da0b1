#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A lock-step TFTP client that takes its time (a pause before each
acknowledgement), bound to a chosen source address; for holding transfers
open. Prints the MD5 of what it fetched, or 'no reply'."""
import hashlib
import socket
import sys
import time

source, server, port, name, pause = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], float(sys.argv[5])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((source, 0))
s.settimeout(5)
s.sendto(b"\0\1" + name.encode() + b"\0octet\0", (server, port))
data, expected = bytearray(), 1
while True:
    try:
        pkt, peer = s.recvfrom(600)
    except socket.timeout:
        print("no reply" if expected == 1 else "stalled")
        sys.exit(1)
    if pkt[:2] != b"\0\3":
        print("unexpected", pkt[:4])
        sys.exit(1)
    block = int.from_bytes(pkt[2:4], "big")
    if block == expected:
        data += pkt[4:]
        expected += 1
    time.sleep(pause)
    s.sendto(b"\0\4" + pkt[2:4], peer)
    if block == expected - 1 and len(pkt) - 4 < 512:
        break
print(hashlib.md5(data).hexdigest())
