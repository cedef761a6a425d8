#!/usr/bin/env python3
"""Writes the seed files of the fuzz targets.

container-corpus/: sample containers built from the file layout alone
(independently of the C++ encoder); the container tests compare the encoder's
output with these bytes, and the decoder's fuzz target starts from them.

record-corpus/: records of the synthetic test model of records_fixture.h
(a plain record in its current and older layout, an image record); the
import fuzz target starts from them.

Run: python3 make_fuzz_corpus.py"""
import os
import struct


def chunk(tag, data):
    pad = len(data) & 1
    return struct.pack(">BBHI", tag, pad, 0, len(data) + pad) + data + b"\0" * pad


def header(version, kind, cls, count, ident, name=None):
    body = struct.pack(">HBBHH", version, kind, cls, count, ident)
    if name is not None:
        body += name[:32].ljust(32, b"\0")
    return chunk(1, body)


def record_file(version, kind, records, base, cls=0x00, name=None):
    """records: list of (id, bytes); base: absolute offset of the file."""
    head = header(version, kind, cls, len(records), 0, name)
    index_len = 8 + 8 * len(records)
    at = base + len(head) + index_len
    entries, bodies = b"", b""
    for ident, data in records:
        entries += struct.pack(">HHI", ident, 0, at)
        body = chunk(3, data)
        bodies += body
        at += len(body)
    return head + chunk(2, entries) + bodies


def container(root_version, name, children, child_version):
    """children: list of (kind, records); one child file per entry."""
    head = header(root_version, 0, 0xC0, len(children), 0, name)
    at = len(head) + 8 + 8 * len(children)
    entries, bodies = b"", b""
    for kind, records in children:
        entries += struct.pack(">HHI", kind, 0, at)
        body = record_file(child_version(kind), kind, records, at)
        bodies += body
        at += len(body)
    return head + chunk(2, entries) + bodies


def tq_version(kind):
    return {138: 0x400, 140: 0x500, 61: 0x500}.get(kind, 0x170 if kind in TQ_KINDS else 0x100)


TQ_KINDS = set([16, 18, 32, 192, 75, 76, 96, 112] + list(range(128, 135)) + [138, 140] +
               list(range(49, 75)) + list(range(80, 85)) + list(range(240, 245)))

FILES = {
    "tq-three-runs.TQF": container(0x170, b"TQ", [
        (16, [(0, b"\x01\x02\x03\x04\x05")]),
        (49, [(3, bytes(range(8))), (4, b"\xff" * 2)]),
        (16, [(1, b"\xaa\xbb\xcc\xdd")]),
        (77, [(0xFFFE, b"\x10\x20\x30")]),
    ], tq_version),
    "tq-empty.TQF": container(0x170, b"TQ", [], tq_version),
    "jn8s-scene-and-current.JN8": container(0x350, b"JN8S", [
        (16, [(1, b"scene!")]),
        (81, [(0xFFFE, b"current")]),
    ], lambda kind: 0x350),
    "kx3b-setup.KX3": container(0x200, b"KX3B", [
        (80, [(0, b"\x00\x01\x02")]),
        (49, [(5, b"\x09" * 12)]),
    ], lambda kind: 0x100),
    "dv5-library.D5A": container(0x100, b"DV5", [
        (62, [(7, b"\x42" * 9)]),
    ], lambda kind: 0x100),
}


def shared_child(entries, records):
    """A damaged container whose root index names one child file `entries`
    times; the child's index names its one record `records` times. Read
    naively it yields entries * records records from a few kilobytes."""
    head = header(0x170, 0, 0xC0, entries, 0, b"TQ")
    child_at = len(head) + 8 + 8 * entries
    child_head = header(0x170, 16, 0x00, records, 0)
    record_at = child_at + len(child_head) + 8 + 8 * records
    child = (child_head + chunk(2, struct.pack(">HHI", 1, 0, record_at) * records) +
             chunk(3, b"\x5a" * 6))
    return head + chunk(2, struct.pack(">HHI", 16, 0, child_at) * entries) + child


def empty_records():
    """Empty library entries are records of length 0."""
    return container(0x170, b"TQ", [(49, [(1, b""), (2, b"\x07"), (3, b"")])], tq_version)


FILES["tq-shared-child.TQF"] = shared_child(500, 500)
FILES["tq-empty-records.TQF"] = empty_records()


def checksummed(record):
    words = len(record) // 4
    total = sum(struct.unpack_from(">I", record, 4 * i)[0] for i in range(words - 1)) & 0xFFFFFFFF
    return record[:4 * (words - 1)] + struct.pack(">I", ~total & 0xFFFFFFFF) + record[4 * words:]


def test_record(size, version, body):
    header = b"Seed record".ljust(16, b"\0") + struct.pack(">HBB", version, 0, 0) + bytes(8)
    return checksummed((header + body).ljust(size, b"\0"))


LEVELS = b"".join(struct.pack(">H", 100 + ch) for ch in range(8))
TRIMS = b"".join(struct.pack(">h", -ch) for ch in range(8))
RECORDS = {
    "plain-current.rec": test_record(96, 1, LEVELS + TRIMS + b"\x55\x0f" + bytes([9] * 16) + bytes(2) +
                                     struct.pack(">iiBB", -3, 4, 1, 3)),
    "plain-older.rec": test_record(64, 0, LEVELS + TRIMS),
    "image.rec": test_record(132, 0, LEVELS + TRIMS + b"\xff\x00\x00" + bytes([7] * 64)),
}


def write(folder, files):
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), folder)
    os.makedirs(out, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write("container-corpus", FILES)
    write("record-corpus", RECORDS)
