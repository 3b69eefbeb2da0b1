#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Sends a TFTP read request for a file no one serves to 127.0.0.1:69 and
prints the answer that comes back to port 3456 (where the server sends its
refusals) as hex, with the port it came from."""
import socket

s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 3456))
s.settimeout(1)
for attempt in range(30):  # the program may still be starting
    s.sendto(b"\0\1nothing.bin\0octet\0", ("127.0.0.1", 69))
    try:
        data, sender = s.recvfrom(64)
    except socket.timeout:
        continue
    print(data.hex(), sender[1])
    break
