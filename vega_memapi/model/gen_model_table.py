#!/usr/bin/env python3
"""Generates the TQ console model table from the data files in data/.

Reads only data/*.txt and writes TqModelTableData.cpp beside this script
(or to the path given as the first argument). Fails with a message when the
data disagree with themselves: a scene row whose offset or span differs from
what the packing gives, a designed record whose layout cannot reach its
size, an element id used twice, or counts that are not the model's.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, 'data')

ELEMENT_COUNT = 985
LIBRARY_COUNT = 30
COLLECTION_COUNT = 51
RECORD_TYPE_COUNT = 97
INITIAL_IMAGE_COUNT = 60
RESERVE_ELEMENT = 984        # designed record bodies: bytes nobody reads yet
RESERVE_CHANNELS = 1024
RESERVE_PARAMS = 64
HEADER_BYTES = 28

AREAS = {
    'current': 0x00000000, 'system': 0x50000000, 'setup': 0x40000000, 'status': 0xC8000000,
    'c0': 0xC0000000, 'b8': 0xB8000000, 'none': 0xF8000000,
}
ALL_PLANES = 0x1FFF
FLAGS = {'M': 0xC800, 'N': 0xCC00, 'H': 0xD800, 'J': 0x9800, 'T': 0x1800, '0': 0}
TYPES = {'b': 0, '1': 1, '2': 2, '4': 4}
TYPE_MAX = {0: 1, 1: 255, 2: 65535, 4: -1}


def fail(text):
    sys.exit('gen_model_table: ' + text)


def data_lines(name):
    with open(os.path.join(DATA, name), encoding='ascii') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if line:
                yield number, line


def parse_storage(text):
    out = []
    for part in text.split(','):
        kind, _, times = part.partition('x')
        if kind not in TYPES:
            fail('unknown storage ' + part)
        out += [TYPES[kind]] * (int(times) if times else 1)
    return out


def parse_range(text):
    a, _, b = text.partition('-')
    return int(a), int(b or a)


def parse_numbers(text):
    """a, a-b and a-b/step, comma separated."""
    out = []
    for part in text.split(','):
        span, _, step = part.partition('/')
        a, b = parse_range(span)
        out += range(a, b + 1, int(step) if step else 1)
    return out


def width(t):
    return t & 0x7F


# ---------------------------------------------------------------- packing

def pack_runs(rows, shape):
    """Yields (row index, element, parameter, type, offset, values) by the
    packing rule and returns the packed length (not rounded)."""
    runs = []
    cursor = 0
    for i, r in enumerate(rows):
        types = shape[r['element']]['types']
        for p in range(r['first'], r['last'] + 1):
            t = types[p]
            w = width(t)
            if w > 1:
                cursor = (cursor + w - 1) // w * w
            runs.append((i, r['element'], p, t, cursor, r['count']))
            cursor += (r['count'] + 7) // 8 if w == 0 else w * r['count']
    return runs, cursor


def record_size(rows, shape):
    _, length = pack_runs(rows, shape)
    return (length + 1) & ~1


# ---------------------------------------------------------------- elements

def read_scene():
    rows = []
    for number, line in data_lines('scene_layout.txt'):
        f = line.split()
        if len(f) != 9:
            fail('scene_layout.txt:%d: nine fields expected' % number)
        first, last = parse_range(f[4])
        rows.append({'row': int(f[0]), 'element': int(f[1]), 'name': f[2], 'count': int(f[3]),
                     'first': first, 'last': last, 'types': parse_storage(f[5]), 'flags': FLAGS[f[6]],
                     'offset': int(f[7]), 'span': int(f[8])})
    if [r['row'] for r in rows] != list(range(255)):
        fail('the scene layout must have rows 0-254 in order')
    return rows


def read_elements(scene_rows):
    shape = {}
    for r in scene_rows[4:254]:
        if r['first'] != 0 or len(r['types']) != r['last'] + 1:
            fail('scene row %d does not store every parameter of element %d' % (r['row'], r['element']))
        if r['element'] in shape:
            fail('element %d twice in the scene layout' % r['element'])
        shape[r['element']] = {'channels': r['count'], 'types': r['types'], 'area': AREAS['current'],
                               'planes': ALL_PLANES, 'name': r['name']}
    for number, line in data_lines('elements.txt'):
        f = line.split()
        e = int(f[0])
        if e in shape:
            fail('elements.txt:%d: element %d is already described' % (number, e))
        shape[e] = {'channels': int(f[1]), 'types': parse_storage(f[2]), 'area': AREAS[f[3]],
                    'planes': ALL_PLANES, 'name': f[4]}
    if RESERVE_ELEMENT in shape:
        fail('element %d is kept for designed record bodies' % RESERVE_ELEMENT)
    shape[RESERVE_ELEMENT] = {'channels': RESERVE_CHANNELS, 'types': [1] * RESERVE_PARAMS,
                              'area': AREAS['none'], 'planes': 0, 'name': '-'}
    for e in range(ELEMENT_COUNT):
        shape.setdefault(e, {'channels': 1, 'types': [1], 'area': AREAS['none'], 'planes': 0, 'name': '-'})
    if max(shape) >= ELEMENT_COUNT:
        fail('element id %d is past the model' % max(shape))
    return shape


def read_initial_values(shape):
    """(element, parameter) -> default for whole parameters, and the list of
    (element, parameter, instance, value) the initial scene record holds."""
    defaults = {}
    cells = []
    for number, line in data_lines('scene_initial.txt'):
        e, params, instances, value = line.split()
        e = int(e)
        channels = shape[e]['channels']
        first, last = (0, channels - 1) if instances == '*' else parse_range(instances)
        if value.startswith('list:'):
            values = [int(v, 0) for v in value[5:].split(',')]
            if len(values) != last - first + 1:
                fail('scene_initial.txt:%d: one value per instance expected' % number)
        else:
            values = [int(value, 0)] * (last - first + 1)
        for p in parse_numbers(params):
            if p >= len(shape[e]['types']) or last >= channels:
                fail('scene_initial.txt:%d: outside element %d' % (number, e))
            if instances == '*' and len(set(values)) == 1:
                defaults[(e, p)] = values[0]
            for i, v in enumerate(values):
                cells.append((e, p, first + i, v))
    return defaults, cells


def read_param_info(shape):
    """(element, parameter) -> (type, minimum, maximum, default or None)."""
    out = {}
    for number, line in data_lines('param_info.txt'):
        f = line.split()
        if len(f) not in (5, 6) or f[2] not in ('s', 'u'):
            fail('param_info.txt:%d: element parameters sign minimum maximum [default] expected' % number)
        a, b = parse_range(f[0])
        for e in range(a, b + 1):
            for p in parse_numbers(f[1]):
                if p >= len(shape[e]['types']):
                    fail('param_info.txt:%d: element %d has no parameter %d' % (number, e, p))
                w = shape[e]['types'][p]
                if w == 0:
                    fail('param_info.txt:%d: element %d parameter %d is a bit' % (number, e, p))
                bits = 8 * w
                signed = f[2] == 's'
                full = (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if signed else (0, TYPE_MAX[w])
                lo = full[0] if f[3] == '*' else int(f[3])
                hi = full[1] if f[4] == '*' else int(f[4])
                if (lo, hi) != full and not (full[0] <= lo <= hi <= (full[1] if full[1] >= 0 else 1 << 32)):
                    fail('param_info.txt:%d: range outside the storage of element %d' % (number, e))
                out[(e, p)] = (w | (0x80 if signed else 0), lo, hi, int(f[5]) if len(f) == 6 else None)
    return out


DEFAULT_PROC_MAX = 36


def read_default_procs(shape):
    """(element, parameter) -> default rule number."""
    out = {}
    for number, line in data_lines('default_procs.txt'):
        f = line.split()
        if len(f) != 3:
            fail('default_procs.txt:%d: elements parameters rule expected' % number)
        proc = int(f[2])
        if not 1 <= proc <= DEFAULT_PROC_MAX:
            fail('default_procs.txt:%d: rule %d is not one of 1-%d' % (number, proc, DEFAULT_PROC_MAX))
        for e in parse_numbers(f[0]):
            if e >= ELEMENT_COUNT or shape[e]['area'] == AREAS['none']:
                fail('default_procs.txt:%d: element %d has no storage' % (number, e))
            for p in parse_numbers(f[1]):
                if p >= len(shape[e]['types']):
                    fail('default_procs.txt:%d: element %d has no parameter %d' % (number, e, p))
                if (e, p) in out:
                    fail('default_procs.txt:%d: element %d parameter %d has a rule already' % (number, e, p))
                out[(e, p)] = proc
    return out


# ---------------------------------------------------------------- records

def read_records():
    libraries, collections = [], []
    for number, line in data_lines('records.txt'):
        f = line.split()
        kv = dict(x.split('=', 1) for x in f[2:] if '=' in x)
        if f[0] == 'library':
            libraries.append({'number': int(f[1]), 'first': int(kv['first']), 'last': int(kv['last']),
                              'presets': int(kv['presets']), 'flags': int(kv['flags'], 16),
                              'category': None if kv['category'] == '-' else int(kv['category']),
                              'types': []})
        elif f[0] == 'type':
            libraries[-1]['types'].append({'type': int(f[1]), 'sizes': [int(s) for s in kv['sizes'].split(',')],
                                          'initial': int(kv['initial']), 'bodies': parse_bodies(kv)})
        elif f[0] == 'collection':
            collections.append({'number': int(f[1]), 'type': int(kv['type']),
                                'sizes': [int(s) for s in kv['sizes'].split(',')], 'initial': int(kv['initial']),
                                'bodies': parse_bodies(kv)})
        else:
            fail('records.txt:%d: unknown line' % number)
    if [l['number'] for l in libraries] != list(range(LIBRARY_COUNT)):
        fail('libraries 0-%d expected in order' % (LIBRARY_COUNT - 1))
    if [c['number'] for c in collections] != list(range(COLLECTION_COUNT)):
        fail('collections 0-%d expected in order' % (COLLECTION_COUNT - 1))
    types = [t['type'] for l in libraries for t in l['types']] + [c['type'] for c in collections]
    if types != list(range(RECORD_TYPE_COUNT)):
        fail('record types must count 0-%d in descriptor order' % (RECORD_TYPE_COUNT - 1))
    return libraries, collections


def parse_bodies(kv):
    """body=<layout 0>|<layout 1>|..: each a comma list of E (whole element),
    A-B (elements A to B) or E:a-b (parameters a to b of E), each for the
    caller's channel, or for every channel of the element with a trailing *;
    none: reserve only."""
    if 'body' not in kv:
        return None
    bodies = []
    for text in kv['body'].split('|'):
        items = []
        for item in text.split(','):
            every = item.endswith('*')
            item = item.rstrip('*')
            if ':' in item:
                e, params = item.split(':')
                first, last = parse_range(params)
                items.append((int(e), first, last, every))
            else:
                a, b = parse_range(item)
                items += [(e, None, None, every) for e in range(a, b + 1)]
        bodies.append(items)
    return bodies


CHANNEL_ROW = 0xD000  # the caller's channel, stored from and recalled into memory


def header_rows(shape):
    return [
        {'element': 403, 'count': 1, 'first': 0, 'last': 3, 'flags': FLAGS['H']},
        {'element': 404, 'count': 1, 'first': 0, 'last': 0, 'flags': FLAGS['J']},
        {'element': 405, 'count': 1, 'first': 0, 'last': 0, 'flags': FLAGS['J']},
        {'element': 406, 'count': 1, 'first': 0, 'last': 2, 'flags': FLAGS['H']},
    ]


TRAILER = {'element': 414, 'count': 1, 'first': 0, 'last': 0, 'flags': FLAGS['T']}


def designed_layout(size, shape, items=()):
    """Header, the body's elements for the caller's channel, reserve bytes up
    to the size, trailer."""
    rows = header_rows(shape)
    for e, first, last, every in items:
        last_param = len(shape[e]['types']) - 1
        rows.append({'element': e, 'count': shape[e]['channels'] if every else 1,
                     'first': 0 if first is None else first, 'last': last_param if last is None else last,
                     'flags': FLAGS['M'] if every else CHANNEL_ROW})
        if shape[e]['area'] == AREAS['none']:
            fail('element %d has no storage for a record body' % e)
        if rows[-1]['last'] > last_param:
            fail('element %d has no parameter %d' % (e, rows[-1]['last']))
    _, used = pack_runs(rows, shape)
    body = size - 4 - used
    if body < 0 or size % 4:
        fail('a designed record of %d bytes cannot hold its header, body and trailer' % size)
    full, rest = divmod(body, RESERVE_PARAMS)
    if full:
        rows.append({'element': RESERVE_ELEMENT, 'count': full, 'first': 0, 'last': RESERVE_PARAMS - 1, 'flags': 0})
    if rest:
        rows.append({'element': RESERVE_ELEMENT, 'count': 1, 'first': 0, 'last': rest - 1, 'flags': 0})
    rows.append(dict(TRAILER))
    if record_size(rows, shape) != size:
        fail('designed layout misses its size %d' % size)
    return rows


def scene_layouts(scene_rows, shape):
    def row(r, **change):
        d = {k: r[k] for k in ('element', 'count', 'first', 'last', 'flags')}
        d.update(change)
        return d
    current = [row(r) for r in scene_rows]
    trailer = current[254]
    v1 = current[:184] + [trailer]
    v0 = [dict(r) for r in v1]
    v0[49]['count'] = 8
    v0[50]['count'] = 8
    v0[70]['last'] = 1
    v0[163]['count'] = 8
    layouts = [v0, v1, current[:217] + [trailer], current[:230] + [trailer], current[:237] + [trailer],
               current[:247] + [trailer], current]
    expected = [32464, 32660, 34692, 38136, 38288, 38824, 39448]
    for v, (rows, size) in enumerate(zip(layouts, expected)):
        if record_size(rows, shape) != size:
            fail('scene layout %d packs to %d, not %d' % (v, record_size(rows, shape), size))
    # Every current row at its stated offset and span.
    runs, _ = pack_runs(current, shape)
    starts = {}
    for i, _e, _p, _t, offset, _n in runs:
        starts.setdefault(i, offset)
    for r in scene_rows:
        end = starts.get(r['row'] + 1, 39448)
        if starts[r['row']] != r['offset'] or end - r['offset'] != r['span']:
            fail('scene row %d packs at %d span %d, the data say %d span %d' %
                 (r['row'], starts[r['row']], end - r['offset'], r['offset'], r['span']))
    return layouts


# ---------------------------------------------------------------- images

def put(record, offset, t, index, value):
    w = width(t)
    if w == 0:
        byte, bit = offset + index // 8, index % 8
        record[byte] = (record[byte] | (1 << bit)) if value else (record[byte] & ~(1 << bit))
    else:
        record[offset + w * index:offset + w * (index + 1)] = (value & ((1 << (8 * w)) - 1)).to_bytes(w, 'big')


def designed_image(layout, shape, defaults):
    """A designed record holding every value's default: a record made of
    zeros would hold values outside their own ranges (an EQ frequency step
    of 0, a network port word of 0)."""
    size = record_size(layout, shape)
    record = bytearray(size)
    runs, _ = pack_runs(layout, shape)
    for _i, e, p, t, offset, count in runs:
        if e in (403, 404, 405, 406, 414, RESERVE_ELEMENT):
            continue
        v = defaults.get((e, p), 0)
        if v:
            for c in range(count):
                put(record, offset, t, c, v)
    return record


def scene_image(layout, shape, defaults, cells):
    size = record_size(layout, shape)
    record = bytearray(size)
    runs, _ = pack_runs(layout, shape)
    place = {(e, p): (offset, t) for _i, e, p, t, offset, _n in runs}
    for (e, p), v in defaults.items():
        if v == 0 or (e, p) not in place:
            continue
        offset, t = place[(e, p)]
        for c in range(shape[e]['channels']):
            put(record, offset, t, c, v)
    for e, p, c, v in cells:
        offset, t = place[(e, p)]
        put(record, offset, t, c, v)
    return record


# ---------------------------------------------------------------- emit

def words16(lo, hi):
    return (lo & 0xFFFF) | ((hi & 0xFFFF) << 16)


def record_desc_words(d):
    fields = [d['lastVersion'], 0, d['recordType'], d['currentVersion'], 0, d['initial'], 0, 0, 0, 0,
              d['statusChannel']]
    w = [words16(fields[i], fields[i + 1]) for i in range(0, 10, 2)]
    w.append(words16(fields[10], d['divisor'] | (d['flags'] << 8)))
    w.append(words16(d['extra'], d['loadInitial']))
    return w


def emit(path, shape, infos, element_infos, libraries, collections, layouts, images):
    out = []
    w = out.append
    w('// Generated by gen_model_table.py from data/*.txt. Do not edit.')
    w('#include "TqModelTableData.h"')
    w('')
    w('namespace vega::tq::data {')
    w('')
    # Elements: runs of consecutive elements with the same descriptor, over
    # one pool of parameter-row lists.
    lists, list_at = [], {}
    runs = []
    for e in range(ELEMENT_COUNT):
        sh = shape[e]
        rows = tuple(element_infos[e])
        if rows not in list_at:
            list_at[rows] = len(lists)
            lists += rows
        desc = (sh['area'] | sh['planes'], sh['channels'], list_at[rows], len(rows))
        if runs and tuple(runs[-1][1:]) == desc:
            runs[-1][0] += 1
        else:
            runs.append([1, *desc])
    w('const uint16_t kParamLists[%d] = {' % len(lists))
    for i in range(0, len(lists), 16):
        w('    ' + ', '.join(str(x) for x in lists[i:i + 16]) + ',')
    w('};')
    w('// {elements, area and planes, channels, first of their rows in kParamLists, parameters}')
    w('const ElementRun kElementRuns[%d] = {' % len(runs))
    for r in runs:
        w('    {%d, 0x%x, %d, %d, %d},' % tuple(r))
    w('};')
    w('const uint32_t kElementRunCount = %d;' % len(runs))
    w('')
    w('const ParamInfo kParamInfo[%d] = {' % len(infos))
    for lo, hi, default, t, proc, fill in infos:
        w('    {%d, %d, %d, 0x%x, 0, 0, %d, 0, 0, 0, %d},' % (lo, hi, default, t, proc, fill))
    w('};')
    w('const uint32_t kParamInfoCount = %d;' % len(infos))
    w('')
    # Collections and libraries.
    cwords = [COLLECTION_COUNT]
    for c in collections:
        cwords += record_desc_words(c['desc'])
    w('const uint32_t kCollectionDesc[%d] = {' % len(cwords))
    for i in range(0, len(cwords), 7):
        w('    ' + ', '.join('0x%x' % x for x in cwords[i:i + 7]) + ',')
    w('};')
    lwords = [LIBRARY_COUNT]
    for l in libraries:
        lwords += [words16(l['last'], l['first']), words16(len(l['types']), l['presets'])]
        for t in l['types']:
            lwords += record_desc_words(t['desc'])
    w('const uint32_t kLibraryDesc[%d] = {' % len(lwords))
    for i in range(0, len(lwords), 7):
        w('    ' + ', '.join('0x%x' % x for x in lwords[i:i + 7]) + ',')
    w('};')
    w('')
    # Layouts as runs over one pool of distinct rows, so that a row shared by
    # several layouts (an older layout is mostly a prefix of the current one)
    # is written once. The pool follows the current layouts' order.
    pool, where = [], {}
    for versions in layouts:
        for rows in reversed(versions):
            for r in rows:
                key = (r['count'], r['element'], r['last'], r['first'], r['flags'])
                if key not in where:
                    where[key] = len(pool)
                    pool.append(key)
    w('const RecordLayoutItem kLayoutRows[%d] = {' % len(pool))
    for item in pool:
        w('    {%d, %d, %d, %d, 0x%x, 0},' % item)
    w('};')
    runs, run_first = [], []
    for versions in layouts:
        for rows in versions:
            run_first.append(len(runs))
            for r in rows:
                i = where[(r['count'], r['element'], r['last'], r['first'], r['flags'])]
                if runs and len(runs) > run_first[-1] and runs[-1][0] + runs[-1][1] == i:
                    runs[-1][1] += 1
                else:
                    runs.append([i, 1])
    run_first.append(len(runs))
    w('const RowRun kLayoutRowRuns[%d] = {' % len(runs))
    for i in range(0, len(runs), 8):
        w('    ' + ' '.join('{%d, %d},' % tuple(r) for r in runs[i:i + 8]))
    w('};')
    w('const uint16_t kLayoutRunFirst[%d] = {' % len(run_first))
    for i in range(0, len(run_first), 16):
        w('    ' + ', '.join(str(x) for x in run_first[i:i + 16]) + ',')
    w('};')
    w('const uint32_t kLayoutCount = %d;' % (len(run_first) - 1))
    first = []
    n = 0
    for versions in layouts:
        first.append(n)
        n += len(versions)
    w('const uint16_t kLayoutFirst[%d] = {%s};' % (RECORD_TYPE_COUNT + 1, ', '.join(str(x) for x in first + [n])))
    w('')
    # Initial images: every copy is a record titled "Initial Data    " with
    # its version, variant and header words, made at run time; only the
    # values of the body that are not zero are written here.
    w('// Initial images: {record size, copies, version, variant, body runs}.')
    for i, (size, copies, version, variant, body) in enumerate(images):
        runs = nonzero_runs(body)
        for j, (offset, chunk) in enumerate(runs):
            w('static const uint8_t kImage%d_%d[] = {%s};' % (i, j, ', '.join(str(b) for b in chunk)))
        if runs:
            w('static const ImageRun kImageRuns%d[] = {%s};' % (
                i, ', '.join('{%d, %d, kImage%d_%d}' % (o, len(c), i, j) for j, (o, c) in enumerate(runs))))
    w('const InitialImage kInitialImages[%d] = {' % len(images))
    for i, (size, copies, version, variant, body) in enumerate(images):
        runs = nonzero_runs(body)
        w('    {%d, %d, %d, %d, %d, %s},' % (size, copies, version, variant, len(runs),
                                            'kImageRuns%d' % i if runs else 'nullptr'))
    w('};')
    w('')
    w('}  // namespace vega::tq::data')
    text = '\n'.join(out) + '\n'
    with open(path, 'w', encoding='ascii') as f:
        f.write(text)


def nonzero_runs(image, gap=8):
    runs = []
    i, n = 0, len(image)
    while i < n:
        if image[i] == 0:
            i += 1
            continue
        start = i
        end = i
        while i < n:
            if image[i] != 0:
                end = i
                i += 1
            elif i - end > gap:
                break
            else:
                i += 1
        runs.append((start, bytes(image[start:end + 1])))
    return runs


def main():
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1].startswith('-')):
        sys.stderr.write('usage: gen_model_table.py [OUTPUT.cpp]\n')
        sys.exit(2)
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, 'TqModelTableData.cpp')
    scene_rows = read_scene()
    shape = read_elements(scene_rows)
    defaults, cells = read_initial_values(shape)
    libraries, collections = read_records()

    # Parameter rows, shared by parameters that agree in every field.
    ranges = read_param_info(shape)
    default_procs = read_default_procs(shape)
    infos, index, element_infos = [], {}, {}
    for e in range(ELEMENT_COUNT):
        rows = []
        for p, t in enumerate(shape[e]['types']):
            vt, lo, hi, default = ranges.get((e, p), (t, 0, TYPE_MAX[t], None))
            if default is None:
                default = defaults.get((e, p), 0)
            if (e, p) in ranges and not lo <= default <= hi:
                default = lo  # a range that leaves 0 out starts at its minimum
            defaults[(e, p)] = default
            key = (lo, hi, default, vt, default_procs.get((e, p), 0), 3)
            if key not in index:
                index[key] = len(infos)
                infos.append(key)
            rows.append(index[key])
        element_infos[e] = rows

    # Layouts of every record type and version.
    layouts = [None] * RECORD_TYPE_COUNT
    scene = scene_layouts(scene_rows, shape)
    kinds = [(l, t) for l in libraries for t in l['types']] + [(None, c) for c in collections]
    for lib, kind in kinds:
        t = kind['type']
        if t == 0:
            layouts[t] = scene
            if [record_size(x, shape) for x in scene][2:] != kind['sizes'][2:]:
                fail('scene sizes in records.txt disagree with the scene layout')
        else:
            bodies = kind['bodies'] or [()] * len(kind['sizes'])
            if len(bodies) != len(kind['sizes']):
                fail('record type %d: one body per layout expected' % t)
            layouts[t] = [designed_layout(size, shape, body) for size, body in zip(kind['sizes'], bodies)]
        status = lib['number'] if lib else 30 + kind['number']
        kind['desc'] = {'lastVersion': len(kind['sizes']) - 1, 'currentVersion': len(kind['sizes']) - 1,
                        'recordType': t, 'initial': kind['initial'], 'statusChannel': status, 'divisor': 1,
                        'flags': lib['flags'] if lib else 0, 'extra': 3072 if t == 0 else 0,
                        'loadInitial': 1 if t == 0 else 0}

    # Initial images: entry 0 none; every other entry the initial record of
    # the first kind that names it, repeated for each preset entry.
    images = [(0, 0, 0, 0, bytearray())] * INITIAL_IMAGE_COUNT
    named = {}
    for lib, kind in kinds:
        if kind['initial'] and kind['initial'] not in named:
            named[kind['initial']] = (lib, kind)
    if sorted(named) != list(range(1, INITIAL_IMAGE_COUNT)):
        fail('initial images 1-%d must each be named by a kind' % (INITIAL_IMAGE_COUNT - 1))
    for entry, (lib, kind) in named.items():
        layout = layouts[kind['type']][-1]
        size = record_size(layout, shape)
        variant = lib['types'].index(kind) if lib else 0
        version = len(kind['sizes']) - 1
        if kind['type'] == 0:
            body = scene_image(layout, shape, defaults, cells)
            images[entry] = (size, 1, version, variant, body)
        else:
            copies = (lib['presets'] + 1) if lib else 1
            images[entry] = (size, copies, version, variant, designed_image(layout, shape, defaults))

    emit(target, shape, infos, element_infos, libraries, collections, layouts, images)


if __name__ == '__main__':
    main()
