#!/usr/bin/env python3
"""Writes the seed files of the TQ file fuzz target into tq-corpus/.

Each seed is a small TQ container: a current-memory record, a library
record, a Coral rack entry (record and rack chunks) and a short scene entry,
once with this program's own-file mark and once without it.
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MARK = b"MIXPORT DESIGNED LAYOUTS 1"


def checksum(record):
    words = len(record) // 4
    total = sum(struct.unpack(">%dI" % (words - 1), record[:4 * (words - 1)])) & 0xFFFFFFFF
    return record[:4 * (words - 1)] + struct.pack(">I", ~total & 0xFFFFFFFF) + record[4 * words:]


def designed(size, version, variant=0, title=b"Seed record     "):
    body = title[:16].ljust(16) + struct.pack(">HBB", version, 0, variant) + struct.pack(">II", 0, 28)
    return checksum(body + bytes(size - len(body)))


def chunk(name, data):
    return b"\xffl\x00\x00" + struct.pack("<I", 20) + name.ljust(8, b"\0") + struct.pack("<I", len(data)) + data


def chunk_header(tag, length, pad=0):
    return struct.pack(">BBHI", tag, pad, 0, length)


def container(name, files):
    header = struct.pack(">HBBHH", 0x170, 0, 0xC0, len(files), 0) + name.ljust(32, b"\0")[:32]
    out = chunk_header(1, 40) + header + chunk_header(2, 8 * len(files))
    base = len(out) + 8 * len(files)
    index = b""
    bodies = b""
    for kind, records in files:
        # Record offsets are absolute: each child is laid out at its place.
        body = relocate(kind, records, base + len(bodies))
        index += struct.pack(">HHI", kind, 0, base + len(bodies))
        bodies += body
    return out + index + bodies


def relocate(kind, records, start):
    header = struct.pack(">HBBHH", 0x170, kind, 0, len(records), 0)
    out = chunk_header(1, 8) + header + chunk_header(2, 8 * len(records))
    position = start + len(out) + 8 * len(records)
    entries = b""
    bodies = b""
    for rid, data in records:
        pad = len(data) & 1
        body = chunk_header(3, len(data) + pad, pad) + data + b"\0" * pad
        entries += struct.pack(">HHI", rid, 0, position)
        bodies += body
        position += len(body)
    return out + entries + bodies


def main():
    files = [
        (81, [(0, designed(9016, 8))]),
        (49, [(45, designed(72, 2))]),
        (128, [(3, chunk(b"MEMAPI", designed(32, 0)) + chunk(b"MMS", b"MMSX" + bytes(60)))]),
        (16, [(1, chunk(b"MEMAPI", designed(100, 6)))]),
    ]
    folder = os.path.join(HERE, "tq-corpus")
    os.makedirs(folder, exist_ok=True)
    for label, name in (("own-file", b"TQ\0" + MARK), ("foreign-file", b"TQ")):
        with open(os.path.join(folder, f"show-{label}.TQF"), "wb") as f:
            f.write(container(name, files))


if __name__ == "__main__":
    main()
