#!/usr/bin/env python3
"""Writes the KX40 console's descriptor files from committed data.

Inputs, all committed beside this script:
  descriptor_nodes.txt   one row per node of every descriptor file
  kx40_parameters.txt    the KX40 parameter names with their index ranges
  plugin_types.csv       the GEQ rack and plug-in type rows

Output: descriptors/<file>.xml, one per descriptor file, in the grammar the
parameter memory loads. The generator counts the nodes and the string memory
each file needs (a shortfall would drop parameters silently), refuses names,
depths, ranges and defaults the loader would refuse or skip, and checks that
every KX40 parameter name resolves to a parameter of its root with room for
its whole index range.

  gen_descriptors.py [output folder]   writes the files (default descriptors/)
  gen_descriptors.py --check           exits 1 when the committed files differ
"""
import csv
import os
import re
import shlex
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tq', 'data'))
import gen_tq_params as patterns  # noqa: E402  the shared pattern notation

SYMBOLS = {'INPUT': 144, 'FXRACK': 24}
TYPES = {
    'uint8_t': (0, 0xFF), 'uint16_t': (0, 0xFFFF), 'uint32_t': (0, 0xFFFFFFFF),
    'int8_t': (-0x80, 0x7F), 'int16_t': (-0x8000, 0x7FFF), 'int32_t': (-0x80000000, 0x7FFFFFFF),
    'string': None, 'float': None, 'double': None,
}
ATTRIBUTES = ('min', 'max', 'def', 'step', 'nom', 'unit', 'scaling', 'kind', 'format')
XML_NAMES = {'min': 'minimum', 'max': 'maximum', 'def': 'default', 'step': 'step', 'nom': 'nominal',
             'unit': 'unit', 'scaling': 'scaling', 'kind': 'kind', 'format': 'nameformat'}
NAME = re.compile(r'[^\s/]{1,23}')
VERSION = re.compile(r'\d\d\.\d\d\.\d\d( [A-Za-z])?')
EXPECTED = {'files': 34, 'kx40 names': 1432, 'geq rack types': 5, 'plug-in types': 71}


def fail(text):
    sys.exit('gen_descriptors: ' + text)


def size_of(text):
    """An array size: a number or an expression over $INPUT and $FXRACK."""
    value = eval(re.sub(r'\$(\w+)', lambda m: str(SYMBOLS[m.group(1)]), text), {'__builtins__': {}})
    if not 1 <= value <= 65535:
        fail('array size %s out of 1..65535' % text)
    return value


class Node:
    def __init__(self, name, kind, size_text='1', attrs=None, ptype=None):
        self.name, self.kind, self.size_text = name, kind, size_text
        self.size = size_of(size_text)
        self.attrs, self.type = attrs or {}, ptype
        self.children = []   # in the order they were declared
        self.by_name = {}

    def add(self, child, where):
        if child.name in self.by_name:
            fail('%s: %s declared twice' % (where, child.name))
        self.by_name[child.name] = child
        self.children.append(child)


class Descriptor:
    def __init__(self, file_name, function, version, comment):
        if not NAME.fullmatch(function):
            fail('%s: bad function name %s' % (file_name, function))
        if not VERSION.fullmatch(version):
            fail('%s: bad version %s' % (file_name, version))
        self.file, self.function, self.version, self.comment = file_name, function, version, comment
        self.top = Node(function, 'C')

    def find(self, parts, where):
        node = self.top
        for p in parts:
            if p not in node.by_name or node.by_name[p].kind != 'C':
                fail('%s: no collection %s above %s' % (where, p, '/'.join(parts)))
            node = node.by_name[p]
        return node


def check_value(where, ptype, attrs, key, text):
    if ptype == 'string':
        if key in ('max',) and int(text, 0) < 1:
            fail('%s: a text needs a maximum' % where)
        return
    if key not in ('min', 'max', 'def', 'step', 'nom'):
        return
    if ptype in ('float', 'double'):
        float(text)
        return
    lo, hi = TYPES[ptype]
    v = int(text, 0)
    if not lo <= v <= hi:
        fail('%s: %s=%s outside %s' % (where, key, text, ptype))


def parse_parameter(where, fields, templates):
    ptype, size_text, attrs = None, '1', {}
    for f in fields:
        if f.startswith('@'):
            if f[1:] not in templates:
                fail('%s: no template %s' % (where, f))
            t_type, t_attrs = templates[f[1:]]
            ptype = ptype or t_type
            attrs.update(t_attrs)
        elif '=' in f:
            key, _, value = f.partition('=')
            if key == 'n':
                size_text = value
            elif key in ATTRIBUTES:
                attrs[key] = value
            else:
                fail('%s: unknown attribute %s' % (where, key))
        elif f in TYPES:
            ptype = f
        else:
            fail('%s: cannot read %s' % (where, f))
    if ptype is None:
        fail('%s: no type' % where)
    for key, value in attrs.items():
        check_value(where, ptype, attrs, key, value)
    if ptype == 'string':
        # A text without a default leaves the memory to complain at every start.
        attrs.setdefault('def', '')
        if 'max' not in attrs:
            fail('%s: a text needs a maximum length' % where)
        for key in ('def', 'nom'):
            if key in attrs and len(attrs[key].encode()) > int(attrs['max']):
                fail('%s: %s longer than the maximum' % (where, key))
    elif ptype not in ('float', 'double'):
        lo, hi = TYPES[ptype]
        # Without both bounds the memory takes 0 for the missing one: a
        # range the data do not narrow is the type's whole range.
        attrs.setdefault('min', str(lo))
        attrs.setdefault('max', str(hi))
        mn = int(attrs.get('min', str(lo)), 0)
        mx = int(attrs.get('max', str(hi)), 0)
        df = int(attrs.get('def', str(mn)), 0)
        if not mn <= df <= mx:
            fail('%s: default outside %d..%d' % (where, mn, mx))
        if 'step' in attrs and int(attrs['step'], 0) <= 0:
            fail('%s: step must be positive' % where)
    if len(attrs.get('unit', '')) > 23 or len(attrs.get('format', '')) > 64:
        fail('%s: unit or name format too long' % where)
    return ptype, size_text, attrs


def read_nodes(path):
    descriptors, templates = [], {}
    current, comment = None, []
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            where = '%s:%d' % (os.path.basename(path), number)
            line = raw.rstrip('\n')
            if line.startswith('##'):
                comment.append(line[2:].strip())
                continue
            line = line.split(' #', 1)[0].strip() if not line.startswith('#') else ''
            if not line:
                continue
            fields = shlex.split(line)
            if fields[0] == 'file':
                current = Descriptor(fields[1], fields[2], ' '.join(fields[3:]), ' '.join(comment))
                comment = []
                descriptors.append(current)
                continue
            if fields[0] == 'template':
                templates[fields[1]] = parse_parameter(where, fields[2:], templates)[0::2]
                continue
            if current is None:
                fail('%s: a node before the first file' % where)
            kind, pattern = fields[0], fields[1]
            for p in patterns.expand_braces(pattern):
                parts = p.split('/')
                parent = current.find(parts[:-1], where)
                name = parts[-1]
                if not NAME.fullmatch(name):
                    fail('%s: bad name %s' % (where, name))
                if kind == 'C':
                    if len(parts) > 4:
                        fail('%s: %s is deeper than four collections' % (where, p))
                    node = Node(name, 'C', fields[2] if len(fields) > 2 else '1')
                elif kind == 'P':
                    ptype, size_text, attrs = parse_parameter(where, fields[2:], templates)
                    node = Node(name, 'P', size_text, attrs, ptype)
                else:
                    fail('%s: a row is C, P, file or template' % where)
                parent.add(node, where)
    return descriptors


# ---------------------------------------------------------------- output

def escape(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


def counts(node):
    collections, parameters, strings = 1, 0, 0
    for c in node.children:
        if c.kind == 'C':
            a, b, s = counts(c)
            collections, parameters, strings = collections + a, parameters + b, strings + s
        else:
            parameters += 1
            if c.type == 'string':
                for key in ('def', 'nom'):
                    if key in c.attrs:
                        strings += min(len(c.attrs[key].encode()) + 1, int(c.attrs['max']))
            if 'unit' in c.attrs:
                strings += min(len(c.attrs['unit']) + 1, 24)
            if 'format' in c.attrs:
                strings += min(len(c.attrs['format']) + 1, 65)
    return collections, parameters, strings


def write_node(out, node, depth):
    pad = '  ' * depth
    size = '' if node.size_text == '1' else ' arraysize="%s"' % node.size_text
    if node.kind == 'P':
        body = ''.join('<%s>%s</%s>' % (XML_NAMES[k], escape(node.attrs[k]), XML_NAMES[k])
                       for k in ATTRIBUTES if k in node.attrs)
        out.append('%s<parameter name="%s" type="%s"%s>%s</parameter>' % (pad, node.name, node.type, size, body))
        return
    if not node.children:
        out.append('%s<collection name="%s"%s/>' % (pad, node.name, size))
        return
    out.append('%s<collection name="%s"%s>' % (pad, node.name, size))
    for c in node.children:
        write_node(out, c, depth + 1)
    out.append('%s</collection>' % pad)


def render(d):
    collections, parameters, strings = counts(d.top)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!-- Generated by gen_descriptors.py from descriptor_nodes.txt; do not edit.']
    if d.comment:
        out.append('     ' + d.comment)
    out[-1] += ' -->'
    out.append('<function name="%s" collections="%d" parameters="%d" stringsize="%d" version="%s">'
               % (d.function, collections, parameters, strings, d.version))
    out.append('  <collections>')
    for c in d.top.children:
        write_node(out, c, 2)
    out.append('  </collections>')
    out.append('</function>')
    return '\n'.join(out) + '\n'


# ---------------------------------------------------------------- checks

MARKERS = re.compile(r'^(72-87|PR|Q58|OnOff|EQType|2-8|0-31|\d+|ToMatrixPan\d+|ToMixPan\d+|ToStereoPan)$')


def resolve(descriptor, name, first, last):
    """Walks a KX40 parameter name (root first) to its parameter node; the
    index goes to the first collection, or to the second for the automixer.
    Answers the parameter node or fails."""
    parts = name.split('/')[2:]
    node = descriptor.top
    indexed = 1 if name.startswith('/Mixing/TollandAutomixer/') else 0
    rest = []
    for level, part in enumerate(parts):
        base, _, fixed = part.partition(':')
        if node.kind == 'P':
            rest = parts[level:]
            break
        if base not in node.by_name:
            fail('%s: no node %s' % (name, base))
        node = node.by_name[base]
        if fixed and int(fixed) >= node.size:
            fail('%s: index %s beyond %s[%d]' % (name, fixed, base, node.size))
        # Coral racks are addressed through the rack packing, not by index.
        if level == indexed and not name.startswith('/CoralRack/') and last >= node.size:
            fail('%s: indexes %d..%d beyond %s[%d]' % (name, first, last, base, node.size))
    if node.kind != 'P':
        fail('%s: ends at a collection' % name)
    for r in rest:
        if not MARKERS.match(r):
            fail('%s: %s after the parameter is not a marker' % (name, r))
    return node


def check_parameters(descriptors):
    """Answers the expanded rows: name, id, first and last index, sub-index."""
    # The roots the KX40 names address, by the engine's descriptor files.
    files = {'Mixing': 'Mixing.xml', 'Setup': 'Setup.xml', 'SceneInfo': 'mms_SceneInfo.xml',
             'CoralRack': 'CoralRack.xml'}
    by_file = {d.file: d for d in descriptors}
    roots = {root: by_file[f] for root, f in files.items()}
    rows = []
    for number, f, env in patterns.pattern_rows(os.path.join(HERE, 'kx40_parameters.txt')):
        first, last = (patterns.evaluate(x, env) for x in f[1].split('..'))
        for name in patterns.expand_braces(f[2]):
            root = name.split('/')[1]
            if root not in roots:
                fail('%s: no descriptor for root %s' % (name, root))
            node = resolve(roots[root], name, first, last)
            rows.append((name, int(f[0]), first, last, patterns.evaluate(f[3], env), node.type))
    if len(rows) != EXPECTED['kx40 names']:
        fail('%d KX40 names, expected %d' % (len(rows), EXPECTED['kx40 names']))
    return rows


def render_rows(rows):
    out = ['# Generated by gen_descriptors.py from kx40_parameters.txt; do not edit.',
           '# Every KX40 parameter name: id, first and last index, sub-index, and the',
           '# type of the parameter its path reaches in our descriptors.']
    out += ['%s %d %d %d %d %s' % r for r in sorted(rows)]
    return '\n'.join(out) + '\n'


def check_plugin_types():
    with open(os.path.join(HERE, 'plugin_types.csv'), encoding='ascii') as f:
        rows = [r for r in csv.reader(line for line in f if not line.startswith('#'))][1:]
    kinds = {'geq': 0, 'plugin': 0}
    names = set()
    for r in rows:
        family, name, inputs, outputs, instances, slots = r
        if family not in kinds or name in names:
            fail('plugin_types.csv: bad or repeated row %s' % name)
        if not all(int(x) > 0 for x in (inputs, outputs, instances, slots)):
            fail('plugin_types.csv: %s needs positive counts' % name)
        kinds[family] += 1
        names.add(name)
    if kinds['geq'] != EXPECTED['geq rack types'] or kinds['plugin'] != EXPECTED['plug-in types']:
        fail('plugin_types.csv: %d GEQ and %d plug-in rows' % (kinds['geq'], kinds['plugin']))


def main(argv):
    descriptors = read_nodes(os.path.join(HERE, 'descriptor_nodes.txt'))
    if len(descriptors) != EXPECTED['files'] or len({d.file for d in descriptors}) != len(descriptors):
        fail('%d descriptor files, expected %d distinct' % (len(descriptors), EXPECTED['files']))
    rows = check_parameters(descriptors)
    check_plugin_types()
    check = '--check' in argv
    args = [a for a in argv if a != '--check']
    folder = args[0] if args else os.path.join(HERE, 'descriptors')
    stale = []
    if not check:
        os.makedirs(folder, exist_ok=True)
    outputs = [(os.path.join(folder, d.file), render(d)) for d in descriptors]
    outputs.append((os.path.join(HERE, 'generated', 'kx40_parameter_rows.txt'), render_rows(rows)))
    for path, text in outputs:
        if check:
            try:
                with open(path, encoding='utf-8') as f:
                    if f.read() != text:
                        stale.append(os.path.basename(path))
            except OSError:
                stale.append(os.path.basename(path))
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8', newline='\n') as f:
                f.write(text)
    if check:
        present = {n for n in os.listdir(folder) if n.endswith('.xml')}
        stale += sorted(present - {d.file for d in descriptors})
        if stale:
            print('gen_descriptors: not what the data make (run gen_descriptors.py and commit): '
                  + ', '.join(stale), file=sys.stderr)
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
