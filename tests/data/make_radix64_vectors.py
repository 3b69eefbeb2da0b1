#!/usr/bin/python3
"""Writes radix64_vectors.txt: inputs and their encodings by an encoder that
is not ours, passlib's h64 (Debian: python3-passlib), for the codec test.

h64 has our alphabet and byte order but leaves out the zero fill of a last
group that is short: the test appends "." (index 0) to a whole group of four.
Run it again only to add vectors: ./make_radix64_vectors.py > radix64_vectors.txt
"""
import random

from passlib.utils.binary import h64

rng = random.Random(3456)
inputs = [bytes(range(256)), bytes(256), b"\xff" * 255, b"abc", b"ab", b"a"]
inputs += [bytes([b]) for b in (0x00, 0x01, 0x3f, 0x40, 0x7f, 0x80, 0xfe, 0xff)]
inputs += [bytes(rng.randrange(256) for _ in range(n)) for n in range(1, 49)]
inputs += [bytes(rng.randrange(256) for _ in range(n)) for n in (382, 383, 384)]
# Request-like texts: tabs, high Latin-1 bytes and a raw key.
inputs += [b"Corvane\tDiscover\t", b"OmrikWebConfig\tSetConfigure\tOK\t", "Corvane\tSNMPv3\tadmin\tp\xe4ss\t".encode("latin-1")]

print("# input (hex) and passlib h64.encode_bytes of it; made by make_radix64_vectors.py")
for data in inputs:
    print(data.hex(), h64.encode_bytes(data).decode("ascii"))
