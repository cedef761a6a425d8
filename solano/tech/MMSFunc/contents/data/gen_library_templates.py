#!/usr/bin/env python3
"""Writes generated/LibraryTemplates.cpp from library_templates.txt.

Usage: gen_library_templates.py [output]
(default: ../generated/LibraryTemplates.cpp beside this folder)

Every kind 0..90 must have a table, and each kind's text and copy entry
counts must be the console's (EXPECTED below); a file that breaks either is
refused.
"""
import os
import re
import shlex
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The console's entry counts per kind: (text entries, copy entries); a pair
# gives the range every row of the kind must lie in.
EXPECTED = {}


def expect(kinds, text, copy):
    for k in kinds:
        EXPECTED[k] = (text if isinstance(text, tuple) else (text, text),
                       copy if isinstance(copy, tuple) else (copy, copy))


expect([0, 89], 16, 3)
expect([1, 88], 19, 4)
expect([2, 90], (6, 8), 1)
expect([3], 2, 1)
expect([4], 3, 1)
expect([5], 2, 1)
expect([6, 7], 141, 3)
expect([8], 7, 5)
expect([9], 5, 5)
expect([10], 3, 1)
expect([11], 6, 2)
expect([12], 3, 1)
expect([13], 2, 1)
expect([14], 84, 78)
expect([15], 91, 85)
expect([16], 85, 79)
expect([17], 8, 6)
expect([18], 3, 2)
expect([19, 20], 1, 1)
expect([21], 9, 5)
expect([22], 64, 1)
expect([23, 28], 1, 1)
expect([24], 6, 1)
expect([25], 61, 6)
expect([26], 11, 1)
expect([27], 5, 1)
expect(range(29, 88), 3, 1)

# Kinds whose recall judges the current patch source of an address.
ADDRESS_FILTERS = {14: 'isOutputPatchSourceAddress', 16: 'isDirectOutPatchSourceAddress'}


def expand(text):
    m = re.search(r'\{([^{}]*)\}', text)
    if not m:
        return [text]
    out = []
    for option in m.group(1).split(','):
        out.extend(expand(text[:m.start()] + option + text[m.end():]))
    return out


def fail(line_no, message):
    sys.exit('library_templates.txt:%d: %s' % (line_no, message))


def parse(path):
    groups = []  # [(kinds, rows, substs, filters)]
    current = None
    roots = None
    subst = None
    with open(path) as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip('\n')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            words = shlex.split(line, posix=True)
            key, args = words[0], words[1:]
            if key == 'kind':
                current = {'kinds': [int(a) for a in args], 'rows': [], 'substs': [], 'filters': []}
                groups.append(current)
                roots = subst = None
            elif current is None:
                fail(n, 'line before the first kind')
            elif key == 'row':
                if len(args) != 2:
                    fail(n, 'row takes two names')
                current['rows'].append({'names': args, 'text': [], 'copy': []})
                roots = subst = None
            elif key in ('root', 'text', 'copy'):
                if not current['rows']:
                    fail(n, key + ' outside a row')
                template = args[0] if args else ''
                row = current['rows'][-1]
                expanded = expand(template)
                if key == 'root':
                    row['copy'].extend(expanded)
                    roots = expanded
                elif key == 'text':
                    row['text'].extend(expanded)
                    roots = None
                else:
                    row['copy'].extend(expanded)
                    roots = None
            elif key == 'member':
                if not roots:
                    fail(n, 'member without a root')
                for r in roots:
                    current['rows'][-1]['text'].extend(r + m for m in expand(args[0]))
            elif key == 'subst':
                subst = {'name': args[0] if args else '', 'pairs': []}
                current['substs'].append(subst)
                roots = None
            elif key == 'pair':
                if subst is None or len(args) != 2:
                    fail(n, 'pair outside a substitution row or without two texts')
                subst['pairs'].append(tuple(args))
            elif key == 'filter':
                if len(args) != 2:
                    fail(n, 'filter takes a mask and a template')
                current['filters'].append((int(args[0]), args[1]))
            else:
                fail(n, 'unknown line ' + key)
    return groups


def check(groups):
    seen = {}
    for g in groups:
        for k in g['kinds']:
            if k in seen:
                sys.exit('kind %d has two tables' % k)
            seen[k] = g
            (tlo, thi), (clo, chi) = EXPECTED[k]
            for row in g['rows']:
                t, c = len(row['text']), len(row['copy'])
                if not (tlo <= t <= thi and clo <= c <= chi):
                    sys.exit('kind %d row %s: %d text and %d copy entries, the console has %s and %s'
                             % (k, row['names'], t, c, (tlo, thi), (clo, chi)))
            for s in g['substs']:
                if len(s['name'].encode()) >= 24:
                    sys.exit('substitution row name too long: ' + s['name'])
            for row in g['rows']:
                for name in row['names']:
                    if len(name.encode()) >= 24:
                        sys.exit('row name too long: ' + name)
    missing = [k for k in range(91) if k not in seen]
    if missing:
        sys.exit('kinds without a table: %s' % missing)
    return seen


def c_text(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'generated', 'LibraryTemplates.cpp')
    groups = parse(os.path.join(HERE, 'library_templates.txt'))
    by_kind = check(groups)

    o = ['// Generated by contents/data/gen_library_templates.py from library_templates.txt.',
         '// Do not edit; regenerate.',
         '#include "contents/ParameterSetTables.h"',
         '',
         'namespace MMSFUNC {',
         'namespace {']
    names = {}
    for gi, g in enumerate(groups):
        for ri, row in enumerate(g['rows']):
            for part in ('text', 'copy'):
                entries = row[part]
                o.append('const char* const k%s%d_%d[] = {' % (part.capitalize(), gi, ri))
                o.extend('    %s,' % c_text(e) for e in entries)
                o.append('};')
        o.append('const ParameterSetRow kRows%d[] = {' % gi)
        for ri, row in enumerate(g['rows']):
            o.append('    {%s, %s, %d, kText%d_%d, %d, kCopy%d_%d},' % (
                c_text(row['names'][0]), c_text(row['names'][1]), len(row['text']), gi, ri,
                len(row['copy']), gi, ri))
        o.append('};')
        for si, s in enumerate(g['substs']):
            o.append('const SubstitutionPair kPairs%d_%d[] = {' % (gi, si))
            o.extend('    {%s, %s},' % (c_text(a), c_text(b)) for a, b in s['pairs'])
            o.append('};')
        if g['substs']:
            o.append('const SubstitutionRow kSubsts%d[] = {' % gi)
            for si, s in enumerate(g['substs']):
                o.append('    {%s, %d, kPairs%d_%d},' % (c_text(s['name']), len(s['pairs']), gi, si))
            o.append('};')
        if g['filters']:
            o.append('const ScopeFilterTemplate kFilters%d[] = {' % gi)
            o.extend('    {%s, %d},' % (c_text(t), m) for m, t in g['filters'])
            o.append('};')
        names[id(g)] = gi
    o.append('} // namespace')
    o.append('')
    o.append('const ParameterSetTable kParameterSetTables[kParameterSetTableCount] = {')
    for k in range(91):
        g = by_kind[k]
        gi = names[id(g)]
        subst = ('%d, kSubsts%d' % (len(g['substs']), gi)) if g['substs'] else '0, nullptr'
        filters = ('%d, kFilters%d' % (len(g['filters']), gi)) if g['filters'] else '0, nullptr'
        callback = ADDRESS_FILTERS.get(k, 'nullptr')
        o.append('    {%d, kRows%d, %s, %s, %s},  // kind %d' % (len(g['rows']), gi, subst, callback, filters, k))
    o.append('};')
    o.append('')
    o.append('} // namespace MMSFUNC')
    text = '\n'.join(o) + '\n'
    with open(out, 'w') as f:
        f.write(text)


if __name__ == '__main__':
    main()
