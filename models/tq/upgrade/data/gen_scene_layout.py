#!/usr/bin/env python3
"""Writes SceneLayoutTable.cpp, the TQ scene record layouts, from scene_layout.csv
and scene_initial.txt.

Usage: gen_scene_layout.py [output]   (default: ../SceneLayoutTable.cpp)

Checks, so that a slip in the data stops the build of the table instead of
moving values in every scene: the packing of every row gives its offset and
span, the current record is 39448 bytes with 102 pad bytes in 80 runs, the six
older layouts pack to their known sizes (and layouts 0 and 1, stored with
8-bit values for elements 162-166, to their stored sizes), and every initial
value names a parameter and instances the layout holds.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FLAGS = {"M": 0xC800, "N": 0xCC00, "H": 0xD800, "J": 0x9800, "T": 0x1800}
WIDTH = {"b": 0, "1": 1, "2": 2, "4": 4}
CURRENT_SIZE = 39448
PAD_BYTES, PAD_RUNS = 102, 80
# Layouts 0-5: the last current row they hold (the trailer row follows).
VERSION_LAST_ROW = [183, 183, 216, 229, 236, 246]
PACKED_SIZE = [32464, 32660, 34692, 38136, 38288, 38824, CURRENT_SIZE]
STORED_SIZE = [32392, 32588, 34692, 38136, 38288, 38824, CURRENT_SIZE]
# Layout 0 is narrower in four rows: element -> (count, last parameter).
V0_ROWS = {45: (8, None), 46: (8, None), 66: (None, 1), 159: (8, None)}
NARROW_ELEMENTS = range(162, 167)  # 8-bit in stored records of layouts 0 and 1


class DataError(Exception):
    pass


def expand_storage(text, where):
    types = []
    for part in text.split():
        kind, _, repeat = part.partition("x")
        if kind not in WIDTH:
            raise DataError(f"{where}: unknown storage {part!r}")
        types += [WIDTH[kind]] * (int(repeat) if repeat else 1)
    return types


def read_rows():
    rows = []
    with open(os.path.join(HERE, "scene_layout.csv")) as f:
        for n, line in enumerate(f, 1):
            if line.startswith("#") or not line.strip():
                continue
            c = line.rstrip("\n").split(",")
            row = dict(row=int(c[0]), element=int(c[1]), name=c[2], count=int(c[3]), first=int(c[4]),
                       last=int(c[5]), flags=FLAGS[c[7]], offset=int(c[8]), span=int(c[9]))
            row["types"] = expand_storage(c[6], f"line {n}")
            if len(row["types"]) != row["last"] - row["first"] + 1:
                raise DataError(f"line {n}: storage does not cover parameters {c[4]}-{c[5]}")
            if row["row"] != len(rows):
                raise DataError(f"line {n}: row {row['row']} out of order")
            rows.append(row)
    if len(rows) != 255:
        raise DataError(f"{len(rows)} rows, expected 255")
    return rows


def pack(rows, narrow=False, covered=None):
    """Offsets of each row's first value and the packed length (not rounded)."""
    cursor = 0
    starts = []
    for row in rows:
        start = None
        for i, width in enumerate(row["types"]):
            if narrow and row["element"] in NARROW_ELEMENTS and width == 2:
                width = 1
            if width == 0:
                size = (row["count"] + 7) // 8
            else:
                cursor = (cursor + width - 1) // width * width
                size = width * row["count"]
            if start is None:
                start = cursor
            if covered is not None:
                covered[cursor:cursor + size] = [True] * size
            cursor += size
        starts.append(start)
    return starts, cursor


def version_rows(rows, version):
    if version == 6:
        return rows
    chosen = [dict(r) for r in rows[:VERSION_LAST_ROW[version] + 1]] + [rows[254]]
    if version == 0:
        for r in chosen:
            if r["element"] in V0_ROWS:
                count, last = V0_ROWS[r["element"]]
                if count is not None:
                    r["count"] = count
                if last is not None:
                    r["last"] = last
                    r["types"] = r["types"][:last - r["first"] + 1]
    return chosen


def even(n):
    return n + (n & 1)


def check_layouts(rows):
    covered = [False] * CURRENT_SIZE
    starts, length = pack(rows, covered=covered)
    for row, start in zip(rows, starts):
        if start != row["offset"]:
            raise DataError(f"row {row['row']}: packs at {start}, listed at {row['offset']}")
    for a, b in zip(rows, rows[1:]):
        if b["offset"] - a["offset"] != a["span"]:
            raise DataError(f"row {a['row']}: span {a['span']} does not reach row {b['row']}")
    if even(length) != CURRENT_SIZE:
        raise DataError(f"current layout packs to {even(length)} bytes")
    pads = [i for i, c in enumerate(covered) if not c]
    runs = []
    for p in pads:
        if runs and runs[-1][0] + runs[-1][1] == p:
            runs[-1][1] += 1
        else:
            runs.append([p, 1])
    if len(pads) != PAD_BYTES or len(runs) != PAD_RUNS:
        raise DataError(f"{len(pads)} pad bytes in {len(runs)} runs")
    for v in range(6):
        vr = version_rows(rows, v)
        size = even(pack(vr)[1])
        if size != PACKED_SIZE[v]:
            raise DataError(f"layout {v} packs to {size}, expected {PACKED_SIZE[v]}")
        stored = even(pack(vr, narrow=v <= 1)[1])
        if stored != STORED_SIZE[v]:
            raise DataError(f"layout {v} is stored in {stored} bytes, expected {STORED_SIZE[v]}")
    return runs


def parse_list(text):
    return [int(x, 0) for x in text.split(",")]


def parse_params(text):
    if "," in text:
        return parse_list(text)
    rng, _, step = text.partition("/")
    a, _, b = rng.partition("-")
    return list(range(int(a), int(b or a) + 1, int(step or 1)))


def read_initial(rows):
    by_element = {r["element"]: r for r in rows}
    rules = []
    with open(os.path.join(HERE, "scene_initial.txt")) as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            element, params, instances, *value = line
            row = by_element.get(int(element))
            if row is None:
                raise DataError(f"scene_initial.txt line {n}: element {element} is not in the layout")
            params = parse_params(params)
            if instances == "all":
                first, last = 0, row["count"] - 1
            else:
                a, _, b = instances.partition("-")
                first, last = int(a), int(b or a)
            if any(p < row["first"] or p > row["last"] for p in params) or last >= row["count"]:
                raise DataError(f"scene_initial.txt line {n}: outside element {element}")
            if value[0] == "byinst":
                values = parse_list(value[1])
                if len(values) != last - first + 1:
                    raise DataError(f"scene_initial.txt line {n}: {len(values)} values for the instances")
                for p in params:
                    rules += [(int(element), p, i, i, v) for i, v in zip(range(first, last + 1), values)]
            elif value[0] == "byparam":
                values = parse_list(value[1])
                if len(values) != len(params):
                    raise DataError(f"scene_initial.txt line {n}: {len(values)} values for the parameters")
                rules += [(int(element), p, first, last, v) for p, v in zip(params, values)]
            else:
                rules += [(int(element), p, first, last, int(value[0], 0)) for p in params]
    return rules


def write(path, rows, runs, rules):
    types = []
    out = ["// Generated by data/gen_scene_layout.py from data/scene_layout.csv and",
           "// data/scene_initial.txt: edit those, not this file.",
           "",
           '#include "SceneLayout.h"',
           "",
           "namespace tq::scene {",
           "",
           "const SceneRow kRows[kRowCount] = {"]
    for r in rows:
        out.append(f"    {{{r['element']}, {r['count']}, {r['first']}, {r['last']}, 0x{r['flags']:04X}, "
                   f"{r['offset']}, {r['span']}, {len(types)}}},")
        types += r["types"]
    out.append("};")
    out.append("")
    out.append(f"const uint8_t kParamTypes[{len(types)}] = {{")
    for i in range(0, len(types), 32):
        out.append("    " + ", ".join(str(t) for t in types[i:i + 32]) + ",")
    out.append("};")
    out.append("")
    out.append("const char* const kRowNames[kRowCount] = {")
    for i in range(0, len(rows), 4):
        out.append("    " + " ".join(f'"{r["name"]}",' for r in rows[i:i + 4]))
    out.append("};")
    out.append("")
    out.append(f"const PadRun kPadRuns[kPadRunCount] = {{")
    for i in range(0, len(runs), 8):
        out.append("    " + " ".join(f"{{{a}, {b}}}," for a, b in runs[i:i + 8]))
    out.append("};")
    out.append("")
    out.append(f"const InitialRule kInitialRules[kInitialRuleCount] = {{")
    for e, p, a, b, v in rules:
        out.append(f"    {{{e}, {p}, {a}, {b}, {v}u}},")
    out.append("};")
    out.append("")
    out.append("} // namespace tq::scene")
    text = "\n".join(out) + "\n"
    header = os.path.join(HERE, "..", "SceneLayout.h")
    with open(header) as f:
        h = f.read()
    for name, value in (("kParamTypeCount", len(types)), ("kInitialRuleCount", len(rules))):
        if f"{name} = {value};" not in h:
            raise DataError(f"SceneLayout.h must declare {name} = {value};")
    with open(path, "w") as f:
        f.write(text)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "SceneLayoutTable.cpp")
    try:
        rows = read_rows()
        runs = check_layouts(rows)
        rules = read_initial(rows)
        write(out, rows, runs, rules)
    except DataError as e:
        sys.exit(f"gen_scene_layout.py: {e}")


if __name__ == "__main__":
    main()
