// Related handlers of the setup, system and status elements: exclusive
// assignments, setting copies by access mode and console model, page codes,
// titles and dates; the solo and cue handlers; the strip selection flags; the
// access mode and its copies; and the small rules of single elements.
#include "DefaultProcs.h"
#include "MinMaxProcs.h"
#include "TqRelated.h"

namespace vega::tq {
namespace {

using R = ChangeRecord;
int32_t Mode(const Tq& t) { return t.Raw(446, 0, 0); }

// ---------------------------------------------------------------- exclusive and derived settings

bool Row1(CElement* const* e, R& r, uint32_t)
{
    Tq t(e);
    if (r.parameter != 0 || (r.value != 1 && r.value != 2)) return true;
    const int32_t holds = r.value + 1;
    for (uint32_t id : {290u, 291u, 372u})
        if (t.Raw(id, 0, 0) == holds)
            if (CElement* el = t.E(id)) el->WriteRawValue(0, 0, 0, 0);
    return true;
}
bool ReadAssignPair(const Tq& t, const R& r, int32_t* on, int32_t* value)
{
    if (r.parameter == 0) *on = r.value, *value = t.Raw(r.elementId, r.channel, 1);
    else if (r.parameter == 1) *on = t.Raw(r.elementId, r.channel, 0), *value = r.value;
    else return false;
    return true;
}
void ClearMatchingAssign(const Tq& t, uint32_t id, uint32_t ch, int32_t on, int32_t value, uint32_t planes)
{
    if (t.Raw(id, ch, 0) == on && (on == 1 || t.Raw(id, ch, 1) == value)) {
        t.Put(id, ch, 0, 0, planes);
        t.Put(id, ch, 1, 0, planes);
    }
}
bool Row76(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    int32_t on, value;
    if (!ReadAssignPair(t, r, &on, &value)) return true;
    ClearMatchingAssign(t, 292, 1, on, value, planes);
    ClearMatchingAssign(t, 293, 0, on, value, planes);
    if (r.parameter == 0) {
        if (r.value == 1 && t.Raw(372, 0, 0) == 1) t.Put(372, 0, 0, 0, 0);
        if (r.value == 2) {
            if (t.Raw(356, 0, 0) == 1) t.Put(356, 0, 0, 0, 0);
            if (t.Raw(372, 0, 0) == 2) t.Put(372, 0, 0, 0, 0);
        }
    }
    return true;
}
bool Row77(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    int32_t on, value;
    if (!ReadAssignPair(t, r, &on, &value)) return true;
    if (r.channel == 0) ClearMatchingAssign(t, 292, 1, on, value, planes);
    else {
        ClearMatchingAssign(t, 292, 0, on, value, planes);
        ClearMatchingAssign(t, 290, 0, on, value, planes);
        ClearMatchingAssign(t, 291, 0, on, value, planes);
        ClearMatchingAssign(t, 293, 0, on, value, planes);
    }
    return true;
}
// An "all" bit 0 that excludes the single selections: newly set, the word
// keeps only the bits of keep and the listed elements of the channel are
// cleared; a newly set bit outside keep clears bit 0.
void AllSelectionBit(const Tq& t, R& r, uint32_t planes, std::initializer_list<uint32_t> cleared, uint32_t keep)
{
    const uint32_t old = uint32_t(t.Raw(r.elementId, r.channel, r.parameter));
    const uint32_t added = uint32_t(r.value) & ~old;
    if (added & 1) {
        for (uint32_t id : cleared) t.Put(id, r.channel, 0, 0, planes);
        r.value = int32_t(uint32_t(r.value) & keep);
    } else if (added & ~keep) {
        r.value &= ~1;
    }
}
bool Row44(CElement* const* e, R& r, uint32_t planes)
{
    AllSelectionBit(Tq(e), r, planes, {827}, 1);
    return true;
}
bool PairBits(const Tq& t, R& r, uint32_t pairElement, uint32_t pairs)
{
    const uint32_t old = uint32_t(t.Raw(r.elementId, r.channel, r.parameter));
    uint32_t v = uint32_t(r.value);
    for (uint32_t k = 0; k < pairs; ++k) {
        if (t.Raw(pairElement, 2 * k, 0) != 1) continue;
        const uint32_t bits = 3u << (2 * k);
        if ((v & bits) < (old & bits)) v &= ~bits;
        else if ((v & bits) > (old & bits)) v |= bits;
    }
    r.value = int32_t(v);
    return true;
}
// Elements 186 and 187: the all-selection word, then mix and matrix pair bits.
bool SelectionWithPairs(CElement* const* e, R& r, uint32_t planes, std::initializer_list<uint32_t> cleared,
                        uint32_t keep)
{
    Tq t(e);
    if (r.parameter == 0) AllSelectionBit(t, r, planes, cleared, keep);
    if (r.parameter == 1) return PairBits(t, r, 38, 12);
    if (r.parameter == 2) return PairBits(t, r, 41, 4);
    return true;
}
bool Row45(CElement* const* e, R& r, uint32_t planes) { return SelectionWithPairs(e, r, planes, {825, 881}, 1); }
bool Row46(CElement* const* e, R& r, uint32_t planes) { return SelectionWithPairs(e, r, planes, {826, 882}, 0x401); }
bool Row98(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const uint32_t p = r.parameter;
    if (p >= 1 && p <= 3 && r.value == 1) {
        for (uint32_t q = 1; q <= 3; ++q)
            if (q != p) t.Put(338, r.channel, q, 0, planes);
    } else if (p == 4 || p == 5) {
        const uint32_t other = p == 4 ? 5 : 4;
        const int32_t o = t.Raw(338, r.channel, other);
        if (r.value > 12 && o >= 1 && o <= 12) t.Put(338, r.channel, other, 0, planes);
        else if (r.value >= 1 && r.value <= 12 && o > 12) t.Put(338, r.channel, other, 0, planes);
    } else if (p == 13) {
        t.Put(338, r.channel, 13, r.value, planes & ~0x14u);
        return false;
    }
    return true;
}
bool Row97(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    for (uint32_t id : {344u, 345u})
        for (uint32_t c = 0; c < t.Channels(id); ++c) t.Put(id, c, r.parameter, r.value, planes);
    return true;
}
bool Row25(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 0 || t.Bulk()) return true;
    t.Put(r.elementId, r.channel, 0, r.value, planes);
    for (uint32_t p : {1u, 2u}) t.Put(r.elementId, r.channel, p, t.Min(r.elementId, r.channel, p), planes);
    return true;
}
bool Row29(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 0) return true;
    t.Put(426, r.channel, 0, r.value, planes);
    for (uint32_t c = 0; c < t.Channels(253); ++c)
        for (uint32_t p : {0u, 1u}) {
            const int32_t v = t.Raw(253, c, p);
            const int32_t clamped = std::clamp(v, t.Min(253, c, p), t.Max(253, c, p));
            if (clamped != v) t.Put(253, c, p, clamped, planes);
        }
    return true;
}
bool Row38(CElement* const*, R& r, uint32_t)
{
    r.value = 0;
    return true;
}
bool Row53(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 4) return true;
    t.Set(789, r.channel, 5, r.value != 0, planes);
    t.Put(789, r.channel, 4, r.value, planes);
    if (t.Has(479) && t.Has(148)) memRebuildInputHeadAmps(t.el, planes);
    return true;
}

// ---------------------------------------------------------------- setting copies

// The setting (0-16) whose copy in the given sync row's columns is element; -1 for none.
int32_t SettingOf(uint32_t element, std::initializer_list<uint32_t> syncRows)
{
    for (uint32_t row : syncRows)
        for (int32_t s = 0; s < 17; ++s) {
            uint32_t ids[5];
            FillElementIds(ids, 5, row, uint32_t(s));
            for (uint32_t id : ids)
                if (id == element) return s;
        }
    return -1;
}
// Writes the change raw to every copy of its setting in a sync row, but the element itself.
void WriteCopies(const Tq& t, const R& r, uint32_t syncRow, int32_t setting, uint32_t planes, bool skipMode1)
{
    uint32_t ids[5];
    if (FillElementIds(ids, 5, syncRow, uint32_t(setting)) < 0) return;
    for (uint32_t id : ids) {
        if (id == 0 || id == r.elementId) continue;
        if (skipMode1 && id >= 773 && id <= 776) continue;
        t.Put(id, r.channel, r.parameter, r.value, planes);
    }
}
bool SettingCopy(CElement* const* e, R& r, uint32_t planes, const uint8_t (&rows)[3])
{
    Tq t(e);
    if (t.Tag() == 1) return true;
    const int32_t mode = Mode(t);
    if (mode < 0 || mode > 3) return true;
    const uint8_t sync = rows[mode == 0 ? 0 : mode == 1 ? 1 : 2];
    const int32_t s = SettingOf(r.elementId, {sync});
    if (s >= 0) WriteCopies(t, r, sync, s, planes, false);
    return true;
}
bool Row30(CElement* const* e, R& r, uint32_t planes) { return SettingCopy(e, r, planes, {4, 5, 3}); }
bool Row31(CElement* const* e, R& r, uint32_t planes) { return SettingCopy(e, r, planes, {7, 8, 6}); }
template <uint32_t Kind>
bool ModelCopy(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (t.Tag() == 1) return true;
    const uint32_t copy = FindPairedElement(*t.mem, r.elementId, Kind);
    if (copy != 0) t.Set(copy, r.channel, r.parameter, r.value, planes);
    return true;
}
bool Row96(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    t.Put(496, r.channel, r.parameter, r.value, planes);
    const char* names[5] = {"TQ9 ", "TQ6 ", "TQ2 ", "WB9 ", "WB2 "};
    uint8_t word[4];
    StoreBE32(word, uint32_t(t.Raw(496, 0, 0)));
    int32_t model = -1;
    for (int32_t i = 0; i < 5; ++i)
        if (std::memcmp(names[i], word, 4) == 0) model = i;
    if (model >= 0 && model <= 2) {
        // Sources of the model copies: 524-528 (kind 0), 529-533 (kind 1), 519-523 (kind 2).
        static const uint32_t kFirst[3] = {524, 529, 519};
        for (uint32_t kind = 0; kind < 3; ++kind)
            for (uint32_t source = kFirst[kind]; source < kFirst[kind] + 5; ++source) {
                const uint32_t copy = FindPairedElement(*t.mem, source, kind);
                if (copy == 0) continue;
                for (uint32_t p = 0; p < t.Params(source); ++p)
                    for (uint32_t c = 0; c < t.Channels(source); ++c) t.Put(source, c, p, t.Raw(copy, c, p), planes);
            }
    } else if (model >= 3) {
        for (uint32_t p = 0; p < t.Params(777); ++p)
            for (uint32_t c = 0; c < t.Channels(777); ++c) t.Set(777, c, p, t.Default(777, c, p), planes);
    }
    return true;
}
bool Row5(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const int32_t mode = Mode(t);
    if ((mode == 0 && r.elementId == 515) || (mode == 1 && r.elementId == 516))
        t.Put(214, r.channel, r.parameter, r.value, planes);
    return true;
}

// ---------------------------------------------------------------- pages, cue and solo selections

bool Row14(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 0) return true;
    const int32_t old = t.Raw(376, r.channel, 0), now = r.value;
    auto is = [](int32_t code, const char (&s)[5]) { return code == FourCC(s); };
    const bool oldEff = is(old, "EFFA") || is(old, "EFFL") || is(old, "EFFP");
    const bool newEff = is(now, "EFFA") || is(now, "EFFL") || is(now, "EFFP");
    auto clearOnes = [&](uint32_t id) {
        for (uint32_t c = 0; c < t.Channels(id); ++c)
            if (t.Raw(id, c, 0) == 1) t.Set(id, c, 0, 0, planes);
    };
    if (old != now) {
        if (oldEff && !newEff) clearOnes(271);
        if (is(old, "GEQP")) {
            if (t.Raw(384, 0, 44) == 0) t.Put(384, 0, 0, 0, planes);
            t.Mark(384, 0, 0, planes);
        }
        if (is(old, "IGRC")) t.Put(444, 0, 3, 0, planes);
        if (is(old, "IGRE")) t.Put(444, 0, 2, 0, planes);
        if (is(old, "OGRC")) t.Put(444, 0, 5, 0, planes);
        if (is(old, "OGRE")) t.Put(444, 0, 4, 0, planes);
        if (is(old, "IGTP")) clearOnes(270);
        if (is(old, "MDME")) clearOnes(273);
        if (is(old, "MDGP")) t.Put(201, 0, 2, 0, planes);
        if (is(now, "GEQP")) t.Mark(384, 0, 0, planes);
    }
    return true;
}
int32_t SelectCueOutput(const Tq& t, uint32_t planes)
{
    int32_t output;
    switch (t.Raw(384, 0, 5)) {
    case 0: output = t.Raw(384, 0, 2); break;
    case 1: output = t.Raw(384, 0, 3) + 24; break;
    default: memErrorHook(kRelatedSource); return -3;
    }
    return specCueSelectOutput(output, planes) < 0 ? -3 : 0;
}
bool Row75(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.elementId != 384) {
        memErrorHook(kRelatedSource);
        return true;
    }
    switch (r.parameter) {
    case 2: case 3: case 5:
        t.Put(384, r.channel, r.parameter, r.value, planes);
        SelectCueOutput(t, planes);
        break;
    case 12: case 13:
        if (t.Raw(181, 0, 0) != 1 && t.Raw(181, 0, 0) != 2) t.Put(384, r.channel, r.parameter == 12 ? 13 : 12, r.value, planes);
        break;
    case 15: t.Put(236, 0, 4, r.value, planes); break;
    case 18: specCueSetOption(r.value, planes); break;
    case 42:
        t.Put(400, 0, 0, 0, planes);
        for (uint32_t p = 0; p < t.Params(444); ++p)
            for (uint32_t c = 0; c < t.Channels(444); ++c) t.Put(444, c, p, 0, planes);
        break;
    default: break;
    }
    return true;
}
void Toggle384(const Tq& t, int32_t v, uint32_t planes)
{
    t.Put(384, 0, 11, v, planes);
    t.CallRelated(384, 0, 11, v, planes);
}
// Rows 23 (443) and 24 (442): switch 384 parameter 11 to `to` on a 1 and
// back on another value, remembering the switch in their parameter 1.
bool Toggle(CElement* const* e, R& r, uint32_t planes, int32_t to, bool (*allowed)(const Tq&))
{
    Tq t(e);
    if (r.parameter != 0) return true;
    if (r.value == 1) {
        if (allowed(t) && t.Raw(384, 0, 11) == 1 - to) {
            Toggle384(t, to, planes);
            t.Put(r.elementId, r.channel, 1, 1, planes);
        }
    } else if (t.Raw(r.elementId, r.channel, 1) == 1) {
        Toggle384(t, 1 - to, planes);
        t.Put(r.elementId, r.channel, 1, 0, planes);
    }
    return true;
}
bool Row23(CElement* const* e, R& r, uint32_t planes)
{
    return Toggle(e, r, planes, 1, [](const Tq& t) { return t.Raw(384, 0, 18) <= 118; });
}
bool Row24(CElement* const* e, R& r, uint32_t planes)
{
    return Toggle(e, r, planes, 0, [](const Tq&) { return true; });
}
bool Row21(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 0) return true;
    t.Put(433, r.channel, 0, r.value, planes);
    if (TqSolo* solo = soloInstance(e)) {
        solo->SetFlagA(r.value & 1);
        solo->SetFlagB((r.value & 2) != 0);
    }
    RefreshEffectiveOn(t, planes);
    return true;
}
bool Row33(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    t.Put(r.elementId, r.channel, r.parameter, r.value, planes);
    RefreshEffectiveOn(t, planes);
    return true;
}
bool Row10(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (t.Raw(384, 0, 45) == 1 && r.channel >= 2 && r.channel <= 9)
        t.PutInRecord(494, r.channel, r.parameter, r.value, planes);
    return true;
}
bool Row15(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (t.Raw(384, 0, 45) == 0) return true;
    if (r.parameter == 4) t.PutInRecord(415, r.channel, 4, t.Raw(415, r.channel, 4) | r.value, planes);
    else if (r.parameter == 5 || (r.parameter >= 9 && r.parameter <= 12))
        t.PutInRecord(415, r.channel, r.parameter, r.value, planes);
    return true;
}
bool Row36(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    // Collections (channels past the libraries) keep titles without a status.
    if (r.channel < t.Channels(415)) t.Put(415, r.channel, 3, 1, planes);
    MarkOthers(t, r, 0, 3, planes);
    return true;
}
bool Row28(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (t.Params(r.elementId) > 0) MarkOthers(t, r, 0, t.Params(r.elementId) - 1, planes);
    return true;
}
bool Row35(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.channel > 1) return true;
    const int32_t year = 2000 + (r.channel == 0 ? r.value : t.Raw(r.elementId, 0, r.parameter));
    const int32_t month = r.channel == 1 ? r.value : t.Raw(r.elementId, 1, r.parameter);
    const int32_t last = LastDayOfMonth(year, month);
    if (t.Raw(r.elementId, 2, r.parameter) > last) t.Put(r.elementId, 2, r.parameter, last, planes);
    return true;
}
bool Row20(CElement* const* e, R& r, uint32_t planes)
{
    if (r.channel <= 1) Tq(e).Put(r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
    return true;
}

// ---------------------------------------------------------------- solo and cue

bool SoloGate(const Tq& t, uint32_t element)
{
    if (element >= 900 && element <= 904) return true;
    return !(t.Raw(893, 0, 0) != 0 && t.Raw(893, 0, 1) == 1);
}
bool Row160(CElement* const* e, R& r, uint32_t)
{
    Tq t(e);
    if (!SoloGate(t, r.elementId)) return true;
    TqSolo* solo = soloInstance(e);
    if (!solo) return true;
    if (r.elementId == 269) solo->SetDcaSolo(r.channel, r.value != 0);
    else solo->SetChannelSolo(SoloChannelId(soloChannelNumber(r.elementId - 265, r.channel)), r.value != 0);
    return true;
}
void MarkAll(const Tq& t, uint32_t id, uint32_t planes)
{
    for (uint32_t c = 0; c < t.Channels(id); ++c) t.Mark(id, c, 0, planes);
}
int32_t ChannelSoloSync(const Tq& t, uint32_t kind, uint32_t index, uint32_t cueKind, uint32_t cueIndex)
{
    TqSolo* solo = soloInstance(t.el);
    if (!solo) return -3;
    const bool on = specCueIsOn(cueKind, cueIndex, 7) != 0;
    const bool anyIn = solo->IsAnyInputSoloed(), anyOut = solo->IsAnyOutputSoloed();
    solo->SetChannelSolo(SoloChannelId(soloChannelNumber(kind, index)), on);
    if (anyIn != solo->IsAnyInputSoloed()) MarkAll(t, 486, 1);
    if (anyOut != solo->IsAnyOutputSoloed())
        for (uint32_t id : {487u, 488u, 489u}) MarkAll(t, id, 1);
    return 0;
}
template <uint32_t Solo, uint32_t CueKind, uint32_t Base, uint32_t Kind, uint32_t Limit, uint32_t Status>
bool CueToSolo(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    t.Put(Solo, r.channel, 0, specCueIsOn(CueKind, r.channel + Base, 1) & 0xFF, planes | 0x10);
    if (r.channel < Limit && SoloGate(t, r.elementId)) {
        ChannelSoloSync(t, Kind, r.channel, CueKind, r.channel + Base);
        RefreshEffectiveOn(t, planes);
        t.Mark(Status, r.channel, 0, 1);
    }
    return true;
}
bool Row225(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    t.Put(269, r.channel, 0, specCueIsOn(1, r.channel, 1) & 0xFF, planes | 0x10);
    if (SoloGate(t, r.elementId) && r.channel < 16) {
        if (TqSolo* solo = soloInstance(e)) {
            const bool anyIn = solo->IsAnyInputSoloed(), anyOut = solo->IsAnyOutputSoloed();
            solo->SetDcaSolo(r.channel, specCueIsOn(1, r.channel, 7) != 0);
            if (!anyIn && solo->IsAnyInputSoloed()) MarkAll(t, 486, 1);
            if (!anyOut && solo->IsAnyOutputSoloed())
                for (uint32_t id : {487u, 488u, 489u}) MarkAll(t, id, 1);
        }
        RefreshEffectiveOn(t, planes);
    }
    return true;
}
void ClearAllSolos(const Tq& t, uint32_t planes)
{
    TqSolo* solo = StateOf(t.el) ? StateOf(t.el)->solo.get() : nullptr;
    for (uint32_t id : {265u, 269u, 266u, 267u, 268u, 270u, 271u, 272u, 273u, 274u})
        for (uint32_t c = 0; c < t.Channels(id); ++c) {
            t.Put(id, c, 0, 0, planes);
            if (!solo) continue;
            if (id == 269) solo->SetDcaSolo(c, false);
            else if (id <= 268) solo->SetChannelSolo(SoloChannelId(soloChannelNumber(id - 265, c)), false);
        }
    for (uint32_t c = 0; c < t.Channels(275); ++c) t.Put(275, c, 0, 0, 0);
    t.Put(264, 0, 4, 0, planes);
    RefreshEffectiveOn(t, planes);
    for (uint32_t c = 2; c <= 8; ++c) t.Set(494, c, 0, 0, planes);
}
bool Row161(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter == 1) {
        if (TqSolo* solo = soloInstance(e)) solo->SetMode(r.value != 0);
        if (r.value == 0)
            for (uint32_t id : {486u, 487u, 488u, 489u}) MarkAll(t, id, 1);
        specCueResetLayer(0);
        specCueResetLayer(1);
    } else if (r.parameter == 2) {
        if (r.value == 0 || r.value == 1) t.Put(814, 0, 0, r.value, planes);
        else memErrorHook(kRelatedSource);
        memUpdateMonitorSource(e, planes);
    }
    return true;
}
bool Row207(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter == 0 && r.value >= 0 && r.value <= 2) {
        if (TqSolo* solo = StateOf(e) ? StateOf(e)->solo.get() : nullptr) solo->Refresh();
        ClearAllSolos(t, planes);
        t.Put(264, 0, 2, r.value != 0, planes);
    }
    memUpdateMonitorSource(e, planes);
    return true;
}
void CueMonitorSource(const Tq& t)
{
    switch (t.Raw(812, 0, 0)) {
    case 0: specCueSetMonitorSource(0, t.Raw(264, 0, 2)); break;
    case 1: specCueSetMonitorSource(0, t.Raw(814, 0, 0)); break;
    default: break;
    }
}
bool Row158(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    bool update = true;
    if (r.parameter == 0 && r.value != 0) {
        const int32_t mode = t.Raw(893, 0, 1);
        if (mode == 0) CueMonitorSource(t);
        else if (mode != 1) memErrorHook(kRelatedSource), update = false;
        specCueRefresh();
    } else if (r.parameter == 0) {
        specCueCheck(0);
        CueMonitorSource(t);
    } else if (r.parameter == 1 && r.value == 0) {
        CueMonitorSource(t);
        specCueRefresh();
    } else if (r.parameter == 1 && r.value == 1) {
        specCueCheck(0);
    } else {
        memErrorHook(kRelatedSource);
        specCueRefresh();
        update = false;
    }
    if (update) memUpdateMonitorSource(e, planes);
    return true;
}
bool Row155(CElement* const* e, R& r, uint32_t planes)
{
    if (r.parameter == 0) memUpdateMonitorSource(e, planes);
    return true;
}
bool Row181(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 0) return true;
    if (r.value == 1) {
        for (uint32_t i = 0; i < 88 && i < t.Channels(75); ++i)
            for (uint32_t p : {5u, 8u, 11u, 14u, 17u, 20u}) t.Put(75, i, p, t.Min(75, i, p), planes);
        for (uint32_t m = 0; m < 6; ++m) t.Put(38, m, 0, 0, planes);
        if (t.Raw(384, 0, 5) == 0 && t.Raw(384, 0, 2) < 6) t.Set(384, 0, 2, 6, planes);
    }
    if (t.Tag() == 1 || r.value >= 2) return true;
    if (r.value == 0 && t.Raw(893, 0, 1) == 0) t.Put(894, 0, 0, t.Raw(264, 0, 2), planes);
    specCueResetLayer(0);
    specCueResetLayer(1);
    t.Put(812, r.channel, 0, r.value, planes);
    specCueRefresh();
    memUpdateMonitorSource(e, planes);
    return true;
}

// ---------------------------------------------------------------- strip selection flags

struct StripSet {
    uint32_t word, flagA, flagB, pair, columnBase;
    int32_t ruleWord, ruleA, ruleB;  // -1: no link propagation
};
bool StripOf(uint32_t element, StripSet* out, bool* input)
{
    static const StripSet kSets[] = {
        {6, 803, 869, 44, 0, -1, -1, -1},    {314, 820, 875, 44, 0, -1, -1, -1},  {7, 804, 870, 38, 0, 41, 42, 44},
        {8, 805, 871, 41, 24, 41, 42, 44},   {9, 806, 872, 110, 32, -1, -1, -1},  {315, 821, 876, 38, 0, 39, 40, 43},
        {316, 822, 877, 41, 24, 39, 40, 43}, {317, 823, 878, 110, 32, -1, -1, -1},
    };
    for (uint32_t i = 0; i < std::size(kSets); ++i) {
        const StripSet& s = kSets[i];
        if (element == s.word || element == s.flagA || element == s.flagB) {
            *out = s;
            *input = i < 2;
            return true;
        }
    }
    return false;
}
void InputGroupCopy(const Tq& t, const StripSet& s, uint32_t ch, uint32_t planes)
{
    if (ch > 87) return;
    const int32_t g = t.Raw(143, ch, 0);
    if (g == 0) return;
    for (uint32_t i = 0; i < 88; ++i) {
        if (i == ch || t.Raw(143, i, 0) != g) continue;
        t.Put(s.word, i, 0, t.Raw(s.word, ch, 0), planes);
        t.Put(s.word, i, 1, t.Raw(s.word, ch, 1), planes);
        t.Put(s.flagA, i, 0, t.Raw(s.flagA, ch, 0), planes);
        t.Put(s.flagB, i, 0, t.Raw(s.flagB, ch, 0), planes);
    }
}
void OutputCopy(const Tq& t, const StripSet& s, const R& r, uint32_t planes)
{
    t.Put(r.elementId, r.channel, r.parameter, r.value, planes);
    const int32_t w0 = t.Val(s.word, r.channel, 0), w1 = t.Val(s.word, r.channel, 1);
    const int32_t a = t.Val(s.flagA, r.channel, 0), b = t.Val(s.flagB, r.channel, 0);
    if (t.Raw(s.pair, r.channel, 0) != 0) {
        const uint32_t partner = r.channel ^ 1u;
        t.Put(s.word, partner, 0, w0, planes);
        t.Put(s.word, partner, 1, w1, planes);
        t.Put(s.flagA, partner, 0, a, planes);
        t.Put(s.flagB, partner, 0, b, planes);
    }
    if (s.ruleWord < 0) return;
    const uint32_t column = s.columnBase + r.channel;
    if (r.elementId == s.word && r.parameter == 0) {
        OutputLink(t, planes, {s.word, r.channel, 0, w0}, uint32_t(s.ruleWord), column);
        return;
    }
    OutputLink(t, planes, {s.word, r.channel, 1, w1}, uint32_t(s.ruleWord), column);
    OutputLink(t, planes, {s.flagA, r.channel, 0, a}, uint32_t(s.ruleA), column);
    OutputLink(t, planes, {s.flagB, r.channel, 0, b}, uint32_t(s.ruleB), column);
}
bool SelectionWord(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    StripSet s;
    bool input;
    if (!StripOf(r.elementId, &s, &input)) return true;
    if (r.parameter == 1) {
        const uint32_t old = uint32_t(t.Raw(r.elementId, r.channel, 1)), now = uint32_t(r.value);
        if ((now & 1) && !(old & 1)) {
            r.value = int32_t(now & 0x401);
            t.Put(s.flagA, r.channel, 0, 0, planes);
            t.Put(s.flagB, r.channel, 0, 0, planes);
        } else if (now & ~old & ~0x401u) {
            r.value = int32_t(now & ~1u);
        }
    }
    if (input) {
        t.Put(r.elementId, r.channel, r.parameter, r.value, planes);
        InputGroupCopy(t, s, r.channel, planes);
    } else {
        OutputCopy(t, s, r, planes);
    }
    return true;
}
bool SelectionFlag(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    StripSet s;
    bool input;
    if (!StripOf(r.elementId, &s, &input)) {
        memErrorHook(kRelatedSource);
        return true;
    }
    if (r.value != 0 && (t.Val(s.word, r.channel, 1) & 1)) t.Put(s.word, r.channel, 1, t.Val(s.word, r.channel, 1) & 0x400, planes);
    if (input) {
        t.Put(r.elementId, r.channel, r.parameter, r.value, planes);
        InputGroupCopy(t, s, r.channel, planes);
    } else {
        OutputCopy(t, s, r, planes);
    }
    return true;
}
bool DcaFlags(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.value == 0) return true;
    const bool scene = r.elementId == 13 || r.elementId == 14 || r.elementId == 807;
    const uint32_t a = scene ? 14 : 322, b = scene ? 13 : 321, c = scene ? 807 : 824;
    if (r.elementId == a) {
        t.Put(b, r.channel, 0, 0, planes);
        t.Put(c, r.channel, 0, 0, planes);
    } else if (r.elementId == b) {
        t.Put(a, r.channel, 0, 0, planes);
    } else if (t.Raw(a, r.channel, 0) != 0) {
        t.Put(a, r.channel, 0, 0, planes);
    }
    return true;
}
bool FlagOver(const Tq& t, const R& r, uint32_t word, uint32_t planes)
{
    if (r.value != 0 && (t.Raw(word, 0, 0) & 1)) t.Put(word, 0, 0, t.Raw(word, 0, 0) & 0x400, planes);
    return true;
}
bool Row171(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    FlagOver(t, r, 186, planes);
    t.Put(r.elementId, r.channel, r.parameter, r.value, planes);
    return false;
}
bool Row172(CElement* const* e, R& r, uint32_t planes) { return FlagOver(Tq(e), r, 187, planes); }
bool RackSpread(CElement* const* e, R& r, uint32_t planes, uint32_t mount)
{
    Tq t(e);
    // The selection elements hold one channel past their racks' halves.
    if ((r.channel >> 1) >= t.Channels(mount)) return true;
    const int32_t type = t.Raw(mount, r.channel >> 1, 0);
    uint32_t first, last;
    switch (type) {
    case 0: case 1: case 3: first = r.channel & ~1u, last = first + 1; break;
    case 5: first = 0, last = 15; break;
    case 6: first = 0, last = 7; break;
    default: return true;
    }
    for (uint32_t h = first; h <= last && h < t.Channels(r.elementId); ++h)
        if (h != r.channel) t.Put(r.elementId, h, r.parameter, r.value, planes);
    return true;
}
bool Row40(CElement* const* e, R& r, uint32_t planes) { return RackSpread(e, r, planes, 133); }
bool Row41(CElement* const* e, R& r, uint32_t planes) { return RackSpread(e, r, planes, 132); }

// ---------------------------------------------------------------- access modes

bool Row224(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 0) {
        specCueSetFlag(uint8_t(t.Raw(180, 46, 0)));
        return true;
    }
    if (CElement* solo = t.E(264)) solo->SetValueCore(0, 1, 0, planes, true, 0, true);
    const bool bit10 = (t.Raw(462, 0, 0) & 0x10) != 0;
    if ((r.value == 1 && !bit10) || r.value == 2 || r.value == 3) return true;
    if (r.value != 0 && r.value != 1) return true;
    t.Put(446, r.channel, 0, r.value, planes);
    struct CopyRow {
        uint16_t mode0, mode1, destination;
        bool setPath;
    };
    static const CopyRow kRows[27] = {
        {509, 511, 180, true},  {510, 512, 181, false}, {513, 514, 211, false}, {562, 563, 213, false},
        {515, 516, 214, false}, {560, 561, 212, false}, {534, 539, 359, true},  {535, 540, 360, true},
        {536, 541, 361, true},  {537, 542, 362, true},  {538, 543, 363, true},  {544, 548, 364, true},
        {545, 549, 365, true},  {546, 550, 366, true},  {547, 551, 367, true},  {552, 556, 368, true},
        {553, 557, 369, true},  {554, 558, 370, true},  {555, 559, 371, true},  {769, 773, 761, true},
        {770, 774, 762, true},  {771, 775, 763, true},  {772, 776, 764, true},  {771, 775, 763, true},
        {772, 776, 764, true},  {769, 773, 761, true},  {770, 774, 762, true},
    };
    for (const CopyRow& row : kRows) {
        const uint32_t source = r.value == 0 ? row.mode0 : row.mode1;
        if (source > kLastTqElement || row.destination > kLastTqElement) continue;
        for (uint32_t p = 0; p < t.Params(row.destination); ++p)
            for (uint32_t c = 0; c < t.Channels(row.destination); ++c) {
                const int32_t v = t.Raw(source, c, p);
                if (row.setPath) t.SetPlain(row.destination, c, p, v, planes);
                else t.Put(row.destination, c, p, v, planes);
            }
    }
    specCueSetFlag(uint8_t(t.Raw(180, 46, 0)));
    return true;
}
bool ModeMirrored(CElement* const* e, R& r, uint32_t planes, uint32_t copy0, uint32_t copy1)
{
    Tq t(e);
    const int32_t mode = Mode(t);
    if (mode == 0) t.Put(copy0, r.channel, r.parameter, r.value, planes);
    else if (mode == 1 && (t.Raw(462, 0, 0) & 0x10)) t.Put(copy1, r.channel, r.parameter, r.value, planes);
    return true;
}
bool Row115(CElement* const* e, R& r, uint32_t planes) { return ModeMirrored(e, r, planes, 510, 512); }
bool Row116(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.channel == 22) t.Put(236, 0, 5, r.value, planes);
    else if (r.channel == 26) specCueSetFlag(uint8_t(r.value));
    else if (r.channel == 21 && r.value == 1) t.Put(384, 0, 14, t.Raw(384, 0, 11), planes);
    return ModeMirrored(e, r, planes, 509, 511);
}
bool Row152(CElement* const* e, R& r, uint32_t planes) { return ModeMirrored(e, r, planes, 515, 516); }
bool Row210(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const uint32_t copy0 = r.elementId == 211 ? 513 : 562, copy1 = r.elementId == 211 ? 514 : 563;
    ModeMirrored(e, r, planes, copy0, copy1);
    if (r.parameter == 0 && !t.Bulk()) {
        t.Put(r.elementId, r.channel, 0, r.value, planes);
        const int32_t mode = Mode(t);
        const uint32_t copy = mode == 0 ? copy0 : (mode == 1 && (t.Raw(462, 0, 0) & 0x10)) ? copy1 : 0;
        for (uint32_t p : {1u, 2u}) {
            t.Put(r.elementId, r.channel, p, t.Min(r.elementId, r.channel, p), planes);
            if (copy) t.Put(copy, r.channel, p, t.Min(r.elementId, r.channel, p), planes);
        }
    }
    return true;
}
// Key groups (rows 162 and 123).
bool KeyGroup(CElement* const* e, R& r, uint32_t planes, bool second)
{
    Tq t(e);
    const int32_t mode = Mode(t);
    if (mode < 0 || mode > 3 || t.Tag() == 1) return true;
    // The group lookup: row 1 for mode 0, row 2 for mode 1, row 0 for modes 2 and 3.
    const uint32_t row = mode == 0 ? 1 : mode == 1 ? 2 : 0;
    const int32_t s = SettingOf(r.elementId, {0});
    if (s >= 0) WriteCopies(t, r, row, s, planes, second && mode == 1 && !(t.Raw(462, 0, 0) & 0x10));
    return true;
}
bool Row162(CElement* const* e, R& r, uint32_t planes) { return KeyGroup(e, r, planes, false); }
bool Row123(CElement* const* e, R& r, uint32_t planes) { return KeyGroup(e, r, planes, true); }

}  // namespace

std::vector<RowEntry> SetupRows()
{
    return {
        {1, Row1},          {76, Row76},        {77, Row77},        {44, Row44},        {45, Row45},
        {46, Row46},        {98, Row98},        {97, Row97},        {25, Row25},        {29, Row29},
        {38, Row38},        {53, Row53},        {30, Row30},        {31, Row31},        {6, ModelCopy<0>},
        {7, ModelCopy<1>},  {8, ModelCopy<2>},  {96, Row96},        {5, Row5},          {14, Row14},
        {75, Row75},        {23, Row23},        {24, Row24},        {21, Row21},        {33, Row33},
        {99, Row33},        {10, Row10},        {15, Row15},        {36, Row36},        {28, Row28},
        {35, Row35},        {20, Row20},        {160, Row160},
        {226, CueToSolo<265, 2, 0, 0, 88, 486>},    {228, CueToSolo<266, 0, 0, 1, 24, 487>},
        {227, CueToSolo<267, 0, 24, 2, 8, 488>},    {229, CueToSolo<268, 0, 32, 3, 3, 489>},
        {225, Row225},      {161, Row161},      {207, Row207},      {158, Row158},      {155, Row155},
        {181, Row181},      {118, SelectionWord}, {119, SelectionWord}, {195, SelectionWord}, {196, SelectionWord},
        {125, SelectionFlag}, {126, SelectionFlag}, {127, SelectionFlag}, {128, SelectionFlag}, {130, SelectionFlag},
        {131, SelectionFlag}, {132, SelectionFlag}, {133, SelectionFlag}, {184, SelectionFlag}, {185, SelectionFlag},
        {186, SelectionFlag}, {187, SelectionFlag}, {189, SelectionFlag}, {190, SelectionFlag}, {191, SelectionFlag},
        {192, SelectionFlag}, {129, DcaFlags},  {134, DcaFlags},    {135, DcaFlags},    {188, DcaFlags},
        {193, DcaFlags},    {194, DcaFlags},    {171, Row171},      {174, Row171},      {172, Row172},
        {175, Row172},      {40, Row40},        {197, Row40},       {41, Row41},        {198, Row41},
        {224, Row224},      {115, Row115},      {116, Row116},      {152, Row152},      {210, Row210},
        {162, Row162},      {123, Row123},
    };
}

}  // namespace vega::tq
