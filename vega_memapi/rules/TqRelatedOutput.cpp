// Related handlers of the output channels (mixes, matrices, stereo outputs):
// pairs, bus types, bus link propagation, DCA counts, faders and their cue
// test, on switches and mute groups; and of the racks, GEQs, effects and
// head-amp units.
#include "TqRelated.h"

namespace vega::tq {
namespace {

using R = ChangeRecord;

bool Row26(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    // The third stereo output has no partner: it is stored as requested with nothing mirrored.
    if ((r.channel ^ 1u) >= t.Channels(r.elementId)) return true;
    MirrorPairPartner(t, r, planes);
    return true;
}
bool Row27(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const uint32_t send = r.elementId == 39 ? 73 : 75;
    const uint32_t partner = r.channel ^ 1u;
    const int32_t current = t.Raw(r.elementId, r.channel, 0);
    t.Put(r.elementId, partner, r.parameter, r.value, planes);
    auto rewrite = [&](int32_t i0, int32_t i1, int32_t i2) {
        for (uint32_t in = 0; in < 88 && in < t.Channels(send); ++in)
            for (uint32_t bus : {r.channel, partner}) {
                t.Put(send, in, 3 + 3 * bus, i0, planes);
                t.Put(send, in, 4 + 3 * bus, i1, planes);
                t.Put(send, in, 5 + 3 * bus, i2, planes);
            }
    };
    if (r.value == 2) rewrite(0, 0, 823);
    else if (current == 2) rewrite(1, 0, 0);
    return true;
}
bool Row43(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const uint32_t ch = r.channel;
    const bool paired = ch < 24 ? t.Raw(38, ch, 0) != 0 : ch < 32 ? t.Raw(41, ch - 24, 0) != 0 : t.Raw(110, ch - 32, 0) != 0;
    if (paired && (ch ^ 1u) < t.Channels(191)) t.Put(191, ch ^ 1u, r.parameter, r.value, planes);
    return true;
}
bool Row94(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (t.Raw(38, r.channel, 0) != 0 && t.Raw(41, 2 * r.parameter, 0) != 0)
        t.Put(92, r.channel ^ 1u, r.parameter, r.value, planes);
    return true;
}
int32_t CountOutputDca(const Tq& t, uint32_t dca, uint32_t ownElement, uint32_t ownChannel, int32_t value)
{
    int32_t count = value != 0;
    for (uint32_t id : {96u, 109u, 125u})
        for (uint32_t c = 0; c < t.Channels(id); ++c)
            if (!(id == ownElement && c == ownChannel) && t.Raw(id, c, dca) == 1) ++count;
    return count;
}
// Mix, matrix and stereo DCA assignments (rows 85, 78, 212).
bool OutputDca(CElement* const* e, R& r, uint32_t planes, uint32_t pair, uint32_t column, uint32_t soloBase, bool link)
{
    Tq t(e);
    const uint32_t dca = r.parameter;
    const bool paired = t.Raw(pair, r.channel, 0) != 0;
    if (paired) t.Put(r.elementId, r.channel ^ 1u, dca, r.value, planes);
    OutputDCAChangedAdditionalProc additional;
    if (link) OutputLink(t, planes, r, 7, column, &additional);
    t.Put(129, dca, 1, CountOutputDca(t, dca, r.elementId, r.channel, r.value), planes);
    t.Put(r.elementId, r.channel, dca, r.value, planes);
    UpdateSoloDcaAssign(t, dca, soloBase + r.channel, r.value != 0);
    if (paired && soloBase != 120) UpdateSoloDcaAssign(t, dca, (soloBase + r.channel) ^ 1u, r.value != 0);
    RefreshEffectiveOn(t, planes);
    if (dca <= 15) {
        if (CElement* w = t.Writer()) w->SetElementValue(886, dca, 0, 0, planes);
    } else {
        memErrorHook(kRelatedSource);
    }
    return true;
}
bool Row85(CElement* const* e, R& r, uint32_t planes) { return OutputDca(e, r, planes, 38, r.channel, 88, true); }
bool Row78(CElement* const* e, R& r, uint32_t planes) { return OutputDca(e, r, planes, 41, r.channel + 24, 112, true); }
bool Row212(CElement* const* e, R& r, uint32_t planes) { return OutputDca(e, r, planes, 110, 0, 120, false); }

bool Dynamics(CElement* const* e, R& r, uint32_t planes, uint32_t pair, uint32_t column)
{
    Tq t(e);
    const bool paired = t.Raw(pair, r.channel, 0) != 0;
    if (r.parameter == 1) {
        t.Put(r.elementId, r.channel, 1, r.value, planes);
        if (paired) t.Put(r.elementId, r.channel ^ 1u, 1, r.value, planes);
        OutputLink(t, planes, r, 4, column);
        const DynamicsDefaults own(t, r.elementId, r.channel), partner(t, r.elementId, r.channel ^ 1u);
        for (uint32_t p = 9; p <= 16; ++p)
            for (uint32_t ch : {r.channel, r.channel ^ 1u}) {
                if (ch != r.channel && !paired) continue;
                const int32_t d = (ch == r.channel ? own : partner)(p);
                t.Put(r.elementId, ch, p, d, planes);
                OutputLink(t, planes, {r.elementId, ch, p, d}, 4, column);
            }
        return true;
    }
    if (r.parameter == 3 || r.parameter == 4) return true;
    FollowPairPartner(t, r, planes, pair, 0);
    OutputLink(t, planes, r, 4, column);
    return true;
}
bool Row79(CElement* const* e, R& r, uint32_t planes) { return Dynamics(e, r, planes, 41, r.channel + 24); }
bool Row86(CElement* const* e, R& r, uint32_t planes) { return Dynamics(e, r, planes, 38, r.channel); }

bool Eq(CElement* const* e, R& r, uint32_t planes, uint32_t pair, uint32_t column)
{
    Tq t(e);
    if (r.parameter != 0) {
        FollowPairPartner(t, r, planes, pair, 0);
        OutputLink(t, planes, r, 2, column);
        return true;
    }
    const bool was = t.Bulk();
    t.SetBulk(false);
    const bool paired = t.Raw(pair, r.channel, 0) != 0;
    for (uint32_t p : {5u, 6u, 10u, 14u, 18u, 22u}) {
        t.Put(r.elementId, r.channel, p, 0, planes);
        if (paired) t.Put(r.elementId, r.channel ^ 1u, p, 0, planes);
    }
    t.SetBulk(was);
    BusLinkPropagator(t.mem, planes).PropagateRule(2, column);
    return Trigger(t, r);
}
bool Row80(CElement* const* e, R& r, uint32_t planes) { return Eq(e, r, planes, 41, r.channel + 24); }
bool Row87(CElement* const* e, R& r, uint32_t planes) { return Eq(e, r, planes, 38, r.channel); }

bool Fader(CElement* const* e, R& r, uint32_t planes, uint32_t pair, uint32_t solo, uint32_t mirror, uint32_t flags,
           uint32_t reference, uint32_t column)
{
    Tq t(e);
    int32_t before[35], after[35];
    ReadOutputFaders(t, before);
    FaderFollow(t, r, planes, pair, solo, mirror);
    FaderToReferenceOffset(t, r, planes, pair, flags, reference);
    t.Put(mirror, r.channel, 0, r.value, planes);
    if (column < 32) BusLinkPropagator(t.mem, planes).PropagateFader(r, 6, column);
    ReadOutputFaders(t, after);
    after[column < 32 ? column : 32 + r.channel] = r.value;
    RefreshCueForOutputFaders(t, before, after);
    return true;
}
bool Row81(CElement* const* e, R& r, uint32_t planes) { return Fader(e, r, planes, 41, 267, 482, 333, 500, r.channel + 24); }
bool Row88(CElement* const* e, R& r, uint32_t planes) { return Fader(e, r, planes, 38, 266, 481, 332, 499, r.channel); }
bool Row215(CElement* const* e, R& r, uint32_t planes) { return Fader(e, r, planes, 110, 268, 483, 334, 501, 99); }
bool Row32(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const int32_t old = t.Raw(128, r.channel, 0);
    t.Put(484, r.channel, 0, r.value, planes);
    if (t.Raw(264, 0, 13) != 0 && r.value != 0 && t.Raw(269, r.channel, 0) != 0) {
        t.CallRelated(269, r.channel, 0, 0, planes);
        t.Put(269, r.channel, 0, 0, planes);
    }
    FaderToReferenceOffset(t, r, planes, 0, 335, 502);
    RefreshCueInRange(t, 269, 1, r.channel, std::min(old, r.value), std::max(old, r.value));
    return true;
}
bool Row84(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    FollowPairPartner(t, r, planes, 41, 0);
    if (r.elementId == 98) OutputLink(t, planes, r, 5, r.channel + 24);
    return true;
}
bool Row90(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    FollowPairPartner(t, r, planes, 38, 0);
    OutputLink(t, planes, r, 12, r.channel);
    if (r.parameter == 0) {
        if (r.value != 0) t.Put(494, 1, 0, 1, planes);
        else {
            bool other = false;
            for (uint32_t c = 0; c < t.Channels(79); ++c) other = other || (c != r.channel && t.Raw(79, c, 0) != 0);
            if (!other) t.Put(494, 1, 0, 0, planes);
        }
    }
    return true;
}
bool Row93(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    FollowPairPartner(t, r, planes, 38, 0);
    switch (r.elementId) {
    case 78: OutputLink(t, planes, r, 13, r.channel); break;
    case 81: OutputLink(t, planes, r, 5, r.channel); break;
    case 93: if (r.parameter != 2) OutputLink(t, planes, r, 10, r.channel); break;
    case 94: OutputLink(t, planes, r, 11, r.channel); break;
    default: break;
    }
    return true;
}
bool Row91(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 2 || r.value != 1) return true;
    const uint32_t b = uint32_t(t.Raw(402, r.channel, 1)), c = uint32_t(t.Raw(402, r.channel, 0));
    const bool paired = t.Raw(38, b, 0) != 0;
    t.Put(77, b, 0, 1, planes);
    if (paired) t.Put(77, b ^ 1u, 0, 1, planes);
    const bool was = t.Bulk();
    t.SetBulk(true);
    const bool busType2 = t.Raw(39, b, 0) == 2;
    for (uint32_t i = 0; i < 96 && i < t.Channels(73); ++i) {
        const bool chosen = i == c || (t.Raw(44, c, 0) != 0 && i == (c ^ 1u));
        const int32_t item2 = chosen ? (busType2 ? 823 : 0) : 823;
        const int32_t item0 = chosen ? (busType2 ? 0 : 1) : 1;
        for (uint32_t bus : {b, b ^ 1u}) {
            if (bus != b && !paired) continue;
            t.Put(73, i, 5 + 3 * bus, item2, planes);
            t.Put(73, i, 3 + 3 * bus, item0, planes);
        }
    }
    if (paired)
        for (uint32_t i = 0; i < 96 && i < t.Channels(73); ++i)
            if (t.Raw(73, i, 2) == 0 && !(t.Raw(54, i, 0) == 3 && t.Raw(73, i ^ 1u, 2) == 1)) t.Put(74, i, b / 2, 0, planes);
    t.SetBulk(was);
    r.value = 0;
    return Trigger(t, r);
}
// On switches and mute groups of the outputs (rows 92, 83, 89, 82, 216, 217).
bool OutputOn(CElement* const* e, R& r, uint32_t planes, uint32_t pair, uint32_t onElement, uint32_t status, int32_t rule,
              uint32_t column)
{
    Tq t(e);
    if (t.Raw(pair, r.channel, 0) != 0) {
        t.Put(r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
        WriteEffectiveOn(t, onElement, status, r.channel ^ 1u, planes);
    }
    t.Put(r.elementId, r.channel, r.parameter, r.value, planes);
    WriteEffectiveOn(t, onElement, status, r.channel, planes);
    if (rule >= 0) {
        ChannelOnAdditionalRelatedProc additional;
        OutputLink(t, planes, r, uint32_t(rule), column, &additional);
    }
    return true;
}
bool Row92(CElement* const* e, R& r, uint32_t planes)
{
    return OutputOn(e, r, planes, 38, 82, 487, r.elementId == 82 ? 9 : r.elementId == 783 ? 14 : -1, r.channel);
}
bool Row83(CElement* const* e, R& r, uint32_t planes)
{
    return OutputOn(e, r, planes, 41, 99, 488, r.elementId == 99 ? 9 : r.elementId == 784 ? 14 : -1, r.channel + 24);
}
bool Row89(CElement* const* e, R& r, uint32_t planes) { return OutputOn(e, r, planes, 38, 82, 487, 8, r.channel); }
bool Row82(CElement* const* e, R& r, uint32_t planes) { return OutputOn(e, r, planes, 41, 99, 488, 8, r.channel + 24); }
bool Row216(CElement* const* e, R& r, uint32_t planes) { return OutputOn(e, r, planes, 110, 113, 489, -1, 0); }
// Solo-safe of mixes, matrices and stereo (rows 202, 201, 203).
bool OutputSoloSafe(CElement* const* e, R& r, uint32_t planes, uint32_t pair, uint32_t base, uint32_t onElement,
                    uint32_t status)
{
    Tq t(e);
    if (r.elementId == 261 || r.elementId == 262 || r.elementId == 263) return true;
    TqSolo* solo = StateOf(e) ? StateOf(e)->solo.get() : nullptr;
    auto apply = [&](uint32_t ch) {
        if (CElement* w = t.Writer()) w->SetElementValue(r.elementId, ch, r.parameter, r.value, planes);
        if (solo) solo->SetChannelSoloSafe(SoloChannelId(base + ch), r.value != 0);
        WriteEffectiveOn(t, onElement, status, ch, planes);
        t.Mark(status, ch, 0, 1);
    };
    if (t.Val(pair, r.channel, 0) != 0) apply(r.channel ^ 1u);
    apply(r.channel);
    t.Mark(status, r.channel, 0, 1);
    return true;
}
bool Row202(CElement* const* e, R& r, uint32_t planes) { return OutputSoloSafe(e, r, planes, 38, 88, 82, 487); }
bool Row201(CElement* const* e, R& r, uint32_t planes) { return OutputSoloSafe(e, r, planes, 41, 112, 99, 488); }
bool Row203(CElement* const* e, R& r, uint32_t planes) { return OutputSoloSafe(e, r, planes, 110, 120, 113, 489); }

// ---------------------------------------------------------------- racks, GEQs, effects, head amps

struct Geq {
    uint32_t rack, link;
};
bool GeqOf(uint32_t element, Geq* out)
{
    if (element == 134) *out = {132, 385};
    else if (element == 135) *out = {133, 386};
    else return false;
    return true;
}
void GroupCopy(const Tq& t, const R& r, uint32_t p, int32_t v, uint32_t planes)
{
    const int32_t g = t.Raw(r.elementId, r.channel, 1);
    if (g == 0) return;
    for (uint32_t s = 0; s < t.Channels(r.elementId); ++s)
        if (s != r.channel && t.Raw(r.elementId, s, 1) == g) t.Put(r.elementId, s, p, v, planes);
}
void Flatten(const Tq& t, const R& r, uint32_t side, uint32_t planes)
{
    const uint32_t first = side == 0 ? 9 : 40;
    for (uint32_t p = first; p < first + 31; ++p) {
        t.Put(r.elementId, r.channel, p, 0, planes);
        GroupCopy(t, r, p, 0, planes);
    }
    const uint32_t counter = side == 0 ? 7 : 8;
    t.Put(r.elementId, r.channel, counter, t.E(r.elementId)->GetStaticMax(counter), planes);
}
bool Row39(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    Geq g;
    if (!GeqOf(r.elementId, &g)) return false;
    const int32_t rackType = t.Raw(g.rack, r.channel, 0);
    const bool linked = t.Raw(r.elementId, r.channel, 2) != 0;
    const uint32_t p = r.parameter;
    if (p >= 9 && p <= 70) {
        GroupCopy(t, r, p, r.value, planes);
        if (rackType != 2) return true;
        const uint32_t other = p < 40 ? p + 31 : p - 31;
        if (linked) t.Put(r.elementId, r.channel, other, r.value, planes);
        const int32_t old = t.Raw(r.elementId, r.channel, p);
        const uint32_t counter = p < 40 ? 7 : 8;
        if ((old == 0) != (r.value == 0)) {
            const int32_t c = t.Raw(r.elementId, r.channel, counter) + (r.value == 0 ? 1 : -1);
            t.Put(r.elementId, r.channel, counter, c, planes);
            if (linked) t.Put(r.elementId, r.channel, counter == 7 ? 8 : 7, c, planes);
        }
        return true;
    }
    switch (p) {
    case 0: {
        const LibraryRecallState s = t.RecallState(8);
        CCollectionBase* c16 = t.Collection(16);
        const bool writing = c16 && c16->IsLoadingInitialData();
        if (rackType == 2 && ((s.active && s.argument == 0) || writing)) {
            r.value = 1;
            return true;
        }
        if (rackType == 1 || rackType == 2) {
            t.CallRelated(g.rack, r.channel, 0, r.value + 1, planes);
            t.Put(g.rack, r.channel, 0, r.value + 1, planes);
        }
        return true;
    }
    case 1:
        if (r.value != 0) {
            const uint32_t s = uint32_t(r.value - 1);
            t.Put(r.elementId, s, 1, r.value, planes);
            for (uint32_t q = 0; q < t.Params(r.elementId); ++q) t.Put(r.elementId, s ^ 1u, q, t.Raw(r.elementId, s, q), planes);
            t.Put(r.elementId, s ^ 1u, 1, r.value, planes);
            for (uint32_t q = 0; q < t.Params(g.link); ++q)
                t.Put(g.link, 2 * (s ^ 1u), q, t.Raw(g.link, 2 * s, q), planes | 2);
        } else {
            const int32_t grp = t.Raw(r.elementId, r.channel, 1);
            for (uint32_t s = 0; s < t.Channels(r.elementId); ++s)
                if (s != r.channel && grp != 0 && t.Raw(r.elementId, s, 1) == grp) t.Put(r.elementId, s, 1, 0, planes);
        }
        return true;
    case 2:
        if (r.value == 1 || r.value == 2) {
            const bool aToB = r.value == 1;
            for (uint32_t q = 0; q < 31; ++q)
                t.Put(r.elementId, r.channel, aToB ? 40 + q : 9 + q, t.Raw(r.elementId, r.channel, aToB ? 9 + q : 40 + q), planes);
            t.Put(r.elementId, r.channel, aToB ? 8 : 7, t.Raw(r.elementId, r.channel, aToB ? 7 : 8), planes);
            t.Put(r.elementId, r.channel, aToB ? 4 : 3, t.Raw(r.elementId, r.channel, aToB ? 3 : 4), planes);
            const uint32_t from = aToB ? 2 * r.channel : 2 * r.channel + 1, to = aToB ? 2 * r.channel + 1 : 2 * r.channel;
            for (uint32_t q = 0; q < t.Params(g.link); ++q) t.Put(g.link, to, q, t.Raw(g.link, from, q), planes | 2);
        }
        return true;
    case 3:
        GroupCopy(t, r, 3, r.value, planes);
        if (rackType == 2 && linked) t.Put(r.elementId, r.channel, 4, r.value, planes);
        return true;
    case 4:
        if (rackType == 2 && linked) t.Put(r.elementId, r.channel, 3, r.value, planes);
        return true;
    case 5: case 6: {
        const bool was = t.Bulk();
        t.SetBulk(false);
        Flatten(t, r, p - 5, planes);
        if (rackType == 2 && linked) Flatten(t, r, p == 5 ? 1 : 0, planes);
        t.SetBulk(was);
        return Trigger(t, r);
    }
    case 7: case 8: return false;
    default: return true;
    }
}
bool Row13(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const uint32_t rack = r.elementId == 385 ? 132 : 133, geq = r.elementId == 385 ? 134 : 135;
    const uint32_t s = r.channel / 2;
    const int32_t type = t.Raw(rack, s, 0);
    if (type == 1 && t.Raw(geq, s, 1) != 0) t.Put(r.elementId, 2 * (s ^ 1u), r.parameter, r.value, planes);
    else if (type == 2 && t.Raw(geq, s, 2) != 0) t.Put(r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
    return true;
}
bool Row37(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter <= 3) MarkOthers(t, r, 0, 3, planes);
    else if (r.parameter == 10) ResetEffectForType(t, r.channel, r.value, planes);
    return true;
}
bool Row3(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter == 0) {
        for (uint32_t c = 0; c < t.Channels(r.elementId); ++c)
            if (c != r.channel && t.Raw(r.elementId, c, 0) == r.value) t.Put(r.elementId, c, 0, 0, planes);
    } else if (r.parameter == 2) {
        t.Put(r.elementId, r.channel ^ 1u, 2, r.value, planes);
    }
    return true;
}
bool Row34(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const int32_t code = t.Raw(160, r.channel, 0);
    if (code < 407 || code > 438) return true;
    const uint32_t in = uint32_t(code - 407);
    if (r.parameter <= 3) t.Set(46, in, r.parameter, r.value, planes);
    else if (r.parameter >= 5 && r.parameter <= 7) t.Set(759, in, r.parameter - 5, r.value, planes);
    return true;
}
bool Row2(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (t.RecallState(10).active) return true;
    const uint32_t u = r.channel, p = r.parameter;
    if (p == 0) {
        if (r.value == 2) RoundHB632Gains(t, u, planes);
    } else if (p >= 5 && p <= 12) {
        if (t.Raw(175, u, (p - 5) / 2 + 1) != 0) {
            const int32_t current = t.Raw(175, u, p);
            int32_t step = r.value - current;
            if (step != 0) {
                const uint32_t partner = (p & 1) ? p + 1 : p - 1;
                const int32_t pv = t.Raw(175, u, partner);
                const int32_t lo = t.Min(175, u, partner), hi = t.Max(175, u, partner);
                step = std::clamp(step, lo - pv, hi - pv);
                r.value = current + step;
                t.Put(175, u, partner, pv + step, planes);
                PropagateHB632ToInputs(t, u, partner - 5, pv + step, true, planes);
            }
        }
        PropagateHB632ToInputs(t, u, p - 5, r.value, true, planes);
    } else if (p >= 29 && p <= 36) {
        PropagateHB632ToInputs(t, u, p - 29, r.value, false, planes);
    }
    return true;
}

}  // namespace

std::vector<RowEntry> OutputRows()
{
    return {
        {26, Row26},   {27, Row27},   {43, Row43},   {94, Row94},   {85, Row85},   {78, Row78},   {212, Row212},
        {79, Row79},   {86, Row86},   {80, Row80},   {87, Row87},   {81, Row81},   {88, Row88},   {215, Row215},
        {32, Row32},   {84, Row84},   {90, Row90},   {93, Row93},   {91, Row91},   {92, Row92},   {83, Row83},
        {89, Row89},   {82, Row82},   {216, Row216}, {217, Row216}, {202, Row202}, {201, Row201}, {203, Row203},
        {39, Row39},   {13, Row13},   {37, Row37},   {3, Row3},     {34, Row34},   {2, Row2},
    };
}

}  // namespace vega::tq
