#!/usr/bin/env python3
"""Writes the seed files of the JN8S record import fuzz target: one byte that
picks the library (0-10) or collection (11-46), then a stored record of that
kind's current layout (zero values, the layout version and variant in the
header, a correct checksum), and one record cut short.

Run: python3 make_fuzz_corpus.py"""
import os
import struct


def record(size, version, variant=0):
    body = bytearray(size)
    struct.pack_into(">H", body, 16, version)
    body[19] = variant
    end = (size & ~3) - 4
    total = sum(struct.unpack_from(">I", body, i)[0] for i in range(0, end, 4)) & 0xFFFFFFFF
    struct.pack_into(">I", body, end, (~total) & 0xFFFFFFFF)
    return bytes(body)


SEEDS = {
    "scene.rec": (0, record(14856, 4)),
    "input-channel.rec": (3, record(328, 1)),
    "output-channel-variant-1.rec": (4, record(124, 0, 1)),
    "dynamics-variant-4.rec": (7, record(44, 0, 4)),
    "setup-collection.rec": (11, record(1828, 3)),
    "unit-collection.rec": (11 + 22, record(568, 2)),
    "scene-cut-short.rec": (0, record(14856, 4)[:14855]),
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "record-corpus")
os.makedirs(here, exist_ok=True)
for name, (target, data) in SEEDS.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(bytes([target]) + data)
