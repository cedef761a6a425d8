#!/usr/bin/env python3
"""Makes TqInverseTables.cpp, the name tables of the converters from TQ.

Usage: gen_inverse_tables.py [output]   (default: ../TqInverseTables.cpp)

Each converter from TQ undoes a converter into TQ, so its tables are made
from that converter's own data, never typed twice:
- TQ to JN8S (and DV5) from the JN8S model's name table (JN8S name|TQ name)
  and its parameter list, with the files here for what that converter does
  in code: the matrix renames, the names it takes only in library conversion, the effect layouts of types 49 and 61 and the
  labels refused with a reason.
- TQ to KX3B from the KX3B model's name table (KX3B name|TQ name), with
  the effect layouts and refused labels beside it.
A slip (a row the forward table lacks, a TQ name with two JN8S names where
one is needed) stops the generator.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
JN8S_DATA = os.path.join(HERE, "..", "..", "..", "jn8s", "data")
KX3B_DATA = os.path.join(HERE, "..", "..", "..", "kx3b", "data")


class DataError(Exception):
    pass


def rows(path, columns):
    out = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("|")
            if len(cells) != columns:
                raise DataError(f"{os.path.basename(path)}:{number}: {len(cells)} columns, {columns} expected")
            out.append(cells)
    return out


EFFECT = re.compile(r"^kEffect/kEffectParam(\d+)/(\d+)$")
SECOND = re.compile(r"^kEffect/kEffectParam/2nd/(\d+)/0$")


def effect_layouts(name, forward_map, tq_pattern, plain_keeps_number, back_to_plain):
    """Rows (type, TQ parameter M, other name, offset) from a layout file.
    back_to_plain: the other model's variants of a parameter are one value,
    written through its plain name N/0."""
    layouts = []
    for type_, offset, pairs in rows(os.path.join(HERE, name), 3):
        for pair in pairs.split():
            other = "kEffect/kEffectParam" + pair
            n, k = (int(x) for x in pair.split("/"))
            tq = forward_map.get(other)
            if tq is None and plain_keeps_number and k == 0:
                tq = f"kEffect/kEffectParam{n}/0"
            m = tq_pattern.match(tq or "")
            if not m:
                raise DataError(f"{name}: {other} has no effect row in the forward table")
            back = f"kEffect/kEffectParam{n}/0" if back_to_plain else other
            layouts.append((int(type_), int(m.group(1)), back, -int(offset)))
    seen = set()
    for type_, m, _, _ in layouts:
        if (type_, m) in seen:
            raise DataError(f"{name}: type {type_} writes TQ parameter {m} twice")
        seen.add((type_, m))
    return layouts


PLAIN = re.compile(r"^kEffect/kEffectParam(\d+)/0$")


def kx3b_tables():
    forward = [tuple(r) for r in rows(os.path.join(KX3B_DATA, "tq_names.txt"), 2)]
    if len(forward) != 221 or len({k for k, _ in forward}) != 221:
        raise DataError(f"kx3b tq_names.txt: {len(forward)} pairs, 221 with distinct KX3B names expected")
    names, effect_sources = [], set()
    by_tq = {}
    for kx3b, tq in forward:
        by_tq.setdefault(tq, []).append(kx3b)
    for tq, sources in by_tq.items():
        if PLAIN.match(tq):
            effect_sources.update(sources)  # back by effect type, through kEffect/kEffectParamM/0
            continue
        if len(sources) > 1:
            raise DataError(f"kx3b tq_names.txt: {tq} has several KX3B names")
        names.append((tq, sources[0], "all"))
    layouts = effect_layouts("kx3b_effect_layouts.txt", dict(forward), PLAIN, True, False)
    refused = rows(os.path.join(HERE, "kx3b_refused.txt"), 3)
    keys = {tq for tq, _, _ in names}
    for kx3b, tq in forward:
        if kx3b in keys:
            continue
        if kx3b in effect_sources:
            refused.append((kx3b, "always", f"KX3B effect variants come back by effect type through TQ {tq}"))
        else:
            refused.append((kx3b, "always", f"its KX3B namesake is written from TQ {tq}"))
    refused_labels = {label for label, _, _ in refused}
    names = [n for n in names if n[0] not in refused_labels]
    if len({r[0] for r in refused}) != len(refused):
        raise DataError("a TQ label is refused twice")
    return names, layouts, refused, forward


def jn8s_tables():
    forward = rows(os.path.join(JN8S_DATA, "tq_names.txt"), 2)
    if len(forward) != 117:
        raise DataError(f"tq_names.txt: {len(forward)} rows, 117 expected")
    jn8s_names = [c[0] for c in rows(os.path.join(JN8S_DATA, "parameters.txt"), 6)]

    # The inverse names: one JN8S name per TQ name. Several JN8S effect
    # variants share a TQ parameter of the second set; its ordinary layout
    # (variant 0) is the inverse, the others come back by effect type.
    by_tq = {}
    for jn8s, tq in forward:
        by_tq.setdefault(tq, []).append(jn8s)
    names = []
    for tq, sources in by_tq.items():
        if len(sources) > 1:
            m = SECOND.match(tq)
            plain = f"kEffect/kEffectParam{m.group(1)}/0" if m else None
            if plain not in sources:
                raise DataError(f"tq_names.txt: {tq} has several JN8S names and no plain layout")
            sources = [plain]
        names.append((tq, sources[0], "scene" if tq.startswith("kEffectGEQ") else "all"))
    for tq, jn8s in rows(os.path.join(HERE, "jn8s_library_names.txt"), 2):
        if jn8s not in jn8s_names:
            raise DataError(f"jn8s_library_names.txt: {jn8s} is no JN8S parameter")
        names.append((tq, jn8s, "library"))

    # The matrix option's renames, expanded over the JN8S parameters.
    matrix = []
    for pattern, old, new in rows(os.path.join(HERE, "jn8s_matrix.txt"), 3):
        if pattern.endswith("*"):
            expanded = [n for n in jn8s_names if n.startswith(pattern[:-1])]
            if not expanded:
                raise DataError(f"jn8s_matrix.txt: {pattern} matches no JN8S parameter")
        else:
            if pattern not in jn8s_names:
                raise DataError(f"jn8s_matrix.txt: {pattern} is no JN8S parameter")
            expanded = [pattern]
        for jn8s in expanded:
            if new.startswith("="):
                tq = new[1:]
            else:
                if not jn8s.startswith(old):
                    raise DataError(f"jn8s_matrix.txt: {jn8s} does not begin with {old}")
                tq = new + jn8s[len(old):] + "/17-24"
            matrix.append((tq, jn8s))

    layouts = effect_layouts("jn8s_effect_layouts.txt", dict(forward), SECOND, False, True)
    # Refused labels: the file's rows, the second set's other variants, the
    # JN8S namesakes of the mapped names and, with the matrix option, of the
    # renamed ones.
    refused = [(label, when, reason) for label, when, reason in rows(os.path.join(HERE, "jn8s_refused.txt"), 3)]
    for label, when, _ in refused:
        if when not in ("always", "matrix", "nomatrix"):
            raise DataError(f"jn8s_refused.txt: {label}: unknown condition {when}")
    for m in range(1, 33):
        for k in range(1, 8):
            refused.append((f"kEffect/kEffectParam/2nd/{m}/{k}", "always",
                            f"the second effect set comes back through kEffect/kEffectParam/2nd/{m}/0"))
    keys = {tq for tq, _, _ in names}
    scene_only = {jn8s for tq, jn8s, mode in names if mode == "scene"}
    for jn8s, tq in forward:
        if jn8s not in keys and jn8s not in scene_only:
            refused.append((jn8s, "always", f"its JN8S namesake is written from TQ {tq}"))
    for tq, jn8s in matrix:
        refused.append((jn8s, "matrix", f"with the matrix option its JN8S namesake is written from TQ {tq}"))
    labels = [r[0] + r[1] for r in refused]
    if len(labels) != len(set(labels)):
        raise DataError("a TQ label is refused twice under one condition")
    return names, matrix, layouts, refused


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "TqInverseTables.cpp")
    names, matrix, layouts, refused = jn8s_tables()
    kx3b_names, kx3b_layouts, kx3b_refused, kx3b_forward = kx3b_tables()
    when = {"always": "RefuseWhen::Always", "matrix": "RefuseWhen::MatrixOption",
            "nomatrix": "RefuseWhen::NoMatrixOption"}
    mode = {"all": "NameMode::All", "scene": "NameMode::SceneOnly", "library": "NameMode::LibraryOnly"}

    def names_rows(pairs):
        return [f"{{{quote(t)}, {quote(o)}, {mode[m]}}}" for t, o, m in pairs]

    def layout_rows(rows_):
        return [f"{{{t}, {m}, {quote(n)}, {o}}}" for t, m, n, o in rows_]

    def refused_rows(rows_):
        return [f"{{{quote(l)}, {when[w]}, {quote(r)}}}" for l, w, r in rows_]

    tables = [
        ("InverseName", "kJN8SNames", names_rows(names)),
        ("InverseName", "kJN8SMatrixNames", names_rows((t, j, "all") for t, j in matrix)),
        ("EffectLayoutRow", "kJN8SEffectLayouts", layout_rows(layouts)),
        ("RefusedLabel", "kJN8SRefused", refused_rows(refused)),
        ("InverseName", "kKX3BForward", names_rows((t, k, "all") for k, t in kx3b_forward)),
        ("InverseName", "kKX3BNames", names_rows((t, k, "all") for t, k, _ in kx3b_names)),
        ("EffectLayoutRow", "kKX3BEffectLayouts", layout_rows(kx3b_layouts)),
        ("RefusedLabel", "kKX3BRefused", refused_rows(kx3b_refused)),
    ]
    out = [
        "// Generated by data/gen_inverse_tables.py from the JN8S and KX3B models'",
        "// name tables and the data files beside the generator. Do not edit.",
        '#include "TqInverseTables.h"',
        "",
        "namespace tq::conv {",
        "",
    ]
    for type_, name, body in tables:
        out += [f"const {type_} {name}[] = {{"] + [f"    {row}," for row in body]
        out += ["};", f"const std::size_t {name}Size = sizeof({name}) / sizeof({name}[0]);", ""]
    out += ["}  // namespace tq::conv", ""]
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    try:
        main()
    except DataError as e:
        sys.exit(str(e))
