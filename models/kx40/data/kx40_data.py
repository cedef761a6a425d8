"""Readers of the KX40 tables the naming, the converters and their tests
share: the parameter table and the TQ name table (in the pattern notation
of the TQ parameter generator), the value-text lists and the 19 value tables.
Every reader checks the counts its table must have, so a slip in a data file
stops the generators instead of shifting a lookup.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tq', 'data'))
import gen_tq_params as patterns  # noqa: E402  the shared pattern notation

PARAMETER_ROWS = 1432
NAME_ROWS = 1282          # with the two repeated scene-playback rows
NAME_IDS = 1280
TQ_NAMES = 891
ENUM_PARAMETERS = 102
ENUM_LIST_SIZES = [56, 11, 4, 6, 4, 6, 2, 4, 2, 2, 3, 6, 4, 4, 37, 3, 19, 2]
VALUE_TABLE_SIZES = [1024, 241, 57, 45, 7, 6, 6, 2, 284, 169, 301, 214, 2, 4, 16, 121, 241, 214, 169]
# The KX40 name table repeats these two rows; the first of a name decides.
REPEATED_NAME_ROWS = ['/SceneInfo/Playback:0/On', '/SceneInfo/Playback:0/OffsetTime']


class DataError(Exception):
    pass


def data_lines(path):
    with open(path, encoding='ascii') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if line.strip() and not line.startswith('#'):
                yield number, line


def parameters():
    """[(name, id, first index, last index, sub-index)] in file order."""
    rows = []
    seen = set()
    for number, f, env in patterns.pattern_rows(os.path.join(HERE, 'kx40_parameters.txt')):
        ident, index, name, sub = f
        first, last = (patterns.evaluate(x, env) for x in index.split('..'))
        for n in patterns.expand_braces(name):
            if n in seen:
                raise DataError('kx40_parameters.txt:%d: %s twice' % (number, n))
            seen.add(n)
            rows.append((n, int(ident), first, last, patterns.evaluate(sub, env)))
    if len(rows) != PARAMETER_ROWS:
        raise DataError('kx40_parameters.txt: %d names, %d expected' % (len(rows), PARAMETER_ROWS))
    return rows


def name_table():
    """[(KX40 name, TQ name)]: the pattern file expanded, then the repeated rows."""
    rows = patterns.read_name_table()
    ids = [k for k, _ in rows]
    if len(set(ids)) != len(ids) or len(ids) != NAME_IDS:
        raise DataError('kx40_to_tq_names.txt: %d rows, %d distinct; %d distinct expected'
                        % (len(ids), len(set(ids)), NAME_IDS))
    first = dict(rows)
    rows += [(k, first[k]) for k in REPEATED_NAME_ROWS]
    if len(rows) != NAME_ROWS or len({t for _, t in rows}) != TQ_NAMES:
        raise DataError('name table: %d rows and %d TQ names, %d and %d expected'
                        % (len(rows), len({t for _, t in rows}), NAME_ROWS, TQ_NAMES))
    known = {r[0] for r in parameters()}
    missing = [k for k in ids if k not in known]
    if missing:
        raise DataError('name table: KX40 names with no parameter row: ' + ', '.join(missing[:5]))
    return rows


def enum_texts():
    """(lists, parameters): lists[n] = [(value, text)], parameters = [(name, list, linked)]."""
    path = os.path.join(HERE, 'kx40_enum_texts.txt')
    lists = [[] for _ in ENUM_LIST_SIZES]
    params = []
    for number, line in data_lines(path):
        cells = line.split('|')
        if cells[0] == 'list' and len(cells) == 4:
            n = int(cells[1])
            if not 0 <= n < len(lists):
                raise DataError('kx40_enum_texts.txt:%d: no list %d' % (number, n))
            if len(cells[3]) > 31:
                raise DataError('kx40_enum_texts.txt:%d: a text has at most 31 characters' % number)
            lists[n].append((int(cells[2]), cells[3]))
        elif cells[0] == 'name' and len(cells) == 4:
            params.append((cells[1], int(cells[2]), cells[3]))
        else:
            raise DataError('kx40_enum_texts.txt:%d: list|N|value|text or name|parameter|N|linked' % number)
    sizes = [len(l) for l in lists]
    if sizes != ENUM_LIST_SIZES:
        raise DataError('kx40_enum_texts.txt: list sizes %s, %s expected' % (sizes, ENUM_LIST_SIZES))
    names = [p[0] for p in params]
    if len(params) != ENUM_PARAMETERS or len(set(names)) != len(names):
        raise DataError('kx40_enum_texts.txt: %d parameters, %d distinct expected' % (len(params), ENUM_PARAMETERS))
    known = {r[0] for r in parameters()}
    for name, n, linked in params:
        if not 0 <= n < len(lists) or name not in known or (linked and linked not in known):
            raise DataError('kx40_enum_texts.txt: %s names no list or no parameter' % name)
    return lists, params


HEADER = re.compile(r'^\[(\d+) (\w+) (\d+)\]$')
PAIR = re.compile(r'^(-?\d+):(-?\d+)$')
RUN = re.compile(r'^(-?\d+)\.\.(-?\d+)/(-?\d+)$')
SPAN = re.compile(r'^(-?\d+)\.\.(-?\d+)=(-?\d+)$')


def _keys(words, where):
    out = []
    for w in words:
        m = RUN.match(w)
        if m:
            a, b, step = (int(x) for x in m.groups())
            if step == 0 or (b - a) % step or (b - a) * step < 0:
                raise DataError('%s: run %s does not end on its last key' % (where, w))
            out += list(range(a, b + (1 if step > 0 else -1), step))
        else:
            out.append(int(w))
    return out


def value_tables():
    """[(name, [(key, value)])] for tables 1..19, in stored order."""
    path = os.path.join(HERE, 'kx40_value_tables.txt')
    specs = []
    for number, line in data_lines(path):
        where = 'kx40_value_tables.txt:%d' % number
        m = HEADER.match(line)
        if m:
            specs.append({'n': int(m.group(1)), 'name': m.group(2), 'rows': int(m.group(3)), 'lines': []})
        elif specs:
            specs[-1]['lines'].append((where, line.split()))
        else:
            raise DataError(where + ': a row before the first table')
    if [s['n'] for s in specs] != list(range(1, 20)):
        raise DataError('kx40_value_tables.txt: tables 1..19 in order expected')
    tables = []
    for s in specs:
        pairs, keys, spans, by_row, of_rows, plus_one = [], None, None, None, None, []
        for where, words in s['lines']:
            if words[0] == 'keys':
                keys = _keys(words[1:], where)
            elif words[0] == 'values':
                spans = [tuple(int(x) for x in SPAN.match(w).groups()) for w in words[1:]]
            elif words[0] == 'keys-of':
                keys = [k for k, _ in tables[int(words[1]) - 1][1]]
            elif words[0] == 'values-by-row':
                by_row = (int(words[1]), int(words[2]))
            elif words[0] == 'values-of-rows':
                of_rows = tables[int(words[1]) - 1][1]
            elif words[0] == 'plus-one-at-rows':
                plus_one = [int(w) for w in words[1:]]
            else:
                for w in words:
                    m = PAIR.match(w)
                    if not m:
                        raise DataError('%s: %s is no key:value' % (where, w))
                    pairs.append((int(m.group(1)), int(m.group(2))))
        if of_rows is not None:
            pairs = [(r, v + (1 if r in plus_one else 0)) for r, (_, v) in enumerate(of_rows)]
        elif keys is not None:
            for r, k in enumerate(keys):
                if spans is not None:
                    hits = [v for a, b, v in spans if a <= k <= b]
                    if len(hits) != 1:
                        raise DataError('table %d: key %d falls in %d value ranges' % (s['n'], k, len(hits)))
                    pairs.append((k, hits[0]))
                elif by_row is not None:
                    pairs.append((k, by_row[0] + by_row[1] * r))
                else:
                    pairs.append((k, r))
        if len(pairs) != s['rows'] or len(pairs) != VALUE_TABLE_SIZES[s['n'] - 1]:
            raise DataError('table %d: %d rows, %d expected' % (s['n'], len(pairs), s['rows']))
        if len({k for k, _ in pairs}) != len(pairs):
            raise DataError('table %d: a key twice' % s['n'])
        tables.append((s['name'], pairs))
    return tables


def c_text(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def write(path, lines):
    with open(path, 'w', encoding='ascii', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


def run(main):
    try:
        main()
    except DataError as e:
        sys.exit(str(e))


CORAL_PREFIX = '/CoralRack/CoralRack2/PlugIn:0'
CORAL_TREES = 60
CORAL_IDS = 87
_STEP_WORDS = {'copy': 0, 'offset': 1, 'divide': 1, 'table': 1}


def _steps(words, where):
    """[(step, args)] of a STEPS text."""
    out = []
    i = 0
    while i < len(words):
        w = words[i]
        if w == 'map':
            pairs = []
            i += 1
            while i < len(words) and ':' in words[i]:
                k, v = words[i].split(':')
                pairs.append((int(k), int(v)))
                i += 1
            if not pairs:
                raise DataError(where + ': a map without pairs')
            out.append(('map', pairs))
            continue
        if w not in _STEP_WORDS or i + _STEP_WORDS[w] >= len(words):
            raise DataError('%s: %s is no step' % (where, w))
        if _STEP_WORDS[w]:
            out.append((w, int(words[i + 1])))
            i += 2
        else:
            out.append((w, None))
            i += 1
    if not out:
        raise DataError(where + ': no steps')
    return out


def _types(text):
    return [int(t) for t in text.split(',')]


def coral_trees():
    """[(number, [KX40 names], tree)] with tree one of ('if-not', [values]),
    ('when', [types], steps), ('switch', [([types], steps)]), ('q58',)."""
    trees = []
    for number, line in data_lines(os.path.join(HERE, 'kx40_coral_trees.txt')):
        where = 'kx40_coral_trees.txt:%d' % number
        cells = line.split('|')
        if len(cells) != 3:
            raise DataError(where + ': number|ids|tree expected')
        ids = [CORAL_PREFIX + i for i in cells[1].split(',')]
        words = cells[2].split()
        if words[0] == 'if-not':
            tree = ('if-not', [int(w) for w in words[1:]])
        elif words[0] == 'when':
            tree = ('when', _types(words[1]), _steps(words[2:], where))
        elif words[0] == 'switch':
            cases = []
            for case in cells[2][len('switch'):].split(';'):
                types, _, steps = case.partition('=')
                cases.append((_types(types.strip()), _steps(steps.split(), where)))
            seen = [t for types, _ in cases for t in types]
            if len(seen) != len(set(seen)):
                raise DataError(where + ': two cases share a type')
            tree = ('switch', cases)
        elif words == ['q58']:
            tree = ('q58',)
        else:
            raise DataError(where + ': unknown tree ' + words[0])
        trees.append((int(cells[0]), ids, tree))
    ids = [i for _, names, _ in trees for i in names]
    if [t[0] for t in trees] != list(range(1, CORAL_TREES + 1)) or len(ids) != CORAL_IDS or len(set(ids)) != len(ids):
        raise DataError('kx40_coral_trees.txt: %d trees over %d ids, %d over %d distinct expected'
                        % (len(trees), len(ids), CORAL_TREES, CORAL_IDS))
    known = {r[0] for r in parameters()}
    unknown = [i for i in ids if i not in known]
    if unknown:
        raise DataError('kx40_coral_trees.txt: no parameter ' + unknown[0])
    return trees
