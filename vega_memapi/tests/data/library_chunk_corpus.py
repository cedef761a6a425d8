#!/usr/bin/env python3
"""Writes chunk-corpus/, the seed files of vega_library_chunks_fuzz, from the
chunk header layout of library entries: a framework record and rack data
chunk, the same with big-endian headers, a plain record, and a chunk whose
length runs past the end.

Run: python3 library_chunk_corpus.py"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(name, data, order="l"):
    fmt = "<" if order == "l" else ">"
    return (bytes([0xFF, ord(order), 0, 0]) + struct.pack(fmt + "I", 20) + name.encode().ljust(8, b"\0")
            + struct.pack(fmt + "I", len(data)) + data)


def main():
    out = os.path.join(HERE, "chunk-corpus")
    os.makedirs(out, exist_ok=True)
    files = {
        "memapi-and-mms.bin": chunk("MEMAPI", bytes(range(40))) + chunk("MMS", bytes(12)),
        "big-endian.bin": chunk("MEMAPI", bytes(8), "b") + chunk("MMS", bytes(4), "b"),
        "plain-record.bin": bytes(range(1, 33)),
        "length-past-end.bin": chunk("MEMAPI", bytes(8))[:-4],
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
