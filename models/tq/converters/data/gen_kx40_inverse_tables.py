#!/usr/bin/env python3
"""Makes TqKx40Tables.cpp, the tables of the converter from TQ to KX40.

Usage: gen_kx40_inverse_tables.py [output]   (default: ../TqKx40Tables.cpp)

The converter from TQ to KX40 undoes the KX40 to TQ converter, so its tables
are made from that converter's own data (models/kx40/data), never typed
twice:
- the KX40 name of every TQ name the engine asks a TQ source for when the
  target is KX40: the KX40 to TQ name table read backwards, one KX40 name
  chosen where several go to one TQ name (the first bank, the first key-in,
  the band rather than the filter sharing its TQ band, the channel's own pan
  rather than the pan a stereo pair's relation implies, the first processor;
  the converter writes the processor of the TQ channel's type);
- the effect routes: for each TQ effect parameter and effect type, the KX40
  rack parameter the KX40 to TQ effect trees take it from and the step back;
  a TQ parameter that several KX40 parameters fill (by type) has one TQ
  variant name per KX40 parameter, the first of them written before the rack
  is packed;
- the value tables back: each TQ value to the first KX40 value that gives it;
- the plug-in numbers of the effect and Coral plug-in lists with their slot
  sizes, and the numbers each text-valued KX40 parameter has a text for.
kx40_refused.txt gives the TQ names that are not converted, with the reason;
the generator adds the effect variants no KX40 parameter takes. A TQ name
of the engine's table that is neither converted nor refused stops it.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..', '..', '..')
sys.path.insert(0, os.path.join(ROOT, 'models', 'kx40', 'data'))
sys.path.insert(0, os.path.join(ROOT, 'engine', 'labels'))
import kx40_data as kx  # noqa: E402
import gen_labels  # noqa: E402


class DataError(Exception):
    pass


PROCESSORS = ['Gate', 'Ducking', 'KX_Comp', 'Expander', 'DeEsser', 'Classic_Comp']
EFFECT = '/CoralRack/CoralRack2/PlugIn:0'
# Back from the value tables of the KX40 to TQ converter that the converter
# from TQ uses (numbered as there).
INVERSE_TABLES = [1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 15, 17, 18, 19]


def choose(tq, sources):
    """One KX40 name for a TQ name that several KX40 names go to."""
    s = [k for k in sources if '/Signal/Relation/To' not in k]
    first = [k for k in s if not re.search(r'(Bank|KeyIn):1/|[HL]PF:1/', k)]
    s = first or s
    band = [k for k in s if '/PEQ:0/' in k]
    s = band or s
    for p in PROCESSORS:
        own = [k for k in s if '/%s/' % p in k]
        if own:
            s = own
            break
    if len(s) != 1:
        raise DataError('%s: no single KX40 name among %s' % (tq, ', '.join(s)))
    return s[0]


def refused_rows():
    rows = []
    for number, line in kx.data_lines(os.path.join(HERE, 'kx40_refused.txt')):
        cells = line.split('|')
        if len(cells) != 2:
            raise DataError('kx40_refused.txt:%d: label|reason expected' % number)
        rows.append((cells[0], cells[1]))
    return rows


def inverse_step(steps, where):
    """The step back of a forward case's steps: (kind, argument)."""
    kinds = [k for k, _ in steps]
    if kinds == ['copy']:
        return ('Copy', 0)
    if kinds == ['offset']:
        return ('Offset', -steps[0][1])
    if kinds == ['divide', 'offset'] and steps[0][1] == 5:
        return ('Times5Minus', steps[1][1])
    if kinds == ['table'] and steps[0][1] in (18, 19):
        return ('Table%d' % steps[0][1], 0)
    raise DataError('%s: no step back for %s' % (where, steps))


def effect_routes(names, labels):
    """[(TQ variant name, KX40 name, type, kind, argument)] and the variant
    names no KX40 parameter takes."""
    by_tq = {}
    for number, ids, tree in kx.coral_trees():
        if tree[0] == 'when':
            cases = [(tree[1], tree[2])]
        elif tree[0] == 'switch':
            cases = tree[1]
        else:
            continue
        for kx40 in ids:
            tq = names[kx40]
            if tq == 'kEffect/kEffectType':
                continue  # the type comes back with the plug-in name and its first value
            k = int(re.search(r'/Parameter:(\d+)/Value:0', kx40).group(1))
            for types, steps in cases:
                if number == 3:
                    continue  # the gate reverb's first value comes back with the type
                for t in types:
                    by_tq.setdefault(tq, {}).setdefault(k, {})
                    if t in by_tq[tq][k] or any(t in other for other in by_tq[tq].values()):
                        raise DataError('%s: type %d takes two KX40 parameters' % (tq, t))
                    by_tq[tq][k][t] = inverse_step(steps, 'tree %d' % number)
    routes, spare = [], []
    for tq, targets in by_tq.items():
        base = tq[:-2] if tq.endswith('/0') else tq
        variants = [l for l in labels if l.startswith(base + '/') and re.fullmatch(r'\d+', l[len(base) + 1:])]
        variants.sort(key=lambda l: int(l.rsplit('/', 1)[1]))
        if len(variants) < len(targets):
            raise DataError('%s: %d KX40 parameters, %d TQ names' % (tq, len(targets), len(variants)))
        for variant, k in zip(variants, sorted(targets)):
            for t, (kind, argument) in sorted(targets[k].items()):
                routes.append((variant, '%s/LR:0/Parameter:%d/Value:0' % (EFFECT, k), t, kind, argument))
        spare += [(v, 'no further KX40 rack parameter carries TQ %s for any effect type' % tq)
                  for v in variants[len(targets):]]
    return routes, spare


def plugins():
    """Slot sizes of the plug-in names of the rack type table."""
    import csv
    slots = {}
    with open(os.path.join(ROOT, 'models', 'kx40', 'data', 'plugin_types.csv'), encoding='ascii') as f:
        for row in csv.reader(l for l in f if not l.startswith('#')):
            if row[0] == 'plugin':
                slots[row[1]] = int(row[5])
    return slots


def plugin_rows(values, slots):
    rows, seen = [], set()
    for value, text in values:
        if value in seen:
            continue  # a number reads as the first name that carries it
        seen.add(value)
        if text and text not in slots:
            raise DataError('plug-in %s has no slot size' % text)
        rows.append((value, text, slots.get(text, 0)))
    return rows


def quote(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'TqKx40Tables.cpp')
    params = {r[0] for r in kx.parameters()}
    forward = kx.name_table()
    names = dict(forward)
    tables = {n: rows for n, _, rows in gen_labels.read_tables(os.path.join(ROOT, 'engine', 'labels',
                                                                            'labels.txt'))}
    labels = tables['KX40TargetConversionLabels']

    by_tq = {}
    for kx40, tq in forward:
        if kx40 not in by_tq.setdefault(tq, []):
            by_tq[tq].append(kx40)
    refused = refused_rows()
    routes, spare = effect_routes(names, labels)
    refused += spare
    refused_labels = [r[0] for r in refused]
    if len(set(refused_labels)) != len(refused_labels):
        raise DataError('a TQ name is refused twice')
    routed = {r[0] for r in routes}
    designed = {l: k for l, k in (line.split('|') for _, line in kx.data_lines(os.path.join(HERE,
                                                                                            'kx40_names.txt')))}
    inverse, missing = [], []
    for label in labels:
        if label in refused_labels:
            continue
        if label in routed:
            kx40 = next(r[1] for r in routes if r[0] == label)
        elif label in designed:
            kx40 = designed[label]
        elif label in by_tq:
            kx40 = by_tq[label][0] if len(by_tq[label]) == 1 else choose(label, by_tq[label])
        else:
            missing.append(label)
            continue
        # The KX40 writes a GEQ rack's PEQ values at channel c to rack c / 2:
        # they take the rows of channels 0-31, on every other channel.
        if kx40.startswith('/Mixing/GEQRack2/') and kx40 + '/0-31' in params:
            kx40 += '/0-31'
        if kx40 not in params:
            raise DataError('%s: %s is no KX40 parameter' % (label, kx40))
        inverse.append((label, kx40))
    if missing:
        raise DataError('TQ names neither converted nor refused: ' + ', '.join(missing))
    for label in refused_labels:
        if label not in labels:
            raise DataError('kx40_refused.txt: %s is no TQ name the engine asks for' % label)
    for label in designed:
        if label not in labels:
            raise DataError('kx40_names.txt: %s is no TQ name the engine asks for' % label)

    value_tables = kx.value_tables()
    back = []
    for n in INVERSE_TABLES:
        rows = {}
        for key, value in value_tables[n - 1][1]:
            rows.setdefault(value, key)
        back.append((n, sorted(rows.items())))
    lists, text_params = kx.enum_texts()
    slots = plugins()
    effects, corals = plugin_rows(lists[14], slots), plugin_rows(lists[16], slots)

    out = ['// Generated by data/gen_kx40_inverse_tables.py from the KX40 to TQ converter\'s',
           '// tables (models/kx40/data) and the files beside the generator. Do not edit.',
           '#include "TqKx40Tables.h"', '', 'namespace tq::conv {', '']
    out.append('const InverseName kKX40Names[] = {')
    out += ['    {%s, %s, NameMode::All},' % (quote(t), quote(k)) for t, k in inverse]
    out += ['};', 'const std::size_t kKX40NamesSize = sizeof(kKX40Names) / sizeof(kKX40Names[0]);', '']
    out.append('const RefusedLabel kKX40Refused[] = {')
    out += ['    {%s, RefuseWhen::Always, %s},' % (quote(l), quote(r)) for l, r in refused]
    out += ['};', 'const std::size_t kKX40RefusedSize = sizeof(kKX40Refused) / sizeof(kKX40Refused[0]);', '']
    out.append('const Kx40EffectRoute kKX40EffectRoutes[] = {')
    out += ['    {%s, %s, %d, Kx40Back::%s, %d},' % (quote(t), quote(k), ty, kind, a) for t, k, ty, kind, a in routes]
    out += ['};', 'const std::size_t kKX40EffectRoutesSize = sizeof(kKX40EffectRoutes) / sizeof(kKX40EffectRoutes[0]);',
            '']
    for n, rows in back:
        out.append('static const Kx40Pair kBack%d[] = {' % n)
        for i in range(0, len(rows), 8):
            out.append('    ' + ' '.join('{%d, %d},' % r for r in rows[i:i + 8]))
        out.append('};')
    out.append('const Kx40BackTable kKX40BackTables[] = {')
    out += ['    {%d, kBack%d, %d},' % (n, n, len(rows)) for n, rows in back]
    out += ['};', 'const std::size_t kKX40BackTablesSize = %d;' % len(back), '']
    # The KX40 parameters that hold texts: the numbers their value lists
    # have a text for.
    used = sorted({number for _, number, _ in text_params})
    for number in used:
        codes = sorted({v for v, _ in lists[number]})
        out.append('static const int kList%d[] = {%s};' % (number, ', '.join(str(c) for c in codes)))
    out.append('const Kx40TextValues kKX40TextValues[] = {')
    for name, number, _ in text_params:
        out.append('    {%s, kList%d, sizeof(kList%d) / sizeof(int)},' % (quote(name), number, number))
    out += ['};', 'const std::size_t kKX40TextValuesSize = sizeof(kKX40TextValues) / sizeof(kKX40TextValues[0]);',
            '']
    for name, rows in (('kKX40EffectPlugins', effects), ('kKX40CoralPlugins', corals)):
        out.append('const Kx40Plugin %s[] = {' % name)
        out += ['    {%d, %s, %d},' % (v, quote(t), s) for v, t, s in rows]
        out += ['};', 'const std::size_t %sSize = sizeof(%s) / sizeof(%s[0]);' % (name, name, name), '']
    out += ['}  // namespace tq::conv', '']
    with open(output, 'w', encoding='ascii', newline='\n') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    try:
        main()
    except (DataError, kx.DataError) as e:
        sys.exit('gen_kx40_inverse_tables: %s' % e)
