// Related handlers of the input channels: link propagation, stereo halves,
// DCA counts, delay and gain group moves, EQ reset, pan and its mirrors, the
// input fader, on switches, solo-safe and the link group itself.
#include "TqRelated.h"

namespace vega::tq {
namespace {

using R = ChangeRecord;
bool Stereo(uint32_t ch) { return ch >= 72 && ch <= 87; }

template <uint32_t Category>
bool Single(CElement* const* e, R& r, uint32_t planes)
{
    Propagate(Tq(e), planes, r, Category);
    return true;
}
bool Row67(CElement* const* e, R& r, uint32_t planes)
{
    uint32_t cat = kAllCategories;
    switch (r.elementId) {
    case 50: cat = 0x4000; break;
    case 51: cat = 0x10000; break;
    case 71: case 72: cat = 0x100000; break;
    default: break;
    }
    Propagate(Tq(e), planes, r, cat);
    return true;
}
bool StereoHalf(CElement* const* e, R& r, uint32_t planes)
{
    if (Stereo(r.channel)) Tq(e).Put(r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
    return true;
}
bool Row51(CElement* const* e, R& r, uint32_t planes)
{
    if (r.value != 0)
        LinkOf(Tq(e)).CopyFaderToLinkReference(planes, 0, {kAllCategories, kAllCategories}, int32_t(r.channel + 1),
                                               kIdentityChannelMap);
    return true;
}
bool Row52(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const uint32_t current = uint32_t(t.Raw(22, r.channel, r.parameter));
    uint32_t value = uint32_t(r.value);
    if (r.parameter == 1) {
        for (uint32_t bit = 0; bit < 32; ++bit) {
            const uint32_t bus = bit < 24 ? bit : bit - 24;
            const uint32_t pair = bit < 24 ? 38 : 41;
            if (((current ^ value) & (1u << bit)) && t.Raw(pair, bus, 0) == 1) {
                const uint32_t partnerBit = (bus & 1) ? bit - 1 : bit + 1;
                if (value & (1u << bit)) value |= 1u << partnerBit;
                else value &= ~(1u << partnerBit);
            }
        }
        r.value = int32_t(value);
    }
    const uint32_t newBits = value & ~current;
    if (newBits == 0) return true;
    LinkMasks masks{0, 0};
    if (r.parameter == 0) masks = {newBits, uint32_t(t.Raw(22, r.channel, 1))};
    else if (r.parameter == 1) {
        uint32_t bus = newBits;
        if (bus & 0xC0) bus |= value & 0xFFFFFF;
        else if (bus & 0xFFFFFF) bus |= value & 0xC0;
        if (bus & 0x300) bus |= value & 0xFF000000u;
        else if (bus & 0xFF000000u) bus |= value & 0x300;
        masks = {uint32_t(t.Raw(22, r.channel, 0)), bus};
    }
    if (masks.category & 0x10) LinkOf(t).CopyFaderToLinkReference(planes, 0, masks, 0, kIdentityChannelMap);
    t.Put(22, r.channel, r.parameter, r.value, planes);
    LinkOf(t).CopyGroupSettings(0, int32_t(r.channel + 1), masks);
    return true;
}
bool Row54(CElement* const* e, R& r, uint32_t planes)
{
    if (r.elementId != 58) return false;
    Propagate(Tq(e), planes, r, 0x2);
    return true;
}
bool Row55(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.elementId != 70) {
        memErrorHook(kRelatedSource);
        return true;
    }
    const uint32_t dca = r.parameter;
    const int32_t value = r.value;
    Propagate(t, planes, r, 0x400000, [&](uint32_t ch) { UpdateSoloDcaAssign(t, dca, ch, value != 0); });
    int32_t count = r.value != 0;
    for (uint32_t c = 0; c < t.Channels(70); ++c)
        if (c != r.channel && t.Raw(70, c, dca) == 1) ++count;
    t.Put(129, dca, 0, count, planes);
    t.Put(70, r.channel, dca, r.value, planes);
    UpdateSoloDcaAssign(t, dca, r.channel, r.value != 0);
    RefreshEffectiveOn(t, planes);
    if (CElement* w = t.Writer()) w->SetElementValue(886, dca, 0, 0, planes);
    return true;
}
// The group move of delay and digital gain: every member moves by the same step.
bool GroupMove(const Tq& t, R& r, uint32_t planes, uint32_t category)
{
    const int32_t g = t.Raw(143, r.channel, 0);
    CChannelLink& link = LinkOf(t);
    const LinkMasks masks = link.ReadGroupMasks(r.channel, nullptr);
    if (g >= 1 && g <= 59 && t.Raw(393, r.channel, 0) != 1 && (masks.category & category)) {
        // A 32-bit unsigned parameter (the delay time) is measured unsigned, so
        // that its top of range does not read as -1.
        CElement* e = t.E(r.elementId);
        const bool wide = e->GetValueType(r.parameter) == kTypeU32;
        auto value = [&](int32_t v) -> int64_t { return wide ? int64_t(uint32_t(v)) : int64_t(v); };
        int64_t delta = value(r.value) - value(t.Raw(r.elementId, r.channel, r.parameter));
        if (delta == 0) return true;
        const int64_t minimum = value(e->GetStaticMin(r.parameter));
        const int64_t hi = value(e->GetStaticMax(r.parameter));
        for (uint32_t i = 0; i < 88; ++i) {
            if (t.Raw(143, i, 0) != g) continue;
            const int64_t v = value(t.Raw(r.elementId, i, r.parameter));
            if (delta < 0) delta = std::max(delta, minimum - v);
            else delta = std::min(delta, hi - v);
        }
        if (delta == 0) return false;
        for (uint32_t i = 0; i < 88; ++i)
            if (t.Raw(143, i, 0) == g)
                t.Put(r.elementId, i, r.parameter, int32_t(value(t.Raw(r.elementId, i, r.parameter)) + delta), planes);
        r.value = t.Raw(r.elementId, r.channel, r.parameter);
        return true;
    }
    if (Stereo(r.channel)) t.Put(r.elementId, r.channel ^ 1u, r.parameter, r.value, kAllPlanes);
    return true;
}
bool Row56(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    switch (r.parameter) {
    case 1: t.Put(56, r.channel ^ 1u, 1, r.value, planes); [[fallthrough]];
    case 0: Propagate(t, planes, r, 0x80000); return true;
    case 2: return GroupMove(t, r, planes, 0x80000);
    default: return false;
    }
}
bool Row57(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter == 0) {
        Propagate(t, planes, r, 0x1000);
        return true;
    }
    if (r.parameter == 1) return GroupMove(t, r, planes, 0x1000);
    return false;
}
void ResetDynamicsType(const Tq& t, uint32_t element, uint32_t ch, int32_t type, uint32_t planes)
{
    t.Put(element, ch, 1, type, planes);
    const DynamicsDefaults defaults(t, element, ch);
    for (uint32_t p = 9; p <= 16; ++p) t.Put(element, ch, p, defaults(p), planes);
}
bool Row58(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const uint32_t element = r.elementId;
    if (r.parameter == 1) {
        const int32_t type = r.value;
        Propagate(t, planes, r, element == 61 ? 0x4 : 0x8,
                  [&](uint32_t ch) { ResetDynamicsType(t, element, ch, type, planes); });
        ResetDynamicsType(t, element, r.channel, type, planes);
        if (element == 61 && (type < 0 || type > 3)) {
            const int32_t g = t.Raw(143, r.channel, 0);
            for (uint32_t i = 0; i < t.Channels(270); ++i)
                if (i == r.channel || (g != 0 && i < 88 && t.Raw(143, i, 0) == g)) t.Set(270, i, 0, 0, planes | 0x22);
        }
        return true;
    }
    Propagate(t, planes, r, element == 61 ? 0x4 : 0x8);
    if (r.parameter == 4 && Stereo(r.channel)) t.Put(element, r.channel ^ 1u, 4, r.value, planes);
    return true;
}
bool Row59(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 0) {
        Propagate(t, planes, r, 0x2);
        return true;
    }
    for (uint32_t p : {10u, 14u, 18u, 22u, 5u, 6u}) t.Set(67, r.channel, p, 0, planes);
    t.Set(66, r.channel, 0, 0, planes);
    return Trigger(t, r);
}
bool Row64(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    Propagate(t, planes, r, 0x100000);
    if (r.parameter == 0) {
        if (r.value != 0) t.Put(494, 0, 0, 1, planes);
        else {
            bool other = false;
            for (uint32_t c = 0; c < t.Channels(48); ++c) other = other || (c != r.channel && t.Raw(48, c, 0) != 0);
            if (!other) t.Put(494, 0, 0, 0, planes);
        }
    }
    return true;
}
bool OnRow(CElement* const* e, R& r, uint32_t planes, uint32_t category)
{
    Tq t(e);
    Propagate(t, planes, r, category, [&](uint32_t ch) { WriteEffectiveOn(t, 53, 486, ch, planes); });
    t.Put(r.elementId, r.channel, r.parameter, r.value, planes);
    WriteEffectiveOn(t, 53, 486, r.channel, planes);
    return true;
}
bool Row65(CElement* const* e, R& r, uint32_t planes) { return OnRow(e, r, planes, 0x800000); }
bool Row66(CElement* const* e, R& r, uint32_t planes) { return OnRow(e, r, planes, r.elementId == 782 ? 0x800000 : 0x20); }

bool PanLinked(const Tq& t, uint32_t pairElement, uint32_t linkElement, uint32_t k)
{
    return t.Raw(pairElement, 2 * k, 0) == 1 && t.Raw(linkElement, 2 * k, 0) == 1;
}
bool Row68(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    Propagate(t, planes, r, kAllCategories);
    const uint32_t ch = r.channel;
    if (r.parameter == 1) {
        const bool joined = Stereo(ch) && t.Raw(54, ch, 0) == 3;
        if (joined) t.Put(54, ch ^ 1u, 1, r.value, planes);
        for (uint32_t k = 0; k < 12; ++k)
            if (PanLinked(t, 38, 40, k)) {
                t.Put(74, ch, k, r.value, planes);
                if (joined) t.Put(74, ch ^ 1u, k, r.value, planes);
            }
        for (uint32_t k = 0; k < 4; ++k)
            if (PanLinked(t, 41, 43, k)) {
                t.Put(76, ch, k, r.value, planes);
                if (joined) t.Put(76, ch ^ 1u, k, r.value, planes);
            }
    }
    t.Put(485, ch, r.parameter, r.value, planes);
    if (r.parameter == 0 && Stereo(ch)) {
        const uint32_t even = ch & ~1u;
        int32_t left, right;
        if (r.value == 3) left = right = 0;
        else if (r.value == 0) left = t.Min(54, even, 1), right = t.Max(54, even, 1);
        else return true;
        t.Put(54, even, 1, left, planes);
        t.Put(54, even + 1, 1, right, planes);
        for (uint32_t k = 0; k < 12; ++k)
            if (t.Raw(38, 2 * k, 0) == 1) t.Put(74, even, k, left, planes), t.Put(74, even + 1, k, right, planes);
        for (uint32_t k = 0; k < 4; ++k)
            if (t.Raw(41, 2 * k, 0) == 1) t.Put(76, even, k, left, planes), t.Put(76, even + 1, k, right, planes);
        for (uint32_t k = 0; k < 12; ++k)
            if (PanLinked(t, 38, 40, k)) t.Put(74, even, k, left, planes), t.Put(74, even + 1, k, right, planes);
        for (uint32_t k = 0; k < 4; ++k)
            if (PanLinked(t, 41, 43, k)) t.Put(76, even, k, left, planes), t.Put(76, even + 1, k, right, planes);
    }
    return true;
}
// Rows 71 (76, matrix pairs) and 73 (74, mix pairs): bus pans of an input.
bool BusPan(CElement* const* e, R& r, uint32_t planes, bool matrix)
{
    Tq t(e);
    const uint32_t ch = r.channel;
    const bool joined = Stereo(ch) && t.Raw(54, ch, 0) == 3;
    if (joined) t.Put(r.elementId, ch ^ 1u, r.parameter, r.value, planes);
    const uint32_t ownPair = matrix ? 41 : 38, ownLink = matrix ? 43 : 40;
    if (!PanLinked(t, ownPair, ownLink, r.parameter)) return true;
    auto both = [&](uint32_t element, uint32_t p) {
        t.Put(element, ch, p, r.value, planes);
        if (joined) t.Put(element, ch ^ 1u, p, r.value, planes);
    };
    both(54, 1);
    for (uint32_t k = 0; k < (matrix ? 4u : 12u); ++k)
        if (k != r.parameter && PanLinked(t, ownPair, ownLink, k)) both(r.elementId, k);
    for (uint32_t k = 0; k < (matrix ? 12u : 4u); ++k)
        if (PanLinked(t, matrix ? 38 : 41, matrix ? 40 : 43, k)) both(matrix ? 74 : 76, k);
    return true;
}
bool Row71(CElement* const* e, R& r, uint32_t planes) { return BusPan(e, r, planes, true); }
bool Row73(CElement* const* e, R& r, uint32_t planes) { return BusPan(e, r, planes, false); }

// 3.151 rows on inputs.
bool Row60(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    int32_t before[96] = {}, after[96] = {};
    t.RawColumn(55, r.parameter, std::min(96u, t.Channels(55)), before);
    Propagate(t, planes, r, 16, {}, 139);
    t.Put(480, r.channel, r.parameter, r.value, planes);
    if (r.channel < 96) {
        t.RawColumn(55, r.parameter, std::min(96u, t.Channels(55)), after);
        after[r.channel] = r.value;
        for (uint32_t i = 0; i < 88; ++i)
            if (before[i] != after[i])
                RefreshCueInRange(t, 265, 2, i, std::min(before[i], after[i]), std::max(before[i], after[i]));
    }
    return true;
}
bool Row200(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.elementId == 260) {
        memErrorHook(kRelatedSource);
        return true;
    }
    TqSolo* solo = StateOf(e) ? StateOf(e)->solo.get() : nullptr;
    const int32_t value = r.value;
    Propagate(t, planes, r, kAllCategories, [&](uint32_t ch) {
        if (solo) solo->SetChannelSoloSafe(SoloChannelId(ch), value != 0);
        WriteEffectiveOn(t, 53, 486, ch, planes);
        t.Mark(486, ch, 0, 1);
    });
    t.Put(r.elementId, r.channel, r.parameter, r.value, planes);
    if (solo) solo->SetChannelSoloSafe(SoloChannelId(r.channel), r.value != 0);
    WriteEffectiveOn(t, 53, 486, r.channel, planes);
    t.Mark(486, r.channel, 0, 1);
    return true;
}
bool Row47(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.elementId == 143 && t.Raw(384, 0, 45) == 0 && r.value > 0) {
        for (uint32_t i = 0; i < 88; ++i)
            if (i != r.channel && t.Raw(143, i, 0) == r.value) {
                t.Put(314, r.channel, 1, t.Raw(314, i, 1), planes);
                t.Put(314, r.channel, 0, t.Raw(314, i, 0), planes);
                break;
            }
    }
    return LinkOf(t).OnGroupAssigned(planes, r, 0) == 0;
}
// Fader mirrors (rows 9, 11, 16, 17, 22): the fader-start cue test.
template <uint32_t Solo, uint32_t Kind, uint32_t Base>
bool FaderMirror(CElement* const* e, R& r, uint32_t)
{
    Tq t(e);
    const int32_t old = t.Raw(r.elementId, r.channel, r.parameter);
    RefreshCueInRange(t, Solo, Kind, r.channel + Base, std::min(old, r.value), std::max(old, r.value));
    return true;
}

}  // namespace

std::vector<RowEntry> InputRows()
{
    return {
        {4, Single<0x800>},  {42, Single<kAllCategories>}, {63, Single<0x40000>}, {67, Row67},  {70, Single<0x100000>},
        {19, StereoHalf},    {69, StereoHalf},              {51, Row51},           {52, Row52},  {54, Row54},
        {55, Row55},         {56, Row56},                   {57, Row57},           {58, Row58},  {59, Row59},
        {64, Row64},         {65, Row65},                   {66, Row66},           {68, Row68},  {71, Row71},
        {73, Row73},         {60, Row60},                   {200, Row200},         {47, Row47},  {9, FaderMirror<269, 1, 0>},
        {11, FaderMirror<265, 2, 0>}, {16, FaderMirror<267, 0, 24>}, {17, FaderMirror<266, 0, 0>},
        {22, FaderMirror<268, 0, 32>},
    };
}

}  // namespace vega::tq
