#!/usr/bin/env python3
"""Builds Jn8sTables.cpp, the constant tables of the JN8S console memory.

Usage: gen_tables.py [output file]  (default: ../Jn8sTables.cpp). The data
files are the ones beside this script.

Reads layouts.txt (the 56 current record layouts with their offsets),
collections.csv, libraries.csv, elements.txt (shapes no layout gives) and
param-rules.txt (procedure indexes, known limits) and designed.txt (the
ranges and defaults designed where the console's descriptions are silent). Every layout row's offset
and every record size is recomputed from the packing rules and checked
against the data file; a mismatch or a type conflict stops the run.
"""

import csv
import os
import re
import sys

TYPES = {'bit': 0, 'uint8': 1, 'uint16': 2, 'uint32': 4, 'int8': 0x81, 'int16': 0x82, 'int32': 0x84}
ELEMENTS = 532
RAW, RECALL = 0x8000, 0x4000
ORIGIN = {'': 0, 'entry': 2, 'tag': 3, 'units': 4}
AREA_CAPACITY = {0x00000000: 16640, 0x40000000: 40224, 0x50000000: 8192, 0x18000000: 22400}


class DataError(Exception):
    pass


def kind_of(e):
    if e <= 161:
        return 0x00000000
    if e <= 295:
        return 0x40000000
    if e <= 467:
        return 0x50000000
    return 0xF8000000


def parse_groups(text, where):
    params = []
    for g in text.split(', '):
        m = re.match(r'p(\d+)(?:-(\d+))? (\w+)$', g)
        if not m or m[3] not in TYPES:
            raise DataError(f'{where}: bad parameter group "{g}"')
        for p in range(int(m[1]), int(m[2] or m[1]) + 1):
            params.append((p, TYPES[m[3]]))
    return params


def parse_layouts(path):
    recs, cur = [], None
    for n, line in enumerate(open(path), 1):
        line = line.split('#')[0].strip()
        if not line:
            continue
        m = re.match(r'record (\d+) version (\d+) bytes (\d+)$', line)
        if m:
            cur = dict(type=int(m[1]), version=int(m[2]), bytes=int(m[3]), rows=[])
            recs.append(cur)
            continue
        m = re.match(r'(\d+): (\d+) (.*?)(?: x(\d+))?(?: \[(entry|no recall|units of \d+)\])?$', line)
        if not m or cur is None:
            raise DataError(f'{path}:{n}: bad row "{line}"')
        params = parse_groups(m[3], f'{path}:{n}')
        ps = [p for p, _ in params]
        if ps != list(range(ps[0], ps[-1] + 1)):
            raise DataError(f'{path}:{n}: parameters are not contiguous')
        cur['rows'].append(dict(offset=int(m[1]), element=int(m[2]), params=params,
                                count=int(m[4] or 1), mark=m[5] or '', line=n))
    return recs


def parse_param_list(text):
    out = []
    if text == 'all':
        return None
    for part in text.split(','):
        m = re.match(r'(\d+)(?:-(\d+))?(?:/(\d+))?$', part)
        if not m:
            raise DataError(f'bad parameter list "{text}"')
        out.extend(range(int(m[1]), int(m[2] or m[1]) + 1, int(m[3] or 1)))
    return out


def parse_ids(text):
    out = []
    for part in text.split(','):
        a, _, b = part.partition('-')
        out.extend(range(int(a), int(b or a) + 1))
    return out


def type_range(t):
    return {0: (0, 1), 1: (0, 255), 2: (0, 65535), 4: (0, -1), 0x81: (-128, 127),
            0x82: (-32768, 32767), 0x84: (-2147483648, 2147483647)}[t]


def width(t):
    return t & 0x7F


def layout_walk(rows, shapes, units):
    """Offsets of each row and the packed length under the packing rules."""
    cursor, offsets = 0, []
    for row in rows:
        e = row['element']
        chans = shapes[e]['channels']
        n = chans // units if row['origin'] == 4 else row['count']
        start = None
        for p in range(row['first'], row['last'] + 1):
            t = shapes[e]['types'][p]
            w = width(t)
            if w > 1:
                cursor = (cursor + w - 1) & ~(w - 1)
            if start is None:
                start = cursor
            cursor += (n + 7) // 8 if w == 0 else w * n
        offsets.append(start)
    return offsets, cursor + (cursor & 1)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = here
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'Jn8sTables.cpp')
    recs = parse_layouts(os.path.join(data, 'layouts.txt'))
    if len(recs) != 56 or sorted(r['type'] for r in recs) != list(range(56)):
        raise DataError('layouts.txt must hold record types 0-55 once each')

    # Element shapes: layouts first, then elements.txt.
    shapes = {}

    def add(e, p, t, where):
        s = shapes.setdefault(e, dict(channels=0, types={}))
        if s['types'].get(p, t) != t:
            raise DataError(f'{where}: element {e} parameter {p} stored as two types')
        s['types'][p] = t

    for r in recs:
        for row in r['rows']:
            for p, t in row['params']:
                add(row['element'], p, t, f'layouts.txt:{row["line"]}')
            if row['mark'] in ('', 'no recall') or row['mark'].startswith('units'):
                shapes[row['element']]['channels'] = max(shapes[row['element']]['channels'], row['count'])
    for n, line in enumerate(open(os.path.join(data, 'elements.txt')), 1):
        line = line.split('#')[0].strip()
        if not line:
            continue
        m = re.match(r'(\d+) (\d+)(?: (.*))?$', line)
        if not m:
            raise DataError(f'elements.txt:{n}: bad line')
        e = int(m[1])
        shapes.setdefault(e, dict(channels=0, types={}))
        shapes[e]['channels'] = max(shapes[e]['channels'], int(m[2]))
        if m[3]:
            for p, t in parse_groups(m[3], f'elements.txt:{n}'):
                add(e, p, t, f'elements.txt:{n}')
    for e in range(ELEMENTS):
        s = shapes.setdefault(e, dict(channels=1, types={0: 1}))
        if s['channels'] == 0:
            s['channels'] = 1  # only rows at the entry's channel: a shape from elements.txt is missing
        last = max(s['types'])
        for p in range(last + 1):
            s['types'].setdefault(p, 1)
        s['infos'] = {p: dict(zip(('min', 'max'), type_range(t)), default=0, type=t, exc=0, mm=0, dflt=0,
                              get=0, group=0, fill=0) for p, t in s['types'].items()}
        s['related'] = 0
        s['planes'] = 0
    missing = [e for e in range(ELEMENTS) if kind_of(e) != 0xF8000000 and shapes[e]['channels'] == 1
               and all(row['element'] != e for r in recs for row in r['rows'])
               and e not in (178, 185, 186, 193)]

    rule_lines = [(name, n, line) for name in ('param-rules.txt', 'designed.txt')
                  for n, line in enumerate(open(os.path.join(data, name)), 1)]
    for name, n, line in rule_lines:
        line = line.split('#')[0].strip()
        if not line:
            continue
        w = line.split()
        if w[0] in ('exception', 'default', 'minmax', 'get'):
            key = dict(exception='exc', default='dflt', minmax='mm', get='get')[w[0]]
            for e in parse_ids(w[2]):
                ps = parse_param_list(w[3])
                for p in (shapes[e]['types'] if ps is None else ps):
                    if p not in shapes[e]['infos']:
                        raise DataError(f'{name}:{n}: element {e} has no parameter {p}')
                    shapes[e]['infos'][p][key] = int(w[1])
        elif w[0] == 'limits':
            for e in parse_ids(w[1]):
                for p in parse_param_list(w[2]):
                    if p not in shapes[e]['infos']:
                        raise DataError(f'{name}:{n}: element {e} has no parameter {p}')
                    i = shapes[e]['infos'][p]
                    i['min'], i['max'], i['default'] = (int(x, 0) for x in w[3:6])
                    if len(w) > 7 and w[6] == 'fill':
                        i['fill'] = int(w[7])
        elif w[0] == 'related':
            shapes[int(w[2])]['related'] = int(w[1])
        elif w[0] == 'planes':
            for e in parse_ids(w[2]):
                shapes[e]['planes'] = int(w[1], 0)
        else:
            raise DataError(f'{name}:{n}: unknown rule "{w[0]}"')

    # A default outside its own range would be replaced or refused wherever
    # the value goes: the data may not hold one.
    for e in range(ELEMENTS):
        for p, i in shapes[e]['infos'].items():
            u = (lambda v: v & 0xFFFFFFFF) if i['type'] == 4 else (lambda v: v)
            if not u(i['min']) <= u(i['default']) <= u(i['max']):
                raise DataError(f'element {e} parameter {p}: default {i["default"]} outside {i["min"]}..{i["max"]}')

    # Change planes: the mask of the telling rows (planes 0-4, 9 and 10) for the
    # current-memory elements and planes 0, 1 and 4 (those the memory rules
    # read) for the others, unless a rule names the mask; kind-0 elements also
    # carry the flag plane. Plane 0 keeps one bit per channel, shared by all
    # parameters, so the planes fit their area.
    plane_bytes = 0
    for e in range(ELEMENTS):
        s = shapes[e]
        if kind_of(e) == 0xF8000000:
            s['planes'] = 0
            continue
        if s['planes'] == 0:
            s['planes'] = 0x61F if kind_of(e) == 0 else 0x13
        bits = s['channels'] * len(s['types'])
        per = (bits + 7) // 8
        planes = bin(s['planes'] & 0x7FE).count('1') + (1 if kind_of(e) == 0 else 0)
        plane_bytes += planes * per + ((s['channels'] + 7) // 8 if s['planes'] & 1 else 0)

    # Value area use per kind (allocation in element order with alignment).
    used = {}
    for e in range(ELEMENTS):
        k = kind_of(e)
        if k == 0xF8000000:
            continue
        u = used.get(k, 0)
        for p in sorted(shapes[e]['types']):
            t = shapes[e]['types'][p]
            w_ = width(t)
            c = shapes[e]['channels']
            if w_ == 0:
                u += (c + 7) // 8
            else:
                u = (u + w_ - 1) & ~(w_ - 1)
                u += w_ * c
        used[k] = u
    used[0x18000000] = plane_bytes
    for k, u in used.items():
        if u >= AREA_CAPACITY[k]:
            raise DataError(f'area {k:#010x} needs {u} of {AREA_CAPACITY[k]} bytes')

    # Layout rows with the header and checksum rows.
    coll = [r for r in csv.reader(l for l in open(os.path.join(data, 'collections.csv')) if not l.startswith('#'))][1:]
    lib_rows = [r for r in csv.reader(l for l in open(os.path.join(data, 'libraries.csv')) if not l.startswith('#'))]
    units_of_type = {int(r[1]): int(r[11]) for r in coll}
    for r in lib_rows:
        if r[0] == 'variant':
            units_of_type[int(r[4])] = int(r[13])
    header = [dict(element=324, first=0, last=3, count=1, flags=RAW | RECALL | (3 << 11), origin=3),
              dict(element=325, first=0, last=0, count=1, flags=RAW | (3 << 11), origin=3),
              dict(element=326, first=0, last=0, count=1, flags=RAW | (3 << 11), origin=3),
              dict(element=327, first=0, last=2, count=1, flags=RAW | RECALL | (3 << 11), origin=3)]
    tail = dict(element=335, first=0, last=0, count=1, flags=(3 << 11), origin=3)
    layouts = {}
    for r in recs:
        rows = list(header)
        for row in r['rows']:
            mark = row['mark']
            origin = 4 if mark.startswith('units') else ORIGIN.get(mark, 0)
            flags = RAW | (0 if mark == 'no recall' else RECALL) | (origin << 11)
            rows.append(dict(element=row['element'], first=row['params'][0][0], last=row['params'][-1][0],
                             count=row['count'], flags=flags, origin=origin, given=row['offset'],
                             line=row['line']))
        rows.append(tail)
        offsets, size = layout_walk(rows, shapes, units_of_type[r['type']])
        for row, off in zip(rows, offsets):
            if 'given' in row and row['given'] != off:
                raise DataError(f'layouts.txt:{row["line"]}: offset {row["given"]}, packing gives {off}')
        if size != r['bytes'] or offsets[-1] != (size & ~3) - 4:
            raise DataError(f'record type {r["type"]}: {r["bytes"]} bytes, packing gives {size}')
        layouts[r['type']] = (r, rows, offsets, size)
    for r in coll:
        if layouts[int(r[1])][3] != int(r[12]):
            raise DataError(f'collection {r[0]}: record size {r[12]} differs from its layout')

    # Emit.
    infos, info_index = [], {}
    elem_words = [ELEMENTS]
    for e in range(ELEMENTS):
        s = shapes[e]
        pc = len(s['types'])
        elem_words.append((kind_of(e) | s['planes']) & 0xFFFFFFFF)
        elem_words.append(s['channels'] | (s['related'] << 16))
        elem_words.append(pc | (1 << 16))
        for p in range(pc):
            i = s['infos'][p]
            key = (i['min'], i['max'], i['default'], i['type'], i['exc'], i['mm'], i['dflt'], i['get'],
                   i['group'], i['fill'])
            if key not in info_index:
                info_index[key] = len(infos)
                infos.append(key)
            elem_words.append(info_index[key])

    o = []
    o.append('// Generated by data/gen_tables.py from the files in data/; do not edit.')
    o.append('// The JN8S element descriptors, parameter information records, collection')
    o.append('// and library descriptors and the current record layouts.')
    o.append('#include "Jn8sTables.h"\n')
    o.append('namespace jn8s::tables {\n')
    o.append(f'const uint32_t kElementDescTable[{len(elem_words)}] = {{')
    for i in range(0, len(elem_words), 8):
        o.append('    ' + ', '.join(f'0x{w:08X}' for w in elem_words[i:i + 8]) + ',')
    o.append('};\n')
    o.append(f'const vega::ParamInfo kParamInfoTable[{len(infos)}] = {{')
    for k in infos:
        mn, mx, df, t, exc, mm, dflt, get, group, fill = k
        o.append(f'    {{{mn}, {mx}, {df}, 0x{t:02X}, {exc}, {mm}, {dflt}, {get}, {group}, 0, {fill}}},')
    o.append('};')
    o.append(f'const uint32_t kParamInfoCount = {len(infos)};\n')
    cw = [len(coll)]
    for r in coll:
        c = [int(x) for x in r]
        cw += [c[2] | 0 << 16, c[1] | c[3] << 16, c[4] | c[5] << 16, c[6] | c[7] << 16, c[8] | c[9] << 16,
               c[10] | c[11] << 16, 0]
    o.append(f'const uint32_t kCollectionDescTable[{len(cw)}] = {{')
    for i in range(0, len(cw), 7):
        o.append('    ' + ', '.join(str(w) for w in cw[i:i + 7]) + ',')
    o.append('};\n')
    libs = [r for r in lib_rows if r[0] == 'library']
    lw = [len(libs)]
    for lib in libs:
        n, last, first, variants, lastp = (int(x) for x in lib[1:])
        lw += [last | first << 16, variants | lastp << 16]
        rows = [r for r in lib_rows if r[0] == 'variant' and int(r[1]) == n]
        if len(rows) != variants:
            raise DataError(f'library {n}: {variants} variants named, {len(rows)} given')
        for r in rows:
            v = [int(x, 0) for x in r[1:]]
            _, _, lastv, rtype, curv, wf, img, pos, prs, por, prr, tag, units, flags, work = v
            lw += [lastv, rtype | curv << 16, wf | img << 16, pos | prs << 16, por | prr << 16,
                   tag | units << 16 | flags << 24, work]
    o.append(f'const uint32_t kLibraryDescTable[{len(lw)}] = {{')
    for i in range(0, len(lw), 7):
        o.append('    ' + ', '.join(str(w) for w in lw[i:i + 7]) + ',')
    o.append('};\n')
    for t in range(56):
        r, rows, offsets, size = layouts[t]
        o.append(f'static const vega::RecordLayoutItem kRows{t}[{len(rows)}] = {{')
        for row in rows:
            o.append(f'    {{{row["count"]}, {row["element"]}, {row["last"]}, {row["first"]}, 0x{row["flags"]:04X}, 0}},')
        o.append('};')
        o.append(f'static const uint16_t kOffsets{t}[{len(rows)}] = {{' + ', '.join(str(x) for x in offsets) + '};')
    o.append('\nconst LayoutData kCurrentLayouts[56] = {')
    for t in range(56):
        r, rows, offsets, size = layouts[t]
        o.append(f'    {{{t}, {r["version"]}, {size}, {{{len(rows)}, kRows{t}}}, kOffsets{t}}},')
    o.append('};\n')
    limits = {}
    for n, line in enumerate(open(os.path.join(data, 'effect-limits.txt')), 1):
        line = line.split('#')[0].strip()
        if not line:
            continue
        t, _, values = line.partition(':')
        row = [int(v) for v in values.split()]
        if int(t) >= 68 or len(row) > 32:
            raise DataError(f'effect-limits.txt:{n}: bad row')
        limits[int(t)] = row + [0] * (32 - len(row))
    o.append('const int32_t kEffectLimits[68 * 32] = {')
    for t in range(68):
        row = limits.get(t)
        o.append('    ' + ', '.join(str(v) for v in row) + ',' if row else '    ' + ', '.join(['INT32_MIN'] * 32) + ',')
    o.append('};\n')
    o.append('}  // namespace jn8s::tables')
    open(out_path, 'w').write('\n'.join(o) + '\n')
    print(f'{ELEMENTS} elements, {len(infos)} information records, 56 layouts; '
          + ', '.join(f'area {k:#010x}: {u} bytes' for k, u in sorted(used.items())))
    if missing:
        print('elements with a guessed one-channel shape:', missing)


if __name__ == '__main__':
    try:
        main()
    except DataError as e:
        sys.exit(f'gen_tables.py: {e}')
