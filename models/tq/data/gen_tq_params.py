#!/usr/bin/env python3
"""Generates the TQ parameter table (TqParamTableData.cpp) from committed data.

Inputs, all committed:
  kx40_parameters.txt    KX40 names with id, index range and sub-index
  kx40_to_tq_names.txt   KX40 name -> TQ name
  tq_corrections.txt     rows the join gets wrong or cannot decide
  tq_designed.txt        TQ names the converters use that the join does not give
  ../../../vega_memapi/model/data/{scene_layout,elements}.txt   element shapes

A KX40 name and its TQ parameter share id (TQ element), index range (TQ
instances) and sub-index (TQ parameter), so joining the two KX40 tables on
the KX40 name gives most TQ rows. The generator checks the expansions and
the join against the counts they must have, settles the names the join leaves
ambiguous, corrects the rows it gets wrong, checks every row against the
element shapes, and writes the table sorted by name.
"""
import itertools
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL_DATA = os.path.join(HERE, '..', '..', '..', 'vega_memapi', 'model', 'data')
# The KX40 parameter rows and their TQ names are shared with the KX40 library.
KX40_DATA = os.path.join(HERE, '..', '..', 'kx40', 'data')

EXPECTED = {
    'kx40 names': 1432,
    'kx40 ids with a row': 1280,
    'tq names': 891,
    'unambiguous': 845,
    'ambiguous': 46,
    'elements of unambiguous rows': 89,
}
# Elements outside the scene record whose rows are kept: the Coral rack
# (served by the rack store) and the mute safes (setup).
KEPT_OUTSIDE_SCENE = {705, 285, 286, 287, 288}


def fail(text):
    sys.exit('gen_tq_params: ' + text)


def lines(path):
    with open(path, encoding='ascii') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].rstrip()
            if line.strip():
                yield number, line


# ---------------------------------------------------------------- expansion

BRACES = re.compile(r'\{([^{}]*)\}')


def expand_braces(text):
    """{a,b} gives each alternative, {m..n} each number."""
    m = BRACES.search(text)
    if not m:
        return [text]
    body = m.group(1)
    if '..' in body:
        a, b = body.split('..')
        options = [str(i) for i in range(int(a), int(b) + 1)]
    else:
        options = body.split(',')
    out = []
    for o in options:
        out += expand_braces(text[:m.start()] + o + text[m.end():])
    return out


def evaluate(expr, env):
    if not re.fullmatch(r'[0-9kjn+\-*/ ()]+', expr):
        fail('bad expression ' + expr)
    return int(eval(expr, {'__builtins__': {}}, env))


def parse_var(text):
    name, _, values = text.partition('=')
    if '..' in values:
        a, b = values.split('..')
        return name, list(range(int(a), int(b) + 1))
    return name, [int(v) for v in values.split(',')]


def pattern_rows(path):
    """Lines of the form  <head fields> name sub [var=values]  with defines.
    Yields (line number, fields with the variable bound, env)."""
    defines = {}
    for number, line in lines(path):
        f = line.split()
        if f[0] == 'define':
            defines[f[1]] = f[2]
            continue
        f = [re.sub(r'\$(\w+)', lambda m: defines[m.group(1)], x) for x in f]
        var = None
        if '=' in f[-1] and not f[-1].startswith('/'):
            var = parse_var(f.pop())
        if var is None:
            yield number, f, {}
            continue
        name, values = var
        for j, value in enumerate(values):
            env = {name: value, 'j': j}
            yield number, [x.replace('<%s>' % name, str(value)) for x in f], env


def read_kx40_parameters():
    table = {}
    for number, f, env in pattern_rows(os.path.join(KX40_DATA, 'kx40_parameters.txt')):
        ident, index, name, sub = f
        first, last = (evaluate(x, env) for x in index.split('..'))
        for n in expand_braces(name):
            if n in table:
                fail('kx40_parameters.txt:%d: %s twice' % (number, n))
            table[n] = (int(ident), first, last, evaluate(sub, env))
    return table


PAIRED = re.compile(r'\[([^\[\]]*)\]')
RUN = re.compile(r'\(n=(\d+)\.\.(\d+)\)')
RUN_REF = re.compile(r'\(n(?:\+(\d+))?\)')


def read_name_table():
    rows = []
    for number, line in lines(os.path.join(KX40_DATA, 'kx40_to_tq_names.txt')):
        left, _, right = line.strip().partition(' -> ')
        lp, rp = PAIRED.findall(left), PAIRED.findall(right)
        if len(lp) != len(rp):
            fail('kx40_to_tq_names.txt:%d: paired alternatives do not match' % number)
        pairs = [(a.split('|'), b.split('|')) for a, b in zip(lp, rp)]
        for a, b in pairs:
            if len(a) != len(b):
                fail('kx40_to_tq_names.txt:%d: paired alternatives differ in number' % number)
        run = RUN.search(left)
        ns = range(int(run.group(1)), int(run.group(2)) + 1) if run else [None]
        for n in ns:
            for choice in itertools.product(*[range(len(a)) for a, _ in pairs]) if pairs else [()]:
                l, r = left, right
                for (a, b), c in zip(pairs, choice):
                    l = PAIRED.sub(lambda m, v=a[c]: v, l, count=1)
                    r = PAIRED.sub(lambda m, v=b[c]: v, r, count=1)
                if n is not None:
                    l = RUN.sub(str(n), l)
                    r = RUN_REF.sub(lambda m: str(n + int(m.group(1) or 0)), r)
                for k in expand_braces(l):
                    rows.append((k, r))
    return rows


# ---------------------------------------------------------------- element shapes

def parse_storage(text):
    out = []
    for part in text.split(','):
        kind, _, times = part.partition('x')
        out += [kind] * (int(times) if times else 1)
    return out


def read_shapes():
    """Element shapes, the scene's elements, and element names with the
    instances a name covers: the scene row's (inputs: 0-87, the 88 TQ input
    channels of the 96 stored) or the element's."""
    shapes, scene, names, whole = {}, set(), {}, {}
    for _, line in lines(os.path.join(MODEL_DATA, 'scene_layout.txt')):
        f = line.split()
        row, element = int(f[0]), int(f[1])
        if 4 <= row <= 253:
            shapes[element] = (int(f[3]), parse_storage(f[5]))
            scene.add(element)
        if f[2] != '-':
            count = int(f[3])
            names[f[2]] = element
            whole[f[2]] = (element, 0, 87 if count == 96 else count - 1, 0, len(parse_storage(f[5])) - 1)
    for _, line in lines(os.path.join(MODEL_DATA, 'elements.txt')):
        f = line.split()
        shapes[int(f[0])] = (int(f[1]), parse_storage(f[2]))
        if f[4] != '-' and f[4] not in names and int(f[0]) in KEPT_OUTSIDE_SCENE:
            count = int(f[1])
            names[f[4]] = int(f[0])
            whole[f[4]] = (int(f[0]), 0, 87 if count in (88, 96) else count - 1, 0, len(parse_storage(f[2])) - 1)
    return shapes, scene, names, whole


# ---------------------------------------------------------------- join

MARKERS = ('/OnOff', '/EQType', '/72-87', '/PR', '/Q58', '/0-31', '/2-8')


def is_marker(kx40_name):
    return kx40_name.endswith(MARKERS) or re.search(r'/Value:0/\d+$', kx40_name) is not None \
        or '/Signal/Relation/' in kx40_name


def check_counts(counts):
    for key, value in counts.items():
        if value != EXPECTED[key]:
            fail('%s: %d, expected %d (a transcription or expansion error)' % (key, value, EXPECTED[key]))


def join(kx40, names):
    ids = {k for k, _ in names}
    check_counts({'kx40 names': len(kx40), 'kx40 ids with a row': len(ids)})
    counts = {}
    missing = sorted(ids - set(kx40))
    if missing:
        fail('names with no KX40 parameter: ' + ', '.join(missing[:5]))
    candidates = {}
    for k, t in names:
        candidates.setdefault(t, {}).setdefault(kx40[k], []).append(k)
    counts['tq names'] = len(candidates)
    unique = {t: next(iter(c)) for t, c in candidates.items() if len(c) == 1}
    counts['unambiguous'] = len(unique)
    counts['ambiguous'] = len(candidates) - len(unique)
    counts['elements of unambiguous rows'] = len({v[0] for v in unique.values()})
    check_counts(counts)
    return candidates


def settle(name, options, scene_names):
    """An ambiguous name: the candidate on the element that carries the name's
    element part, else the one not taken from a marker row."""
    element_part = name.split('/', 1)[0]
    if element_part in scene_names:
        on_element = [o for o in options if o[0] == scene_names[element_part]]
        if len(on_element) == 1:
            return on_element[0]
        if on_element:
            options = {o: options[o] for o in on_element}
    plain = [o for o, ks in options.items() if not all(is_marker(k) for k in ks)]
    return plain[0] if len(plain) == 1 else None


# ---------------------------------------------------------------- corrections and designed rows

def read_rows(path):
    """name element first..last param[..param] [var=values]"""
    out = []
    for number, f, env in pattern_rows(path):
        if len(f) != 4:
            fail('%s:%d: name element first..last parameter expected' % (os.path.basename(path), number))
        name, element, inst, prm = f
        first, last = (evaluate(x, env) for x in inst.split('..'))
        pf, _, pl = prm.partition('..')
        pf = evaluate(pf, env)
        pl = evaluate(pl, env) if pl else pf
        for n in expand_braces(name):
            out.append((n, int(element), first, last, pf, pl, number))
    return out


def check_row(row, shapes, scene):
    name, element, first, last, pf, pl = row
    if element not in shapes:
        return 'element %d has no shape' % element
    channels, storage = shapes[element]
    if not 0 <= first <= last < channels:
        return 'instances %d-%d outside element %d (%d)' % (first, last, element, channels)
    if not 0 <= pf <= pl < len(storage):
        return 'parameters %d-%d outside element %d (%d)' % (pf, pl, element, len(storage))
    if element not in scene and element not in KEPT_OUTSIDE_SCENE and not name.startswith('kRackMount'):
        return 'element %d is not stored by the scene' % element
    return None


# ---------------------------------------------------------------- emit

def emit(path, rows):
    out = ['// Generated by gen_tq_params.py from the data files beside it. Do not edit.',
           '#include "TqParamTable.h"', '', 'namespace tq {', '',
           'extern const TqParamRow kTqParamRows[];', 'extern const uint32_t kTqParamRowCount;', '',
           'const TqParamRow kTqParamRows[%d] = {' % len(rows)]
    for name, element, first, last, pf, pl in rows:
        out.append('    {"%s", %d, %d, %d, %d, %d},' % (name, element, first, last, pf, pl))
    out += ['};', 'const uint32_t kTqParamRowCount = %d;' % len(rows), '', '}  // namespace tq', '']
    with open(path, 'w', encoding='ascii') as f:
        f.write('\n'.join(out))


def main():
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1].startswith('-')):
        sys.stderr.write('usage: gen_tq_params.py [OUTPUT.cpp]\n')
        sys.exit(2)
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, 'TqParamTableData.cpp')
    shapes, scene, scene_names, whole = read_shapes()
    kx40 = read_kx40_parameters()
    candidates = join(kx40, read_name_table())

    corrections = {r[0]: r for r in read_rows(os.path.join(HERE, 'tq_corrections.txt'))}
    rows = {}
    unsettled = []
    for name, options in candidates.items():
        if name in corrections:
            continue
        if len(options) == 1:
            choice = next(iter(options))
        else:
            choice = settle(name, options, scene_names)
            if choice is None:
                unsettled.append(name)
                continue
        element, first, last, sub = choice
        rows[name] = (name, element, first, last, sub, sub)
    if unsettled:
        fail('ambiguous names without a correction: ' + ', '.join(sorted(unsettled)))
    for name, element, first, last, pf, pl, number in corrections.values():
        if name not in candidates:
            fail('tq_corrections.txt:%d: %s is not a joined name' % (number, name))
        rows[name] = (name, element, first, last, pf, pl)

    # Rows that fail the shape check are listed, never dropped silently.
    bad = [(n, check_row(r, shapes, scene)) for n, r in rows.items() if check_row(r, shapes, scene)]
    if bad:
        fail('rows that do not fit their element:\n  ' + '\n  '.join('%s: %s' % b for b in sorted(bad)))

    # Element names alone: every instance and parameter the name covers,
    # unless a designed row narrows the name to what the other models mean by it.
    element_only = set()
    for name, (element, first, last, pf, pl) in whole.items():
        if name not in rows:
            element_only.add(name)
            rows[name] = (name, element, first, last, pf, pl)

    for name, element, first, last, pf, pl, number in read_rows(os.path.join(HERE, 'tq_designed.txt')):
        if name in rows and name not in element_only:
            fail('tq_designed.txt:%d: %s is already a joined name' % (number, name))
        element_only.discard(name)
        row = (name, element, first, last, pf, pl)
        problem = check_row(row, shapes, scene)
        if problem:
            fail('tq_designed.txt:%d: %s: %s' % (number, name, problem))
        rows[name] = row

    emit(target, [rows[n] for n in sorted(rows, key=lambda x: x.encode())])


if __name__ == '__main__':
    main()
