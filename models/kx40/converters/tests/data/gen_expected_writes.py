#!/usr/bin/env python3
"""Writes the fixtures of the KX40 to TQ golden test: a KX40 scene
(kx40_scene.txt) in which every parameter a converter tree reads holds a
value, and the TQ writes a conversion of that scene must make
(expected_tq_writes.txt), in the order the engine makes them.

Usage: gen_expected_writes.py [output]   writes both files beside this script,
or only the one named (a path ending in kx40_scene.txt or expected_tq_writes.txt).

The trees are written down here by hand from the rules of the KX40 to TQ
converter factory: the routing, dynamics, filter, EQ, GEQ rack and effect rack
trees and the two trees that mend plain copies the TQ cannot take (pairs and
surround bus assignment). Only the parameter table, the name table and the
value tables are read from the KX40 data, the label tables from the engine
and the TQ parameter table for the TQ positions. Nothing here looks at the
factory's code or at the effect rack trees it is built from.

The engine walk is played as the engine plays it: setup labels, then the
scene labels, each label's source and target positions in step by index; a
label the factory does not convert (no TQ name and no tree) or whose TQ name
the TQ does not know writes nothing.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..', '..', '..', '..')
sys.path.insert(0, os.path.join(ROOT, 'models', 'kx40', 'data'))
sys.path.insert(0, os.path.join(ROOT, 'engine', 'labels'))
import kx40_data  # noqa: E402
import gen_labels  # noqa: E402

PARAMS = {n: (i, f, l, s) for n, i, f, l, s in kx40_data.parameters()}
NAMES = {}
for k, t in kx40_data.name_table():
    NAMES.setdefault(k, t)
TABLES = [dict(pairs) for _, pairs in kx40_data.value_tables()]
TABLE_KEYS = [[k for k, _ in pairs] for _, pairs in kx40_data.value_tables()]


def tq_rows():
    path = os.path.join(ROOT, 'models', 'tq', 'data', 'TqParamTableData.cpp')
    rows = {}
    with open(path, encoding='ascii') as f:
        for m in re.finditer(r'\{"([^"]+)", (\d+), (\d+), (\d+), (\d+), (\d+)\}', f.read()):
            rows[m.group(1)] = tuple(int(x) for x in m.groups()[1:])
    return rows


TQ = tq_rows()


# ---------------------------------------------------------------- KX40 addresses

def node_path(name):
    """The memory stops at the parameter node: markers after it are not read."""
    m = re.match(r'^(.*?)(/72-87|/PR/Q58|/PR|/OnOff|/EQType|/2-8|/0-31)$', name)
    if m:
        name = m.group(1)
    for pattern in (r'^(.*/Value:0)/\d+$', r'^(.*/(?:StereoInputType|GEQLink|GEQRack2/Type:0))/\d+$',
                    r'^(.*/Signal/Relation)/To\w+$'):
        m = re.match(pattern, name)
        if m:
            name = m.group(1)
    return name


def address(name, index):
    parts = node_path(name).split('/')
    if '/Mixing/TollandAutomixer/' in name:
        parts[2] += ':0'
        parts[3] += ':%d' % index
    else:
        parts[2] += ':%d' % index
    return '/'.join(parts)


# ---------------------------------------------------------------- the scene

def pick(values, index, step=1, offset=0):
    return values[(index * step + offset) % len(values)]


def key_of(table, index, step, miss=None, every=0):
    """A key of table n for the channel; every `every`-th channel the miss."""
    if miss is not None and every and index % every == every - 1:
        return miss
    return pick(TABLE_KEYS[table - 1], index, step)


PLUGINS = [10, 58, 2, 5, 61, 56, 19, 25]           # effect racks 0-7: Delay LCR, VRB-Q, Reverb, ...
CORAL_PLUGINS = [0, 1, 4, 0, 13, 61, 1, 17]       # Coral racks 12-19: Q58 Dual, Q58 St, ...
SURROUND = [0x02000003, 0, 0x02000009, 0x01000002, 0x02000007, 0x02000000]


def scene_value(path, i):
    """The value the scene holds at a node for channel i: values each tree
    can convert, a value a table lacks now and then, and the settings that
    choose banks, processors and plug-ins varied so that every branch is met."""
    p = path
    if '/CoralRack/' in p:
        if p.endswith('/PluginName'):
            return PLUGINS[i] if i < 8 else CORAL_PLUGINS[i - 12]
        if p.endswith('/Bypass:0'):
            return i % 2
        if p.endswith('/Parameter:0/Value:0'):
            return [2, 1, 3, 2, 0, 5, 7, 9, 0, 0, 0, 0, 300, 481, 480, 1000, 12, 500, 3, 8][i]
        m = re.search(r'/Parameter:(\d+)/Value:0$', p)
        if m:
            k = int(m.group(1))
            if k in (13, 14) and i < 8:
                return (k * 11 + i * 7) % 169
            return 5 * k + 3 * i + 20
        return i
    if p.endswith('/Surround:0/BusAssign:0/Assign:0') or '/BusAssign:' in p:
        bus = int(re.search(r'BusAssign:(\d+)', p).group(1))
        return SURROUND[bus]
    if p.endswith('/Dynamics:0/Select') or p.endswith('/Dynamics:1/Select'):
        return pick([0, 1, 1], i)
    if re.search(r'/Dynamics:0/Bank:0/Type$', p):
        return pick([0, 1, 2, 3, 6, 7, 4], i) if 'InputChannel' in p else pick([2, 3, 7, 0, 6], i)
    if re.search(r'/Dynamics:0/Bank:1/Type$', p):
        return pick([7, 3, 2, 0, 1], i) if 'InputChannel' in p else pick([7, 2, 3, 1], i)
    if re.search(r'/Dynamics:1/Bank:\d/Type$', p):
        return pick([2, 6, 7, 0], i, 1, 1 if 'Bank:1' in p else 0)
    if p.endswith('/Bank:0/On') or p.endswith('/Bank:1/On'):
        return pick([1, 0], i)
    if p.endswith('/KeyIn:0/SourceSelect') or p.endswith('/KeyIn:1/SourceSelect'):
        return pick([0, 1, 3, 4], i)
    if p.endswith('/FilterType'):
        return pick([0, 1, 2, 3], i, 1, 1 if 'KeyIn:1' in p else 0)
    if p.endswith('/FilterFrequency') or p.endswith('/DeEsser/Frequency'):
        return key_of(2, i, 7, 201, 9)
    if p.endswith('/FilterQ') or p.endswith('/DeEsser/Q'):
        return key_of(3, i, 5, 12000, 11)
    if p.endswith('/DeEsser/Type'):
        return i % 2
    if re.search(r'/(Gate|Ducking|KX_Comp|Expander)/Attack$', p):
        return (i * 13) % 121
    if p.endswith('/Classic_Comp/Attack'):
        return key_of(9, i, 11, 38, 13)
    if re.search(r'/(Gate|Ducking)/Decay$', p) or re.search(r'/(KX_Comp|Expander)/Release$', p):
        return key_of(10, i, 3, 3341, 17)
    if p.endswith('/Classic_Comp/Release'):
        return key_of(11, i, 7)
    if p.endswith('/Hold'):
        return key_of(12, i, 5)
    if p.endswith('/Range'):
        return -7000 + 163 * i
    if p.endswith('/Gain') and '/Dynamics:' in p:
        return 17 * i - 100
    if p.endswith('/Knee'):
        return i % 6
    if re.search(r'/(KX_Comp|Expander)/Ratio$', p):
        return key_of(15, i, 3, 12, 7)
    if p.endswith('/Classic_Comp/Ratio'):
        return key_of(16, i, 13)
    if p.endswith('/Threshold'):
        return -5435 + 97 * i
    if p.endswith('/PEQ/Select'):
        return pick([0, 1, 0], i, 1, 1 if '/Mix' in p else 0)
    if re.search(r'/(HPF|LPF):\d/On$', p):
        return pick([1, 0, 1, 1], i, 1, 1 if ':1/' in p else 0)
    if p.endswith('/Slope'):
        return pick([6, 12, 18, 24, 9], i)
    if p.endswith('/Frequency') and '/GEQRack2' not in p:
        return key_of(2, i, 11, 201, 19)
    if p.endswith('/Attenuator/Gain'):
        return -1234 + 111 * i
    if '/PEQ:0/Bank:' in p and p.endswith('/Gain'):
        return -1500 + 37 * i
    if '/PEQ:0/Bank:' in p and p.endswith('/Q') and 'Shelving' not in p:
        return key_of(3, i, 7, 12000, 23)
    if p.endswith('Shelving/Q'):
        return key_of(4, i, 3, 2200, 29)
    if '/GEQRack2' in p:
        if p.endswith('/Type:0'):
            return [6, 1, 2, 4, 0, 5, 1, 2, 4, 1, 2, 1, 1, 4, 2, 1][i]
        if p.endswith('/GEQLink'):
            return i % 4
        if p.endswith('/PEQLRLink'):
            return i % 2
        if p.endswith('/Gain:0') or p.endswith('/Gain'):
            return -1500 + 71 * i
        if p.endswith('/Frequency'):
            return key_of(2, i, 13, 201, 7)
        if p.endswith('/Q'):
            return key_of(3, i, 3, 12000, 6)
        return i % 2
    if p.endswith('/Channel/Group'):
        return i % 5
    if p.endswith('/Level') or p.endswith('/Level:0'):
        return key_of(1, i, 37, -13650, 31)
    if p.endswith('/Signal/Relation'):
        if 'InputChannel' in p and i >= 72:
            return 128 if i % 2 == 0 else 1
        return pick([0, 128, 1], i)
    if p.endswith('/ToStereo:0/PanType'):
        return pick([3, 0, 3, 3], i)
    if p.endswith('/Mix/ToStereo/PanType'):
        return pick([3, 0], i)
    if p.endswith('/Pan'):
        return (i * 9) % 127 - 63
    if p.endswith('/BusType'):
        return i % 3
    if p.endswith('/Insert/Point'):
        return pick([30, 50, 60, 70, 80, 100, 110, 120], i)
    if p.endswith('/DirectOut/Point'):
        return pick([30, 50, 60, 70, 100, 110, 120, 40], i)
    if p.endswith('/Input/Gain'):
        return -1805 + 45 * i
    if p.endswith('/Delay/Time'):
        return 12345 + 11 * i
    if p.endswith('/Fader/On') and '/DCA' in p:
        return i % 2
    return (i * 7 + len(p)) % 100


# ---------------------------------------------------------------- tree notation
#
# A tree is called with the position and answers the value to write or None.
# Each part below follows the rule the factory states for it: Divide
# truncates toward zero, RoundToNearest5 and RoundTheLastDigit round to the
# nearest multiple (a last digit of 5 away from zero), OffsetOdd moves odd
# values, SkipEvenCh writes nothing on even source channels, a table or map
# without the key writes nothing, a judgement that fails writes nothing.

class Pos:
    def __init__(self, si, ti, scene, tq_values):
        self.si, self.ti, self.scene, self.tq = si, ti, scene, tq_values

    def kx40(self, name, index=None):
        return self.scene.get((node_path(name), self.si if index is None else index), 0)


SKIP = object()


def run_steps(steps, value, pos, deps):
    for step in steps:
        value = step(value, pos, deps)
        if value is SKIP:
            return SKIP
    return value


def C():
    return lambda v, pos, deps: v


def Off(n):
    return lambda v, pos, deps: v + n


def Div(n):
    return lambda v, pos, deps: int(v / n)


def Const(n):
    return lambda v, pos, deps: n


def round_to(v, step):
    m = (abs(v) + step // 2) // step * step
    return m if v >= 0 else -m


def R5():
    return lambda v, pos, deps: round_to(v, 5)


def RLD():
    return lambda v, pos, deps: round_to(v, 10)


def OffOdd(n):
    return lambda v, pos, deps: v + n if v % 2 else v


def SkipEven():
    return lambda v, pos, deps: SKIP if pos.si % 2 == 0 else v


def MapT(m):
    return lambda v, pos, deps: m.get(v, SKIP)


def Tab(n):
    return lambda v, pos, deps: TABLES[n - 1].get(v, SKIP)


def Judge(path, n):
    return lambda v, pos, deps: v if pos.kx40(path) == n else SKIP


def JudgeTab(path, n, table):
    return lambda v, pos, deps: TABLES[table - 1].get(v, SKIP) if pos.kx40(path) == n else SKIP


def EvenOdd(a, b):
    return lambda v, pos, deps: a if pos.si % 2 == 0 else b


class Tree:
    """deps: KX40 names read at the source channel (or ('tq', name) read at
    the target channel); passes: filters over (value, deps); steps."""

    def __init__(self, steps=(), passes=(), deps=(), side=None):
        self.steps, self.passes, self.deps, self.side = list(steps), list(passes), list(deps), side

    def dep_values(self, pos):
        out = []
        for d in self.deps:
            if isinstance(d, tuple):
                element, _, _, pf, _ = TQ[d[1]]
                out.append(pos.tq.get((element, pos.ti, pf), 0))
            else:
                out.append(pos.kx40(d))
        return out

    def __call__(self, v, pos):
        deps = self.dep_values(pos)
        if not all(f(v, deps) for f in self.passes):
            return None
        out = self.convert(v, pos, deps)
        return None if out is SKIP else out

    def convert(self, v, pos, deps):
        return run_steps(self.steps, v, pos, deps)


class IfElse(Tree):
    def __init__(self, when, then, otherwise, deps=(), passes=(), through=False):
        super().__init__((), passes, deps)
        self.when, self.then, self.otherwise, self.through = when, then, otherwise, through

    def convert(self, v, pos, deps):
        if self.through:
            deps = [pos.kx40(d, PARAMS[d][1]) for d in self.deps]
        return run_steps(self.then if self.when(v, deps) else self.otherwise, v, pos, deps)


class Switch(Tree):
    def __init__(self, cases, deps=()):
        super().__init__((), (), deps)
        self.cases = cases

    def convert(self, v, pos, deps):
        for test, steps in self.cases:
            if test(v, deps):
                return run_steps(steps, v, pos, deps)
        return SKIP


def DepIn(values, inside=True):
    return lambda v, deps: (deps[0] in values) == inside


def ValIn(values, inside=True):
    return lambda v, deps: (v in values) == inside


# The side write of TargetSetter: the value as converted so far also goes to
# another TQ name at the target channel.
def TargetSetter(tq_name):
    def step(v, pos, deps):
        _, _, _, pf, pl = TQ[tq_name]
        pos.side.append((tq_name, pos.ti, pos.tsub if pf <= pos.tsub <= pl else pf, v))
        return v
    return step


# ---------------------------------------------------------------- the trees

TREES = {}


def add(names, tree):
    for n in names:
        assert n not in TREES, n
        TREES[n] = tree


IC = '/Mixing/InputChannel'
G = '/Mixing/GEQRack2'

# Mute safe of the stereo inputs.
add(['/Setup/InputChannel/MuteSafe:0/On/72-87'], Tree([SkipEven()]))

# Effect racks.
P = '/CoralRack/CoralRack2/PlugIn:0'


def NotValues(values):
    return Tree([], [ValIn(values, False)])


def When(types, steps):
    return Tree(steps, [DepIn(types)], [P + '/PluginName'])


def Sw(cases):
    return Switch([(DepIn(t), s) for t, s in cases], [P + '/PluginName'])


def Q58():
    return IfElse(lambda v, deps: v <= 480, [C()], [Const(480)], [P + '/PluginName/PR'], [DepIn([0, 1])])


CORAL = [
    (1, ['/PluginName'], NotValues([0, 1, 2, 3, 5, 6, 58, 59, 60])),
    (2, ['/LR:0/Parameter:0/Value:0'], Sw([([0, 1, 2, 3], [C()]), ([58, 59, 60], [Off(58)]), ([5, 6], [MapT({0:5, 1:5, 2:6, 3:6})])])),
    (3, ['/LR:0/Parameter:0/Value:0/4'], When([5, 6], [MapT({0:0, 1:1, 2:0, 3:1})])),
    (4, ['/LR:0/Parameter:0/Value:0/1'], Sw([([4, 7, 8, 9, 10, 11, 20, 21, 23, 24, 52, 53, 56, 57], [C()]), ([18], [Off(12)]), ([19], [Off(24)])])),
    (5, ['/LR:0/Parameter:0/Value:0/2'], When([12, 13, 14, 15, 16, 17, 22], [Div(5), Off(-1)])),
    (6, ['/LR:0/Parameter:0/Value:0/3'], When([25, 26, 27, 42], [C()])),
    (7, ['/LR:0/Parameter:1/Value:0', '/LR:0/Parameter:9/Value:0/1'], When([42, 58, 59, 60], [C()])),
    (8, ['/LR:0/Parameter:1/Value:0/1'], Sw([([0, 1, 2, 3, 8, 10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 52, 53, 56], [C()]), ([7, 9], [Off(99)]), ([4, 5, 6], [Off(-1)]), ([18, 19], [Off(50)]), ([57], [Off(960)])])),
    (9, ['/LR:0/Parameter:1/Value:0/2', '/LR:0/Parameter:3/Value:0/3'], When([25, 26, 27], [C()])),
    (10, ['/LR:0/Parameter:2/Value:0', '/LR:0/Parameter:7/Value:0/2', '/LR:0/Parameter:8/Value:0/2', '/LR:0/Parameter:9/Value:0', '/LR:0/Parameter:10/Value:0', '/LR:0/Parameter:11/Value:0', '/LR:0/Parameter:12/Value:0', '/LR:0/Parameter:15/Value:0/1'], When([0, 1, 2, 3], [C()])),
    (11, ['/LR:0/Parameter:2/Value:0/1', '/LR:0/Parameter:7/Value:0'], When([58, 59, 60], [C()])),
    (12, ['/LR:0/Parameter:2/Value:0/2'], Sw([([4, 5, 6, 10, 11, 12, 13, 14, 16, 17, 18, 22, 23, 24, 42, 52, 53], [C()]), ([7, 9], [Off(-1)]), ([8, 15], [Off(99)]), ([19], [Off(100)]), ([56], [Off(180)]), ([57], [Off(60)])])),
    (13, ['/LR:0/Parameter:2/Value:0/3'], When([20, 21], [Div(5), Off(-1)])),
    (14, ['/LR:0/Parameter:2/Value:0/4'], When([25, 26, 27], [Tab(19)])),
    (15, ['/LR:0/Parameter:3/Value:0', '/LR:0/Parameter:4/Value:0'], Sw([([0, 1, 2, 3], [C()]), ([58, 59, 60], [Off(-1)])])),
    (16, ['/LR:0/Parameter:3/Value:0/1'], Sw([([4, 5, 6, 7, 10, 11, 12, 14, 15, 16, 19, 21, 22, 24, 52, 53, 56], [C()]), ([42], [Off(-1)]), ([8, 13, 18], [Off(99)]), ([23], [Off(10)]), ([57], [Off(20)])])),
    (17, ['/LR:0/Parameter:3/Value:0/2'], When([9, 20], [Div(5), Off(-1)])),
    (18, ['/LR:0/Parameter:3/Value:0/4', '/LR:0/Parameter:5/Value:0/4'], When([17], [C()])),
    (19, ['/LR:0/Parameter:4/Value:0/1'], Sw([([4, 5, 6, 7, 9, 12, 13, 15, 19, 20, 21, 22, 23, 24, 52, 53, 56, 57], [C()]), ([8, 18, 42], [Off(-1)]), ([10], [Off(100)]), ([11], [Off(99)])])),
    (20, ['/LR:0/Parameter:4/Value:0/2'], Sw([([25], [C()]), ([26, 27], [Off(99)])])),
    (21, ['/LR:0/Parameter:4/Value:0/3'], Sw([([14, 16], [C()]), ([17], [Off(-2)])])),
    (22, ['/LR:0/Parameter:5/Value:0', '/LR:0/Parameter:6/Value:0'], When([0, 1, 2, 3, 58, 59, 60], [C()])),
    (23, ['/LR:0/Parameter:5/Value:0/1'], Sw([([4, 5, 6, 7, 8, 9, 15, 18, 20, 22, 24, 42, 52, 53, 56], [C()]), ([10], [Off(100)]), ([11, 19], [Off(99)]), ([21], [Off(-2)]), ([57], [Off(960)])])),
    (24, ['/LR:0/Parameter:5/Value:0/2'], When([25, 27], [C()])),
    (25, ['/LR:0/Parameter:5/Value:0/3'], Sw([([12, 13], [C()]), ([14, 16], [Off(-2)])])),
    (26, ['/LR:0/Parameter:5/Value:0/5'], When([23, 26], [C()])),
    (27, ['/LR:0/Parameter:6/Value:0/1'], Sw([([7, 8, 9, 18, 20, 22, 24, 42, 52, 53], [C()]), ([4, 5, 6], [Off(-1)]), ([10], [Off(100)]), ([11], [Off(99)]), ([19], [Off(24)]), ([56], [Off(180)]), ([57], [Off(60)])])),
    (28, ['/LR:0/Parameter:6/Value:0/2'], When([25], [C()])),
    (29, ['/LR:0/Parameter:6/Value:0/3', '/LR:0/Parameter:8/Value:0/3', '/LR:0/Parameter:9/Value:0/5'], When([15], [C()])),
    (30, ['/LR:0/Parameter:6/Value:0/4'], When([12, 13], [Off(-2)])),
    (31, ['/LR:0/Parameter:6/Value:0/5'], When([14, 16, 21], [C()])),
    (32, ['/LR:0/Parameter:6/Value:0/6'], When([17, 27], [C()])),
    (33, ['/LR:0/Parameter:7/Value:0/1'], Sw([([4, 5, 6, 8, 9, 20, 22, 24, 56], [C()]), ([10, 11], [Off(99)]), ([19], [Off(50)]), ([57], [Off(60)])])),
    (34, ['/LR:0/Parameter:7/Value:0/3'], When([42], [C()])),
    (35, ['/LR:0/Parameter:7/Value:0/4'], When([15], [Off(-2)])),
    (36, ['/LR:0/Parameter:7/Value:0/5'], When([7, 12, 13, 18], [C()])),
    (37, ['/LR:0/Parameter:7/Value:0/6'], When([14, 16, 21, 25], [C()])),
    (38, ['/LR:0/Parameter:8/Value:0'], Sw([([58, 59, 60], [Off(-1)]), ([42], [C()])])),
    (39, ['/LR:0/Parameter:8/Value:0/1'], Sw([([4, 5, 6, 8, 9, 24, 56, 57], [C()]), ([10, 11], [Off(-1)]), ([19], [Off(100)]), ([22], [Off(-2)])])),
    (40, ['/LR:0/Parameter:8/Value:0/4'], When([7, 12, 13, 18, 20], [C()])),
    (41, ['/LR:0/Parameter:9/Value:0/2'], When([4, 5, 6, 8, 9, 10, 11, 19, 56, 57], [C()])),
    (42, ['/LR:0/Parameter:9/Value:0/3'], When([24], [Div(5), Off(24)])),
    (43, ['/LR:0/Parameter:9/Value:0/4'], When([22], [C()])),
    (44, ['/LR:0/Parameter:10/Value:0/1'], When([58, 59, 60], [Off(-34)])),
    (45, ['/LR:0/Parameter:10/Value:0/2'], Sw([([4, 5, 6, 10, 11, 19, 24, 57], [C()]), ([9], [Off(-2)]), ([56], [Off(180)])])),
    (46, ['/LR:0/Parameter:10/Value:0/3'], When([8], [C()])),
    (47, ['/LR:0/Parameter:10/Value:0/4'], When([22, 42], [C()])),
    (48, ['/LR:0/Parameter:11/Value:0/1'], Sw([([10, 11, 24, 56], [C()]), ([19], [Off(99)])])),
    (49, ['/LR:0/Parameter:11/Value:0/2'], When([9], [C()])),
    (50, ['/LR:0/Parameter:11/Value:0/3'], When([4, 5, 6, 8, 58, 59, 60], [C()])),
    (51, ['/LR:0/Parameter:12/Value:0/1'], Sw([([10, 11, 56], [C()]), ([19], [Off(-1)])])),
    (52, ['/LR:0/Parameter:12/Value:0/2'], When([9, 24], [C()])),
    (53, ['/LR:0/Parameter:13/Value:0'], When([0, 1, 2, 3], [Tab(18)])),
    (54, ['/LR:0/Parameter:13/Value:0/1', '/LR:0/Parameter:15/Value:0'], When([10, 11, 19, 56], [C()])),
    (55, ['/LR:0/Parameter:14/Value:0'], When([0, 1, 2, 3], [Tab(19)])),
    (56, ['/LR:0/Parameter:14/Value:0/1'], Sw([([10, 11, 19], [C()]), ([56], [Off(180)])])),
    (57, ['/LR:0/Parameter:16/Value:0', '/LR:0/Parameter:17/Value:0', '/LR:0/Parameter:19/Value:0', '/LR:0/Parameter:20/Value:0', '/LR:0/Parameter:21/Value:0', '/LR:0/Parameter:23/Value:0', '/LR:0/Parameter:26/Value:0'], When([56], [C()])),
    (58, ['/LR:0/Parameter:16/Value:0/1', '/LR:0/Parameter:17/Value:0/1'], When([10, 11, 19], [C()])),
    (59, ['/LR:0/Parameter:18/Value:0', '/LR:0/Parameter:22/Value:0', '/LR:0/Parameter:24/Value:0', '/LR:0/Parameter:25/Value:0'], When([56], [Off(180)])),
    (60, ['/LR:0/Parameter:0/Value:0/PR/Q58', '/LR:1/Parameter:0/Value:0/PR/Q58'], Q58()),
]
for _, ids, tree in CORAL:
    add([P + i for i in ids], tree)

# Routing, levels, delay and pans.
LEVELS = ['/Mixing/%s/Fader/Level' % k for k in ('InputChannel', 'Mix', 'Matrix', 'Stereo', 'DCA')]
LEVELS += [IC + '/DirectOut/Level']
LEVELS += ['/Mixing/%s/ToMatrix:%d/Level' % (k, n) for k in ('InputChannel', 'Mix', 'Stereo') for n in range(8)]
LEVELS += [IC + '/ToMix:%d/Level' % n for n in range(24)]
LEVELS += [IC + '/Surround/LFE/Level'] + ['/Mixing/Surround/DownMix:0/SurroundBus:%d/Level:0' % n for n in range(6)]
assert len(LEVELS) == 61
add(['/Mixing/DCA/Fader/On'], Tree([Tab(8)]))
add(['/Mixing/Mix/BusType'], IfElse(lambda v, d: d[0] == 2, [C()], [Const(1)], ['/Mixing/Mix/BusType']))
add([IC + '/DirectOut/Point'], Tree([Tab(5)]))
add([IC + '/Insert/Point'], Tree([Tab(6)]))
add(['/Mixing/%s/Insert/Point' % k for k in ('Matrix', 'Mix', 'Stereo')], Tree([Tab(7)]))
add([IC + '/Input/Gain'], Tree([Div(10)]))
add([IC + '/Input/Gain/72-87'], Tree([Div(10), SkipEven()]))
add([IC + '/Delay/Time'], Tree([Div(10), OffOdd(-1)]))
add([IC + '/Delay/Time/72-87'], Tree([Div(10), OffOdd(-1), SkipEven()]))
add(LEVELS, Tree([Tab(1)]))
add([IC + '/Surround/LFE/Level/72-87'], Tree([Tab(1), SkipEven()]))
add([IC + '/Surround/Pan/Divergence/72-87'], Tree([SkipEven()]))
LIST_B = [IC + '/Signal/Relation/ToMatrixPan%d' % n for n in (0, 2, 4, 6)]
LIST_B += [IC + '/Signal/Relation/ToMixPan%d' % n for n in range(0, 24, 2)] + [IC + '/Signal/Relation/ToStereoPan']
add(LIST_B, IfElse(lambda v, d: d[0] == 0, [Judge(IC + '/ToStereo:0/PanType', 3)],
                   [Judge(IC + '/ToStereo:0/PanType', 3), MapT({128: -63, 1: 63})], [IC + '/Signal/Relation']))
add(['/Mixing/Mix/ToMatrix:%d/Pan' % n for n in (0, 2, 4, 6)] + ['/Mixing/Mix/ToStereo/Pan'],
    IfElse(lambda v, d: d[0] == 0, [C()], [Judge('/Mixing/Mix/ToStereo/PanType', 3), C()],
           ['/Mixing/Mix/Signal/Relation']))

# Dynamics.
TYPES = {'Gate': 0, 'Ducking': 1, 'KX_Comp': 2, 'Expander': 3, 'DeEsser': 6, 'Classic_Comp': 7}


def dyn_param(dyn, bank, processor, tail, table=None):
    first = Judge('%s/Bank:%d/Type' % (dyn, bank), TYPES[processor])
    if table:
        return Tree([first, JudgeTab(dyn + '/Select', bank, table)])
    return Tree([first, Judge(dyn + '/Select', bank)] + tail)


NONE, DIV, THRESHOLD, RANGE = [], [Div(10)], [Div(10), RLD()], [Div(10), RLD(), Div(10)]
# parameter: (tail, table) by processor
RULES = {
    'Attack': {'Classic_Comp': (None, 9)},
    'Decay': {}, 'Release': {'Classic_Comp': (None, 11)},
    'Hold': {}, 'Range': {}, 'Gain': {}, 'Knee': {}, 'Ratio': {'Classic_Comp': (None, 16)}, 'Threshold': {},
    'Frequency': {}, 'Q': {}, 'Type': {},
}
DEFAULT = {'Attack': (NONE, None), 'Decay': (None, 10), 'Release': (None, 10), 'Hold': (None, 12),
           'Range': (RANGE, None), 'Gain': (DIV, None), 'Knee': (NONE, None), 'Ratio': (None, 15),
           'Threshold': (THRESHOLD, None), 'Frequency': (None, 2), 'Q': (None, 3), 'Type': (NONE, None)}


def processor_names(dyn, processors_by_param):
    for bank in (0, 1):
        for param, processors in processors_by_param:
            for processor in processors:
                tail, table = RULES[param].get(processor, DEFAULT[param])
                add(['%s/Bank:%d/%s/%s' % (dyn, bank, processor, param)], dyn_param(dyn, bank, processor, tail, table))


D0, D1 = IC + '/Dynamics:0', IC + '/Dynamics:1'
processor_names(D0, [('Attack', ['Gate', 'Ducking', 'KX_Comp', 'Classic_Comp', 'Expander']),
                     ('Decay', ['Gate', 'Ducking']), ('Release', ['KX_Comp', 'Classic_Comp', 'Expander']),
                     ('Hold', ['Gate', 'Ducking']), ('Gain', ['KX_Comp', 'Classic_Comp', 'Expander']),
                     ('Knee', ['KX_Comp', 'Classic_Comp', 'Expander']), ('Range', ['Gate', 'Ducking']),
                     ('Ratio', ['KX_Comp', 'Classic_Comp', 'Expander']),
                     ('Threshold', ['Gate', 'Ducking', 'KX_Comp', 'Expander', 'Classic_Comp'])])
processor_names(D1, [('Attack', ['KX_Comp', 'Classic_Comp']), ('Release', ['KX_Comp', 'Classic_Comp']),
                     ('Frequency', ['DeEsser']), ('Gain', ['KX_Comp', 'Classic_Comp']), ('Q', ['DeEsser']),
                     ('Knee', ['KX_Comp', 'Classic_Comp', 'Expander']), ('Ratio', ['KX_Comp', 'Classic_Comp']),
                     ('Type', ['DeEsser']), ('Threshold', ['KX_Comp', 'Classic_Comp', 'DeEsser'])])
for k in (0, 1):
    add([D0 + '/KeyIn:%d/FilterFrequency' % k], Tree([JudgeTab(D0 + '/Select', k, 2)]))
    add([D0 + '/KeyIn:%d/FilterQ' % k], Tree([JudgeTab(D0 + '/Select', k, 3)]))
    add([D0 + '/KeyIn:%d/FilterType' % k],
        Tree([Judge(D0 + '/Select', k), Off(-1)], [DepIn([1, 2, 3])], [D0 + '/KeyIn:%d/FilterType' % k]))
    add([D0 + '/KeyIn:%d/FilterType/OnOff' % k], Tree([Judge(D0 + '/Select', k), MapT({0: 0, 1: 1, 2: 1, 3: 1})]))
    for dyn in (D0, D1):
        source = dyn + '/KeyIn:%d/SourceSelect' % k
        for suffix, extra in (('', []), ('/72-87', [SkipEven()])):
            add([source + suffix], IfElse(lambda v, d: d[0] in (0, 1), [Judge(dyn + '/Select', k), C()] + extra,
                                          [Judge(dyn + '/Select', k), Const(1)] + extra, [source]))
for dyn, dmap, on_types in ((D0, {0: 0, 1: 1, 2: 2, 3: 3, 6: 0, 7: 2}, [0, 1, 2, 3, 7]),
                            (D1, {0: 2, 1: 2, 2: 2, 3: 2, 6: 6, 7: 2}, [2, 6, 7])):
    for bank in (0, 1):
        add(['%s/Bank:%d/Type' % (dyn, bank)], Tree([Judge(dyn + '/Select', bank), MapT(dmap)]))
    add([dyn + '/Bank:0/On'], IfElse(lambda v, d, t=on_types: d[0] in t, [C()], [Const(0)], [dyn + '/Bank:0/Type']))
    add([dyn + '/Bank:1/On'], IfElse(lambda v, d, t=on_types: d[0] in t, [Judge(dyn + '/Select', 1)],
                                     [Judge(dyn + '/Select', 1), Const(0)], [dyn + '/Bank:1/Type']))
for kind in ('Mix', 'Matrix', 'Stereo'):
    dyn = '/Mixing/%s/Dynamics:0' % kind
    for k in (0, 1):
        add([dyn + '/KeyIn:%d/SourceSelect' % k], Tree([Judge(dyn + '/Select', k)]))
        add([dyn + '/Bank:%d/Type' % k], Tree([Judge(dyn + '/Select', k), MapT({0: 2, 1: 2, 2: 2, 3: 3, 6: 2, 7: 2})]))
    add([dyn + '/Bank:0/On'], IfElse(lambda v, d: d[0] in (2, 3, 7), [C()], [Const(0)], [dyn + '/Bank:0/Type']))
    add([dyn + '/Bank:1/On'], IfElse(lambda v, d: d[0] in (2, 3, 7), [Judge(dyn + '/Select', 1)],
                                     [Judge(dyn + '/Select', 1), Const(0)], [dyn + '/Bank:1/Type']))
    processor_names(dyn, [(param, ['KX_Comp', 'Classic_Comp', 'Expander'])
                          for param in ('Attack', 'Release', 'Gain', 'Knee', 'Ratio', 'Threshold')])

# Filters and parametric EQ.
KINDS = {'InputChannel': [0, 1, 2, 3], 'Mix': [0, 1, 6, 7], 'Matrix': [0, 1, 6, 7], 'Stereo': [0, 1, 6, 7]}
for kind, bands in KINDS.items():
    base = '/Mixing/' + kind
    s = base + '/PEQ/Select'
    for f in (('LPF',) if kind == 'InputChannel' else ('HPF', 'LPF')):
        for b in (0, 1):
            own = '%s/%s:%d/On' % (base, f, b)
            add([own], Tree([Judge(s, b)]))
            add([own + '/EQType'], Tree([Judge(s, b), JudgeTab(own, 1, 13)]))
            add(['%s/%s:%d/Frequency' % (base, f, b)], Tree([Judge(s, b), JudgeTab(own, 1, 2)]))
    for b in (0, 1):
        peq = '%s/PEQ:0/Bank:%d' % (base, b)
        if b == 1:
            switches = ['/Type', '/On', '/LowShelving/On', '/HighShelving/On']
            free = [bands[1], bands[2]] + ([bands[0]] if kind == 'InputChannel' else [])
            add([peq + x for x in switches] + [peq + '/Band:%d/Bypass' % n for n in free], Tree([Judge(s, 1)]))
        add([peq + '/Attenuator/Gain'], Tree([Judge(s, b), Div(10), RLD()], [lambda v, d: v <= 0]))
        partners = {bands[3]: 'LPF'} if kind == 'InputChannel' else {bands[0]: 'HPF', bands[3]: 'LPF'}
        for band, filt in partners.items():
            add([peq + '/Band:%d/Bypass' % band], Tree([Judge(s, b), Judge('%s/%s:%d/On' % (base, filt, b), 0)]))
        add([peq + '/Band:%d/Gain' % n for n in bands], Tree([Judge(s, b), Div(10), R5()]))
        add([peq + '/Band:%d/Frequency' % n for n in bands], Tree([JudgeTab(s, b, 2)]))
        add([peq + '/Band:%d/Q' % n for n in bands], Tree([JudgeTab(s, b, 3)]))
        add([peq + '/LowShelving/Q', peq + '/HighShelving/Q'], Tree([JudgeTab(s, b, 4)]))
        if kind == 'InputChannel':
            add(['%s/HPF:%d/Frequency' % (base, b)], Tree([JudgeTab(s, b, 2)]))
            add(['%s/HPF:%d/Slope' % (base, b)], Tree([JudgeTab(s, b, 14)]))
    add([base + '/HPF:1/On'] if kind == 'InputChannel' else [], Tree([Judge(s, 1)]))

# GEQ racks and the automixer.
add([G + '/Type:0'], IfElse(lambda v, d: d[0] == 6, [Off(-1), TargetSetter('kGEQ/kGEQType')],
                            [C(), TargetSetter('kGEQ/kGEQType')], [G + '/Type:0']))
add([G + '/Type:0/1', G + '/Type:0/2-8'],
    IfElse(lambda v, d: d[0] not in (0, 1, 2, 4), [Const(5), TargetSetter('kGEQ/kGEQType')],
           [C(), TargetSetter('kGEQ/kGEQType')], [G + '/Type:0/1'], through=True))
for k in range(1, 16, 2):
    add([G + '/GEQLink/%d' % k], Switch([(ValIn([0, 3]), [EvenOdd(0, 0)]), (ValIn([1]), [EvenOdd(k, k)]),
                                         (ValIn([2]), [EvenOdd(k + 1, k + 1)])]))
add(['%s/AB:%d/GEQ:0/Band:%d/Gain:0' % (G, s, n) for s in (0, 1) for n in range(31)], Tree([Div(10)]))
add(['/Mixing/TollandAutomixer/Channel/Group'], Tree([MapT({0: 0, 1: 1, 2: 2, 3: 2, 4: 2})]))
add([G + '/PEQLRLink'], Tree([EvenOdd(1, 1)], [ValIn([0], False)], [G + '/PEQLRLink']))
add(['%s/AB:%d/PEQ:0/Band:%d/Gain' % (G, s, n) for s in (0, 1) for n in range(8)], Tree([Div(10)]))
add(['%s/AB:%d/PEQ:0/Band:%d/Frequency' % (G, s, n) for s in (0, 1) for n in range(8)], Tree([Tab(2)]))
add(['%s/AB:%d/PEQ:0/Band:%d/Q' % (G, s, n) for s in (0, 1) for n in range(8)]
    + ['%s/AB:%d/NotchFilter:%d/Q' % (G, s, n) for s in (0, 1) for n in range(3)], Tree([Tab(3)]))
add(['%s/AB:%d/NotchFilter:%d/Frequency' % (G, s, n) for s in (0, 1) for n in range(3)], Tree([Tab(17)]))

PART_TREES = len(TREES)

# Mended plain copies: pairs, and the surround buses' 3-bit fields, each bus
# writing the whole value from every bus a mix of the first eight feeds.
add(['/Mixing/Matrix/Signal/Relation', '/Mixing/Mix/Signal/Relation'], Tree([MapT({0: 0, 1: 1, 128: 1})]))
BUSES = ['/Mixing/Surround/BusAssign:%d/Assign:0' % bus for bus in range(6)]


def fields(v, pos, deps):
    def is_mix(id):
        return 0x02000000 <= id <= 0x02000007
    if not is_mix(v):
        return SKIP
    packed = deps[0]
    for bus, id in enumerate(deps[1:]):
        if is_mix(id):
            packed = (packed & ~(7 << (3 * bus))) | ((id & 7) << (3 * bus))
    return packed


for bus in range(6):
    add([BUSES[bus]], Tree([fields], [ValIn([0], False)], [('tq', 'kSceneSurroundBus/kSurroundBusAssign/%d' % bus)] + BUSES))


# The second side's GEQ switch goes only from a two-sided (Vario15) rack.
add([G + '/AB:1/On/GEQ'], Tree([C()], [DepIn([2])], [G + '/Type:0']))


# The Coral rack's plug-in reaches the TQ as its name, four characters to each
# of the rack's first four values, first to last.
CORAL_NAMES = dict(kx40_data.enum_texts()[0][16])


def coral_name(v, pos, deps):
    if v not in CORAL_NAMES:
        return SKIP
    text = CORAL_NAMES[v].encode('ascii').ljust(16, b'\0')
    for word in range(4):
        bits = int.from_bytes(text[4 * word:4 * word + 4], 'big')
        pos.side.append(('kCoralEffect', pos.ti, word, bits - (1 << 32) if bits >= 1 << 31 else bits))
    return SKIP


add([P + '/PluginName/PR'], Tree([coral_name]))


# ---------------------------------------------------------------- the engine walk

class Iterator:
    def __init__(self, first, last, sub_first, sub_last):
        self.first, self.last, self.sub_first, self.sub_last = first, last, sub_first, sub_last
        self.index, self.sub, self.new = first, sub_first, False

    def valid(self):
        return self.first <= self.index <= self.last and self.sub_first <= self.sub <= self.sub_last

    def next(self):
        if not self.valid():
            return
        if self.sub < self.sub_last:
            self.sub += 1
            self.new = False
        else:
            self.index, self.sub, self.new = self.index + 1, self.sub_first, True

    def next_index(self):
        if self.valid() and not self.new:
            self.index, self.sub, self.new = self.index + 1, self.sub_first, True


def convert_label(label, scene, tq_values, writes):
    if label not in NAMES and label not in TREES:
        return
    target = NAMES.get(label, label)
    if label not in PARAMS or target not in TQ:
        return
    _, first, last, sub = PARAMS[label]
    element, tfirst, tlast, tpf, tpl = TQ[target]
    tree = TREES.get(label, Tree([C()]))
    si, ti = Iterator(first, last, sub, sub), Iterator(tfirst, tlast, tpf, tpl)
    while si.valid() and ti.valid():
        pos = Pos(si.index, ti.index, scene, tq_values)
        pos.side, pos.tsub = [], ti.sub
        tree.side = pos.side
        value = tree(pos.kx40(label), pos)
        for name, index, sub_index, v in pos.side:
            writes.append((name, index, sub_index, v))
            tq_values[(TQ[name][0], index, sub_index)] = v
        if value is not None:
            writes.append((target, ti.index, ti.sub, value))
            tq_values[(element, ti.index, ti.sub)] = value
        si.next()
        ti.next()
        if si.new:
            ti.next_index()
        if ti.new:
            si.next_index()


def main():
    outputs = {'kx40_scene.txt': os.path.join(HERE, 'kx40_scene.txt'),
               'expected_tq_writes.txt': os.path.join(HERE, 'expected_tq_writes.txt')}
    if len(sys.argv) > 1:
        name = os.path.basename(sys.argv[1])
        if name not in outputs:
            sys.exit('gen_expected_writes: the output is kx40_scene.txt or expected_tq_writes.txt')
        outputs = {name: sys.argv[1]}
    tables = {n: rows for n, _, rows in gen_labels.read_tables(os.path.join(ROOT, 'engine', 'labels', 'labels.txt'))}
    scene = {}
    for name, (_, first, last, _) in PARAMS.items():
        for i in range(first, last + 1):
            scene.setdefault((node_path(name), i), scene_value(node_path(name), i))
    tq_values, writes = {}, []
    for label in tables['KX40SetupConversionLabels'] + tables['KX40SourceConversionLabels']:
        convert_label(label, scene, tq_values, writes)
    assert PART_TREES == 765, PART_TREES
    if 'kx40_scene.txt' in outputs:
        write_scene(outputs['kx40_scene.txt'], scene)
    if 'expected_tq_writes.txt' in outputs:
        write_writes(outputs['expected_tq_writes.txt'], writes)


def write_scene(path, scene):
    with open(path, 'w', encoding='ascii', newline='\n') as f:
        f.write('# Generated by gen_expected_writes.py. A KX40 memory node, its first channel and\n')
        f.write('# the values of that channel and the ones after it.\n')
        for node, first, values in runs(((node, i), v) for (node, i), v in scene.items()):
            f.write('%s %d %s\n' % (node, first, ' '.join(str(v) for v in values)))


def write_writes(path, writes):
    with open(path, 'w', encoding='ascii', newline='\n') as f:
        f.write('# Generated by gen_expected_writes.py. The TQ writes of the scene in the order\n')
        f.write('# made: a TQ name and parameter, the first channel and the values written to it\n')
        f.write('# and the channels after it.\n')
        for (name, sub), first, values in runs([(((n, s), i), v) for n, i, s, v in writes], keep_order=True):
            f.write('%s %d %d %s\n' % (name, sub, first, ' '.join(str(v) for v in values)))


def runs(items, keep_order=False):
    """(key, first, values): consecutive channels of one key on one line."""
    items = list(items)
    if not keep_order:
        items.sort(key=lambda kv: kv[0])
    out = []
    for (key, index), value in items:
        if out and out[-1][0] == key and out[-1][1] + len(out[-1][2]) == index:
            out[-1][2].append(value)
        else:
            out.append((key, index, [value]))
    return out


if __name__ == '__main__':
    main()
