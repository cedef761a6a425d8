#!/usr/bin/env python3
"""Writes the seed files of the block reader's fuzz target into blocks-corpus/.

The show-file target's corpus (show-corpus/) holds one of these and a show
file our writer made of three small items.

The seeds are small hand-built containers: a scene-type file with a field,
a filter and a dump block, a show file with a ProjectInfo block and one file
block, and a field block stored at level 0. Payload bytes are arbitrary.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def pad4(b):
    return b + b'\0' * (-len(b) % 4)


def block(tag, sub, info, data, tag_field=12, stored_len=None):
    name = tag.encode().ljust(tag_field, b'\0') + sub.encode()
    name = name.ljust(24, b'\0')
    dl = len(data) if stored_len is None else stored_len
    return name + struct.pack('>III', len(info), dl, 0) + pad4(info) + pad4(data)


def top(kind):
    info = b'Halden'.ljust(16, b'\0') + struct.pack('>I', 0x5203010A) + bytes(range(16))
    return block('#ORBALT MBDF', kind, info, b'')


END = block('#END', '', b'', b'', tag_field=24)
payload = bytes((i * 7) & 0xFF for i in range(200))


def field(sub, level, data):
    stored = zlib.compress(data, level) if level else data
    return block('#MMS FIELD', sub, struct.pack('>BI', level, len(data)), stored)


def seeds():
    scene = top('Scene') + field('BAM', 6, payload)
    scene += block('#MMS FILTER', 'BAM', struct.pack('>BI', 6, 40), zlib.compress(b'\xA5' * 40, 6))
    scene += block('#MMS MFIELD', 'History', b'RT1 ' + struct.pack('>BI', 6, 64), zlib.compress(payload[:64], 0))
    scene += END
    show = top('ProjectFile') + field('', 6, payload)
    path = b'a.txt'
    show += block('#FILE', 'Snapshot', struct.pack('>HBBI', len(path), 0, 0, 0) + path, b'hello')
    show += END
    plain = top('Preset') + field('PresetInfo', 0, payload[:50]) + END
    return {'scene-three-kinds.bin': scene, 'show-info-and-file.bin': show, 'preset-level0.bin': plain}


if __name__ == '__main__':
    for name, data in seeds().items():
        with open(os.path.join(HERE, 'blocks-corpus', name), 'wb') as f:
            f.write(data)
