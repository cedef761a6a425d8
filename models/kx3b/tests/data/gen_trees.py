#!/usr/bin/env python3
"""Writes the converter trees the KX3B factories are meant to build, one block
per KX3B name, as the converters print themselves (Describe).

Usage: gen_trees.py [output]   (default: trees.txt beside this script)

The trees below are written down by hand from the written rules of the two
factories: the ordered dispatch of the KX3B to TQ factory with its table of
effect parameter trees, and the dispatch, channel trees and effect parameter
table of the KX3B to JN8S factory. Only the parameter names and the name-pair
tables are read from ../../data. Nothing here looks at the factories' code.

Output: for every KX3B parameter name, a block "tq <name>" and a block
"jn8s <name>", each followed by the tree lines (or "none" where the factory
leaves the name to the base factory) and an empty line; where the tree differs
while library entries are converted, one more block "tq <name> library".

Class names are those of our converter framework: the narrowing step is
Cast16BitTo32BitConverter (the low 16 bits as a signed number) and one flag out
of a mask is BitOfValueConverter.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data")


def table(name, columns):
    rows = []
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                rows.append(line.split("|")[:columns])
    return rows


NAMES = [r[0] for r in table("parameters.txt", 1)]
TQ_NAMES = dict(table("tq_names.txt", 2))
JN8S_NAMES = dict(table("jn8s_names.txt", 2))

# ---- the building blocks, printed as the framework prints them ----


def values(vs):
    return "{" + ", ".join(str(v) for v in sorted(vs)) + "}"


def DF(vs, inc):
    return "DependencyFilter 0 " + ("in " if inc else "not in ") + values(vs)


def VF(vs, inc):
    return "ValueFilter " + ("in " if inc else "not in ") + values(vs)


def RF(b1, i1, b2, i2, b3):
    out = "RangeFilter"
    if b2:
        out += " from %d" % i2
    if b1:
        out += " to %d" % i1
    return out + (" inside" if b3 else " outside")


COPY = "CopyValueConverter"
CAST = "Cast16BitTo32BitConverter"


def Const(n):
    return "ConstantConverter %d" % n


def Offset(n):
    return "OffsetValueConverter %d" % n


def Merge(first):
    return "Merge16Bit32BitConverter " + ("first" if first else "second")


def Map(pairs):
    return "MapValueConverter {" + ", ".join("%d:%d" % kv for kv in sorted(pairs.items())) + "} only listed"


def Clamp(x):
    return "ClampToRangeValueConverter " + x


def Bit(n):
    return "BitOfValueConverter %d" % n


def Setter(cls, result, param, side):
    return "%s %d %s = %d" % (cls, result, param or "none", side)


def TypeSetter(result, param, side):
    return Setter("EvenOddChAndTgtSetterConverter", result, param, side)


def part(word):
    """A line of a tree: the kind of part, then what it holds."""
    return lambda x: word + " " + x


dep, tdep, filt, if_, then, else_, step = (part(w) for w in ("dep", "tdep", "filter", "if", "then", "else", "step"))


def case(f, s):
    return "case %s: %s" % (f, s)


T = dep("kEffect/kEffectType")


def tree(cls, *lines, settings=""):
    return (cls, settings, list(lines))


def C(*lines):
    return tree("CompositeParamConverter", *lines)


def ITE(*lines):
    return tree("IfThenElseConverter", *lines)


def SW(*lines):
    return tree("SwitchConverter", *lines)


BASE = None

# The title words of the fixed effect title: 0x00F5F6FC, then "VRB-Q Hall  ".
TEXT = b"VRB-Q Hall  "
WORDS = [0x00F5F6FC] + [int.from_bytes(TEXT[i:i + 4], "big") for i in (0, 4, 8)]


def digits_at_end(name):
    m = re.search(r"(\d+)$", name)
    return int(m.group(1)) if m else -1


def group_bit(name):
    n = digits_at_end(name)
    return -1 if n < 1 else n - 1


def effect(name):
    m = re.fullmatch(r"kEffect/kEffectParam(\d+)/(\d+)", name)
    return (int(m.group(1)), int(m.group(2))) if m else None


def keys(text):
    """ "1/0, 4/3" -> {(1, 0), (4, 3)}; "21/0 to 32/0" expands."""
    out = set()
    for part in text.split(","):
        part = part.strip()
        m = re.fullmatch(r"(\d+)/(\d+) to (\d+)/(\d+)", part)
        if m:
            for a in range(int(m.group(1)), int(m.group(3)) + 1):
                out.add((a, int(m.group(2))))
        else:
            a, b = part.split("/")
            out.add((int(a), int(b)))
    return out


def P(n):
    return "kEffect/kEffectParam%d/0" % n


def effect_type_tree():
    return SW(case(VF([18, 41], True), TypeSetter(58, "kEffect/kEffectBypass", 1)),
              case(VF([62], True), Setter("TargetSetterAndConstantConverter", 58, "kEffect/kEffectBypass", 1)),
              case(RF(True, 61, False, -1, True), COPY))


def title_tree(name):
    if name == "kEffect/kTitle":
        return ITE(T, filt(DF([62], False)), if_(DF([18, 41], True)), then(TypeSetter(0, None, 0)), else_(COPY))
    i = int(name[-1])
    return SW(T, case(DF([62], True), Const(WORDS[i - 1])),
              case(DF([18, 41], True), TypeSetter(WORDS[i - 1], None, 0)))


# ---- KX3B to TQ: the effect parameter table (test 21), rows in order ----

TQ_EFFECT = [
    ("1/0", ITE(T, tdep(P(2)), filt(DF([49, 61], False)), if_(DF([7, 9, 10], True)), then(Merge(True)), else_(CAST))),
    ("1/1", C(T, filt(DF([49, 61], True)), step(Offset(-840)), step(Clamp(P(4))), step(CAST))),
    ("2/0", ITE(T, filt(DF([7, 9, 10, 49, 61], False)), if_(DF([21], True)), then(Merge(True)), else_(CAST))),
    ("2/1", C(T, tdep(P(1)), filt(DF([7, 9, 10], True)), step(Merge(False)))),
    ("2/2", C(T, filt(DF([49, 61], True)), step(Offset(-840)), step(Clamp(P(5))), step(CAST))),
    ("3/0", C(T, filt(DF([7, 9, 10, 21, 49, 61], False)), step(CAST))),
    ("3/2", SW(T, tdep(P(2)), case(DF([10], True), Merge(True)), case(DF([21], True), Merge(False)),
               case(DF([9, 7], True), CAST))),
    ("3/3", C(T, filt(DF([49, 61], True)), step(Offset(-840)), step(Clamp(P(6))), step(CAST))),
    ("4/2", C(T, filt(DF([7, 9, 21], True)), step(CAST))),
    ("4/1", C(T, tdep(P(2)), filt(DF([10], True)), step(Merge(False)))),
    ("4/0, 5/0", C(T, filt(DF([7, 9, 21, 10, 49, 61], False)), step(CAST))),
    ("4/3, 5/4, 6/4, 7/3, 7/4, 7/6, 8/3, 8/4, 8/6, 9/4, 9/5, 9/6, 10/4, 10/5, 10/6, 11/5, 11/6, 11/7, 12/1, "
     "13/1, 14/1, 15/1, 16/3", C(T, filt(DF([61], True)), step(CAST))),
    ("4/4, 5/3, 7/5, 8/5, 11/4, 15/5, 16/2, 17/2, 18/2, 19/2, 21/1, 22/1, 23/1, 24/1",
     C(T, filt(DF([49], True)), step(CAST))),
    ("5/2", C(T, filt(DF([7, 9, 21], True)), step(CAST))),
    ("5/1", C(T, dep(P(3)), filt(DF([10], True)), step(Merge(True)))),
    ("6/0", ITE(T, filt(DF([7, 9, 10, 21, 49, 61], False)), if_(DF([39, 41], True)), then(Merge(True)),
                else_(CAST))),
    ("6/1", C(T, filt(DF([7, 9, 21], True)), step(CAST))),
    ("6/2", C(T, tdep(P(3)), filt(DF([10], True)), step(Merge(False)))),
    ("6/3", C(T, filt(DF([49], True)), step(Clamp(P(18))), step(CAST))),
    ("7/0", ITE(T, filt(DF([7, 21, 9, 39, 41, 10], False)), if_(DF([49, 61], True)), then(Const(720)),
                else_(CAST))),
    ("7/2", SW(T, tdep(P(6)), case(DF([7, 9, 21], True), CAST), case(DF([39, 41], True), Merge(False)))),
    ("7/1", C(T, filt(DF([10], True)), step(Merge(True)))),
    ("8/0", C(T, filt(DF([10, 7, 9, 39, 41, 49, 61], False)), step(CAST))),
    ("8/2", SW(T, case(DF([7, 9, 39], True), CAST), case(DF([41], True), Merge(True)))),
    ("8/1", C(T, tdep(P(4)), filt(DF([10], True)), step(Merge(False)))),
    ("9/0", C(T, filt(DF([9, 10, 39, 41, 61], False)), step(CAST))),
    ("9/3", C(T, tdep(P(7)), filt(DF([41], True)), step(Merge(False)))),
    ("10/2", C(T, filt(DF([41], True)), step(Merge(True)))),
    ("10/0", C(T, filt(DF([9, 39, 41, 10, 61], False)), step(CAST))),
    ("11/0", C(T, filt(DF([9, 39, 41, 10, 49, 61], False)), step(CAST))),
    ("20/1", C(T, filt(DF([10, 49], True)), step(CAST))),
    ("9/1, 10/1, 11/1, 12/2, 13/2, 14/2, 15/2, 16/1, 17/1, 18/1, 19/1", C(T, filt(DF([10], True)), step(CAST))),
    ("9/2, 10/3, 11/3", C(T, filt(DF([9, 39], True)), step(CAST))),
    ("11/2", C(T, tdep(P(8)), filt(DF([41], True)), step(Merge(False)))),
    ("12/4", C(T, filt(DF([9, 39, 49], True)), step(CAST))),
    ("13/0, 14/0", C(T, filt(DF([7, 21, 9, 39, 41, 10, 61], False)), step(CAST))),
    ("12/0, 15/0 to 27/0, 29/0", C(T, filt(DF([7, 21, 9, 39, 41, 10, 49, 61], False)), step(CAST))),
    ("30/0, 31/0, 32/0", C(T, filt(DF([7, 21, 9, 39, 41, 10], False)), step(CAST))),
]


def effect_rules(src, rows):
    """The effect type, the titles, and the effect parameters of the table rows."""
    if src == "kEffect/kEffectType":
        return effect_type_tree()
    if src.startswith("kEffect/kTitle"):
        return title_tree(src)
    key = effect(src)
    for text, t in rows if key else []:
        if key in keys(text):
            return t
    return None


def tq_tree(src, lib):
    """The TQ factory's ordered tests; BASE where the base factory answers."""
    if src.endswith("/1-48") and src not in ("kInputPan/1-48", "kInputToMixPan/1-48", "kInputToMixPan/2/1-48"):
        # Channels 1 to 48 under their "/1-48" names are stored by TQ under the
        # full-range names and take the full-range name's conversion.
        return tq_tests(src[:-len("/1-48")], lib), src[:-len("/1-48")]
    return tq_tests(src, lib), src


def tq_tests(src, lib):
    if src == "kInputComp/kCompType":
        return tree("CopyIfNotExcludedValueConverter", settings="excluded {1} offset 2")
    if src in ("kMixToMatrixPan", "kMixToStereo"):
        return BASE if lib else ITE(dep("kMixPair"), if_(DF([1], True)), then(Const(0)), else_(COPY))
    if src == "kStereoToMatrixPan":
        return BASE if lib else C(step(Const(0)))
    if src == "kInputPan/kPanMode/1":
        return C(step(Map({0: 0, 1: 0, 2: 0, 3: 3})))
    if src == "kDCAName/kNameShort":
        return C(step("TargetParamSetterConverter kDCAName/kNameShort2 = 0"), step(COPY))
    if src == "kEffect":
        # Not in the written rules: TQ racks 1-4, where the effects land,
        # start with graphic EQs, so the first effect values mount an effect.
        return C(step("TargetParamSetterConverter kRackMountEffect/kRackMountType = 3"), step(COPY))
    if src in ("kInputComp/kCompAttack", "kInputComp/kCompGain", "kInputComp/kCompKnee", "kInputComp/kCompOn",
               "kInputComp/kCompRatio", "kInputComp/kCompRelease", "kInputComp/kCompThreshold"):
        return tree("DependentCopyPasteConverter", dep("kInputComp/kCompType"), settings="when {0, 2, 3}")
    if src == "kInputComp/kCompKeyIn":
        return C(dep("kInputComp/kCompType"), filt(DF([0, 2, 3], True)), step(COPY))
    if src in ("kMatrixComp/kCompType", "kStereoComp/kCompType", "kMixComp/kCompType"):
        return tree("OffsetParamConverter", settings="offset 2")
    if src == "kMatrixComp/kCompKeyIn":
        return C(filt(VF([14, 15, 16, 17], False)), step(COPY))
    if src == "kMixComp/kCompKeyIn":
        return C(filt(VF([0, 1, 2, 3, 4, 5], True)), step(COPY))
    if src == "kStereoComp/kCompKeyIn":
        return C(filt(RF(True, 13, True, 6, False)),
                 step(Map({0: 0, 1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 14: 6, 15: 7, 16: 8, 17: 8})))
    if src in ("kMatrixInsert/kInsertLocation", "kStereoInsert/kInsertLocation", "kInputInsert/kInsertLocation",
               "kMixInsert/kInsertLocation"):
        return C(step(Map({2: 1, 3: 2})))
    if src == "kInputDirectOut/kDirectOutLocation/1":
        return tree("ClampToSmallestRangeValueConverter")
    if src == "kMixType/kMixTypeFix":
        return C(step(Offset(1)))
    if src == "kSceneSurroundMode/kSurroundMode":
        return ITE(dep("kSceneSurroundMode/kSurroundMode"), if_(DF([2], False)), then(Const(0)), else_(Const(1)))
    for prefix in ("kInputDCA/kDCAAssign", "kMatrixDCA/kDCAAssign", "kMixDCA/kDCAAssign", "kStereoDCA/kDCAAssign",
                   "kInputMute/kMuteAssign", "kMatrixGroup/kMuteAssign", "kMixGroup/kMuteAssign",
                   "kStereoGroup/kMuteAssign"):
        if src.startswith(prefix):
            return C(step(Bit(group_bit(src))))
    if src == "kInputAttenuator":
        return ITE(if_(RF(True, 0, False, 0, False)),
                   then("CopyPasteTargetParamSetterConverter kInputDigitalGain/kDigiGain"), then(COPY),
                   else_(COPY))
    t = effect_rules(src, TQ_EFFECT)
    if t:
        return t
    key = effect(src)
    if key:
        a, b = key
        if key == (28, 0):
            return ITE(T, filt(DF([7, 21, 9, 39, 41, 10, 49], False)), if_(DF([61], True)), then(Const(1)),
                       else_(COPY))
        if b == 3 and 12 <= a <= 15:
            return C(T, filt(DF([41], True)), step(CAST))
        if b == 4 and 13 <= a <= 15:
            return C(T, filt(DF([39], True)), step(CAST))
    if src in ("kInputPan/1-48", "kInputToMixPan/1-48", "kInputToMixPan/2/1-48"):
        return BASE if lib else ITE(dep("kInputPan/kPanMode"), if_(DF([3], False)), then(COPY),
                                    else_("EvenOddChannelConverter -63 63"))
    if src.startswith("kEffect/kEffectParam"):
        return C(step(CAST))
    if src == "kSceneFadeTimeEnable/IndividualMode":
        return C(step(Const(1)))
    if src == "kSceneInputFadeTime/kFadeLevelOn":
        return C(step("Dependency1stChValueConverter kSceneFadeTimeEnable/kFadePanOn"))
    band = {"1": ("kPEQ/kEQ1Type", "kPEQ/kPEQHPFFreq"), "8": ("kPEQ/kEQ8Type", "kPEQ/kPEQLPFFreq")}
    if src in ("kPEQ/kEQ1HPFOn", "kPEQ/kEQ8LPFOn", "kPEQ/kEQ1G", "kPEQ/kEQ8G", "kPEQ/kEQ1F", "kPEQ/kEQ8F"):
        if not lib:
            return BASE
        type_name, freq = band[src[len("kPEQ/kEQ")]]
        if src.endswith("On"):
            return C(dep(type_name), filt(DF([2], True)), step(COPY))
        if src.endswith("G"):
            return ITE(dep(type_name), if_(DF([2], True)), then(Const(0)), else_(COPY))
        return C(step(COPY), step("CopyPasteTargetParamSetterConverter " + freq))
    return BASE


# ---- KX3B to JN8S: the effect parameter table, rows in order ----

JN8S_EFFECT = [
    ("1/0", ITE(T, tdep(P(2)), if_(DF([7, 9, 10], True)), then(Merge(True)), else_(CAST))),
    ("2/0", ITE(T, filt(DF([7, 9, 10], False)), if_(DF([21], True)), then(Merge(True)), else_(CAST))),
    ("2/1", C(T, tdep(P(1)), filt(DF([7, 9, 10], True)), step(Merge(False)))),
    ("3/0", C(T, filt(DF([7, 9, 10, 21], False)), step(CAST))),
    ("3/1", C(T, dep(P(4)), filt(DF([7, 9, 10], False)), step(CAST))),
    ("3/2", SW(T, tdep(P(2)), case(DF([10], True), Merge(True)), case(DF([21], True), Merge(False)),
               case(DF([7, 9], True), CAST))),
    ("4/0", C(T, filt(DF([7, 9, 10, 21], False)), step(CAST))),
    ("4/1", C(T, tdep(P(2)), filt(DF([10], True)), step(Merge(False)))),
    ("4/2", C(T, filt(DF([7, 9, 21], True)), step(CAST))),
    ("5/1", C(T, filt(DF([7, 9, 10, 21], False)), step(CAST))),
    ("5/2", C(T, dep(P(6)), filt(DF([10], True)), step(Merge(True)))),
    ("5/3", C(T, filt(DF([7, 9, 21], True)), step(CAST))),
    ("6/0", ITE(T, filt(DF([10], False)), if_(DF([39, 41], True)), then(Merge(True)), else_(CAST))),
    ("6/1", C(T, filt(DF([7, 9, 21], True)), step(CAST))),
    ("6/2", C(T, tdep(P(3)), filt(DF([10], True)), step(Merge(False)))),
    ("7/0", C(T, filt(DF([7, 9, 10, 21, 39, 41], False)), step(CAST))),
    ("7/1", SW(T, tdep(P(6)), case(DF([7, 9, 21], True), CAST), case(DF([39, 41], True), Merge(False)))),
    ("7/2", C(T, filt(DF([10], True)), step(Merge(True)))),
    ("8/0", C(T, filt(DF([7, 9, 10, 39, 41], False)), step(CAST))),
    ("8/1", SW(T, case(DF([7, 9, 39], True), CAST), case(DF([41], True), Merge(True)))),
    ("8/2", C(T, tdep(P(4)), filt(DF([10], True)), step(Merge(False)))),
    ("9/0", C(T, filt(DF([9, 10, 39, 41], False)), step(CAST))),
    ("9/1", C(T, filt(DF([10], True)), step(CAST))),
    ("9/2", C(T, filt(DF([9, 39], True)), step(CAST))),
    ("9/3", C(T, tdep(P(7)), filt(DF([41], True)), step(Merge(False)))),
    ("10/0", C(T, filt(DF([9, 10, 39, 41], False)), step(CAST))),
    ("10/1", C(T, filt(DF([10], True)), step(CAST))),
    ("10/2", C(T, filt(DF([41], True)), step(Merge(True)))),
    ("10/3", C(T, filt(DF([9, 39], True)), step(CAST))),
    ("11/0", C(T, filt(DF([9, 10, 39, 41], False)), step(CAST))),
    ("11/1, 12/1, 13/1, 14/1, 15/1", C(T, filt(DF([10], True)), step(CAST))),
    ("11/2, 12/3", C(T, filt(DF([9, 39], True)), step(CAST))),
    ("11/3", C(T, tdep(P(8)), filt(DF([41], True)), step(Merge(False)))),
    ("12/2, 13/2, 14/2, 15/2", C(T, filt(DF([41], True)), step(CAST))),
    ("13/3, 14/3, 15/3", C(T, filt(DF([39], True)), step(CAST))),
    ("16/1, 17/1, 18/1, 19/1, 20/1", C(T, filt(DF([10], True)), step(CAST))),
    ("12/4, 13/4, 14/4, 15/4, 16/2, 17/2, 18/2, 19/2, 20/2, 21/0 to 32/0",
     C(T, filt(DF([7, 9, 10, 21, 39, 41], False)), step(CAST))),
]


def jn8s_tree(src, lib):
    if src == "kInputComp/kCompType":
        return tree("CopyIfNotExcludedValueConverter", settings="excluded {1} offset 2")
    if src == "kInputGate/kGateKeyIn":
        return C(dep("kInputGate/kGateKeyIn"), filt(DF([2, 3, 4, 5], False)), step(COPY))
    if src in ("kMixToMatrixPan", "kMixToStereo"):
        return BASE if lib else ITE(dep("kMixPair"), if_(DF([1], True)), then(Const(0)), else_(COPY))
    if src == "kStereoToMatrixPan":
        return BASE if lib else C(step(Const(0)))
    if src in ("kInputComp/kCompAttack", "kInputComp/kCompGain", "kInputComp/kCompKnee", "kInputComp/kCompOn",
               "kInputComp/kCompRatio", "kInputComp/kCompRelease", "kInputComp/kCompThreshold"):
        return tree("DependentCopyPasteConverter", dep("kInputComp/kCompType"), settings="when {0, 2, 3}")
    if src == "kInputComp/kCompKeyIn":
        return C(dep("kInputComp/kCompType"), filt(DF([0, 2, 3], True)), filt(VF([2, 3, 4, 5], False)), step(COPY))
    if src in ("kMatrixComp/kCompType", "kStereoComp/kCompType", "kMixComp/kCompType", "kMixComp/kCompType/17-24"):
        return tree("OffsetParamConverter", settings="offset 2")
    if src == "kMatrixComp/kCompKeyIn":
        return C(filt(VF([2, 3, 4, 5, 14, 15, 16, 17], False)), step(COPY))
    if src in ("kMixComp/kCompKeyIn", "kMixComp/kCompKeyIn/17-24"):
        return C(filt(VF([0, 1], True)), step(COPY))
    if src == "kStereoComp/kCompKeyIn":
        return C(filt(VF(range(2, 14), False)), step(Map({0: 0, 1: 1, 14: 6, 15: 7, 16: 8, 17: 8})))
    if src in ("kMatrixInsert/kInsertLocation", "kStereoInsert/kInsertLocation", "kInputInsert/kInsertLocation",
               "kMixInsert/kInsertLocation", "kMixInsert/kInsertLocation/17-24"):
        return C(step(Map({2: 1, 3: 2})))
    if src == "kInputDirectOut/kDirectOutLocation/1":
        return tree("ClampToSmallestRangeValueConverter")
    if src == "kMixType/kMixTypeFix":
        return C(step(Offset(1)))
    for prefix in ("kInputDCA/kDCAAssign", "kInputMute/kMuteAssign", "kMatrixGroup/kMuteAssign",
                   "kMixGroup/kMuteAssign", "kStereoGroup/kMuteAssign"):
        if src.startswith(prefix):
            name = src
            if src.startswith("kMixGroup/kMuteAssign/") and src.endswith("/17-24"):
                name = src[:-len("/17-24")]
            return C(step(Bit(group_bit(name))))
    t = effect_rules(src, JN8S_EFFECT)
    if t:
        return t
    if src in ("kInputPan/1-48", "kInputToMixPan/1-48", "kInputToMixPan/2/1-48"):
        return BASE if lib else ITE(dep("kInputPan/kPanMode"), if_(DF([3], False)), then(COPY),
                                    else_("EvenOddChannelConverter -63 63"))
    if src in ("kInputPan/Stin", "kInputPan/Fxrtn", "kInputToMixPan/Stin", "kInputToMixPan/2/Stin",
               "kInputToMixPan/Fxrtn"):
        return BASE if lib else ITE(dep("kInputPan/kPanMode"), if_(DF([3], False)), then(Const(0)), else_(COPY))
    if src.startswith("kEffect/kEffectParam"):
        return C(step(CAST))
    return BASE


def render(t, src, dst):
    if t is BASE:
        return "none\n"
    cls, settings, lines = t
    head = "%s %s -> %s" % (cls, src, dst)
    if settings:
        head += " " + settings
    return head + "\n" + "".join("  " + line + "\n" for line in lines)


def main():
    out = []
    for name in NAMES:
        for factory, names in (("tq", TQ_NAMES), ("jn8s", JN8S_NAMES)):
            dst = names.get(name, name)
            texts = []
            for lib in (False, True):
                if factory == "tq":
                    t, src = tq_tree(name, lib)
                else:
                    t, src = jn8s_tree(name, lib), name
                texts.append(render(t, src, dst))
            out.append("%s %s\n%s\n" % (factory, name, texts[0]))
            if texts[1] != texts[0]:
                out.append("%s %s library\n%s\n" % (factory, name, texts[1]))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "trees.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
