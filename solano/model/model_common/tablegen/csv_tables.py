"""What the console's table generators share: CSV rows with their count
checked, C++ literals for their cells, and the generated file's tables.

A generator imports it after putting this folder on sys.path."""
import csv
import os
import sys


def rows(folder, name, count):
    """The rows of folder/name; a file with a missing or extra row is refused."""
    with open(os.path.join(folder, name), newline='') as f:
        r = list(csv.DictReader(f))
    if len(r) != count:
        sys.exit('%s must hold %d rows, not %d' % (name, count, len(r)))
    return r


def text(s):
    if s == '':
        return 'nullptr'
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def hexa(s):
    return '0x%08X' % int(s, 0)


def table(o, decl, entries):
    o.append('%s = {' % decl)
    for e in entries:
        o.append('    {%s},' % e)
    o.append('};')
    o.append('')


def write(out, lines):
    with open(out, 'w', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')
