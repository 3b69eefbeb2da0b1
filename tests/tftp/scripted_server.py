#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A TFTP server for one read request that loses datagrams on purpose, to
see a client recover as real clients do. It never resends on its own (but
once, the final block), so only the client's resends move the fetch on:
the first request is lost, the answers come from a port of the transfer's
own, the first acknowledgement of block 2 is lost, a stray DATA comes from
a third port, and the first acknowledgement of the final block is lost.
Prints what it saw as JSON; every wait is bounded."""
import json
import socket
import sys
import time

port, path = int(sys.argv[1]), sys.argv[2]
content = open(path, "rb").read()
blocks = [content[i:i + 512] for i in range(0, len(content) + 1, 512)]
if len(blocks[-1]) == 512:
    blocks.append(b"")
seen = {}


def recv(sock, seconds):
    sock.settimeout(seconds)
    try:
        return sock.recvfrom(600)
    except socket.timeout:
        return None, None


listen = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
listen.bind(("127.0.0.1", port))
print("ready", flush=True)
first, client = recv(listen, 10)
t_first = time.monotonic()
second, client = recv(listen, 5)  # the first request was "lost"
seen["requestAgainAfter"] = round(time.monotonic() - t_first, 2) if second else None
transfer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
transfer.bind(("127.0.0.1", 0))
stray = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
stray.bind(("127.0.0.1", 0))
got_error_at_stray = False
for n, data in enumerate(blocks, start=1):
    packet = b"\0\3" + n.to_bytes(2, "big") + data
    transfer.sendto(packet, client)
    if n == 3:
        stray.sendto(packet, client)
        reply, _ = recv(stray, 3)
        got_error_at_stray = bool(reply) and reply[:4] == b"\0\5\0\5"
    ack, _ = recv(transfer, 5)
    if ack is None or ack[:4] != b"\0\4" + n.to_bytes(2, "big"):
        seen["stalledAt"] = n
        break
    if n == 2:  # that acknowledgement was "lost": the next one is the client's resend
        t_lost = time.monotonic()
        ack, _ = recv(transfer, 5)
        seen["ackAgainAfter"] = round(time.monotonic() - t_lost, 2) if ack else None
    if n == len(blocks):  # so was the final one: the final block goes again
        time.sleep(0.2)
        transfer.sendto(packet, client)
        ack, _ = recv(transfer, 3)
        seen["finalAckedAgain"] = bool(ack) and ack[:4] == b"\0\4" + n.to_bytes(2, "big")
seen["strayRefused"] = got_error_at_stray
print(json.dumps(seen), flush=True)
