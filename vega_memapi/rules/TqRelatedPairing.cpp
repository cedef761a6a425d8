// Related handlers of channel pairing (pair flags, pair copies, pan links,
// attenuators, pair-following elements, stereo EQ and dynamics, send pairs)
// and of the racks' mounts, rack sources and insert patches.
#include "TqRelated.h"

namespace vega::tq {
namespace {

using R = ChangeRecord;

const uint32_t kMixList[25] = {77, 78, 79, 80, 81, 82, 84, 85, 88, 89, 90, 93, 94,
                               95, 96, kMuteSafeMix, 266, 7, 315, 449, 804, 821, 863, 870, 876};
const uint32_t kMatrixList[20] = {97, 98, 99, 101, 102, 105, 106, 107, 108, 109,
                                  kMuteSafeMatrix, 267, 8, 316, 450, 805, 822, 864, 871, 877};

template <size_t N>
void PairCopy(const Tq& t, uint32_t ch, const uint32_t (&list)[N], uint32_t balance, uint32_t bitBase, uint32_t planes)
{
    const uint32_t partner = ch ^ 1u;
    for (uint32_t id : list)
        for (uint32_t p = 0; p < t.Params(id); ++p) {
            if ((id == 88 || id == 105) && (p == 3 || p == 4)) continue;
            t.Put(id, partner, p, t.Raw(id, ch, p), planes);
        }
    const uint32_t word = uint32_t(t.Raw(22, 0, 1));
    const uint32_t own = bitBase << ch, theirs = bitBase << partner;
    t.Put(22, 0, 1, int32_t((word & own) ? (word | theirs) : (word & ~theirs)), planes);
    RefreshEffectiveOn(t, planes);
    // The balance: the channel that carried the change takes the negation of
    // its partner's balance through its own set path (the balance row then
    // mirrors it back).
    if (CElement* b = t.E(balance)) {
        const int32_t v = b->GetValueNoLock(partner, 0, false, true);
        b->SetValueCore(ch, 0, -v, planes, true, 0, true);
    }
}

bool PairFlag(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    TqRuleState* state = StateOf(e);
    const bool defaultFill = state && state->defaultFill;
    const uint32_t ch = r.channel, partner = ch ^ 1u, even = ch & ~1u, odd = even + 1;
    int32_t column = -1;
    const bool flag = r.parameter == 0 && (r.elementId == 38 || r.elementId == 41);
    if (flag) {
        const bool mix = r.elementId == 38;
        const uint32_t solo = mix ? 266 : 267;
        if (r.value != 0) {
            const bool soloDiffers = t.Raw(solo, odd, 0) != t.Raw(solo, even, 0);
            if (mix) {
                PairCopy(t, ch, kMixList, 83, 16, planes);
                t.Put(93, even, 2, t.Min(93, even, 2), planes);
                t.Put(93, odd, 2, t.Max(93, odd, 2), planes);
                for (uint32_t i = 0; i < 88 && i < t.Channels(73); ++i)
                    for (uint32_t k = 0; k < 3; ++k) t.Put(73, i, 3 * odd + 3 + k, t.Raw(73, i, 3 * even + 3 + k), planes);
            } else {
                PairCopy(t, ch, kMatrixList, 100, 0x100000, planes);
                struct Source {
                    uint32_t element, pair;
                };
                for (Source s : {Source{75, 0}, Source{91, 38}, Source{122, 110}})
                    for (uint32_t j = 0; j < t.Channels(s.element); ++j) {
                        if ((j & 1) && s.pair && t.Raw(s.pair, j, 0) != 0) {
                            for (uint32_t m : {even, odd})
                                for (uint32_t k = 0; k < 3; ++k)
                                    t.Put(s.element, j, 3 * m + 3 + k, t.Raw(s.element, j - 1, 3 * m + 3 + k), planes);
                        } else {
                            for (uint32_t k = 0; k < 3; ++k)
                                t.Put(s.element, j, 3 * odd + 3 + k, t.Raw(s.element, j, 3 * even + 3 + k), planes);
                        }
                    }
            }
            if (soloDiffers) {
                t.Put(r.elementId, even, 0, r.value, planes);
                t.Put(r.elementId, odd, 0, r.value, planes);
                t.CallRelated(solo, odd, 0, t.Raw(solo, odd, 0), planes);
            }
            const uint32_t att = mix ? 85 : 102;
            t.Put(att, odd, 1, t.Raw(att, even, 1), planes);
            t.Put(att, even, 0, 1, planes);
            t.Put(att, odd, 0, 1, planes);
            if (mix) {
                for (uint32_t k = 0; k < 4; ++k) {
                    for (uint32_t item : {3u, 4u})
                        for (uint32_t m : {2 * k, 2 * k + 1}) t.Put(91, odd, 3 * m + item, t.Raw(91, even, 3 * m + item), planes);
                    if (t.Raw(41, 2 * k, 0) == 1) {
                        for (uint32_t m : {2 * k, 2 * k + 1}) t.Put(91, odd, 3 * m + 5, t.Raw(91, even, 3 * m + 5), planes);
                        t.Put(92, odd, k, t.Raw(92, even, k), planes);
                    }
                }
            }
            const uint32_t safe = mix ? 917 : 918;
            if (StateOf(e) && StateOf(e)->solo) {
                CElement* s = t.E(safe);
                const int32_t v = s ? s->GetValueNoLock(even, 0, false, true) : 0;
                if (CElement* w = t.Writer()) w->SetElementValue(safe, odd, 0, v, planes);
                t.CallRelated(safe, odd, 0, v, planes);
            } else {
                memErrorHook(kRelatedSource);
            }
            column = mix ? 0 : 1;
        } else if (mix) {
            for (uint32_t i = 0; i < t.Channels(74); ++i) t.Put(74, i, ch >> 1, 0, planes);
            t.Put(93, even, 2, 0, planes);
            t.Put(93, odd, 2, 0, planes);
            t.Put(85, even, 0, 0, planes);
            t.Put(85, odd, 0, 0, planes);
            t.Put(83, ch, 0, 0, planes);
            t.Put(83, partner, 0, 0, planes);
        } else {
            for (uint32_t id : {76u, 92u, 123u})
                for (uint32_t i = 0; i < t.Channels(id); ++i) t.Put(id, i, ch >> 1, 0, planes);
            t.Put(102, even, 0, 0, planes);
            t.Put(102, odd, 0, 0, planes);
            t.Put(100, ch, 0, 0, planes);
            t.Put(100, partner, 0, 0, planes);
        }
        if (!defaultFill) {
            const uint32_t link = mix ? 40 : 43;
            t.Put(link, ch, 0, 0, planes);
            t.Put(link, partner, 0, 0, planes);
        }
    }
    // Common tail. The third stereo output has no partner.
    if (partner < t.Channels(r.elementId)) t.Put(r.elementId, partner, r.parameter, r.value, planes);
    if (column >= 0) t.Put(191, uint32_t(column) * 24 + partner, 0, t.Raw(191, uint32_t(column) * 24 + ch, 0), planes);
    if (flag && r.value != 0) {
        const uint32_t ref = r.elementId == 38 ? 140 : 141;
        t.Put(ref, partner, 0, t.Raw(ref, ch, 0), planes);
    }
    if (flag) {
        t.Put(r.elementId, ch, r.parameter, r.value, planes);
        const uint32_t col = r.elementId == 38 ? ch : ch + 24;
        BusLinkPropagator(t.mem, planes).PairColumns(col, col);
    }
    if (t.Tag() != 1) {
        if (r.elementId == 38 && ch < 24) specCueSetPair(0, ch, r.value, planes);
        else if (r.elementId == 41 && ch < 8) specCueSetPair(0, ch + 24, r.value, planes);
    }
    return true;
}
bool Row106(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    t.Put(r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
    if (r.value == 1) {
        const uint32_t pan = r.elementId == 40 ? 74 : 76;
        for (uint32_t i = 0; i < 88 && i < t.Channels(pan); ++i) t.Put(pan, i, r.channel >> 1, t.Val(54, i, 1), planes);
    }
    return true;
}
bool Row103(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter == 0) {
        if (!(r.elementId == 116 && r.channel == 2)) t.Put(r.elementId, r.channel ^ 1u, 0, r.value, planes);
    } else if (r.parameter == 1) {
        if (r.elementId == 116) {
            if (r.channel <= 1) t.Put(116, r.channel ^ 1u, 1, r.value, planes);
        } else {
            const bool mix = r.elementId == 85;
            FollowPairPartner(t, r, planes, mix ? 38 : 41, 0);
            OutputLink(t, planes, r, 1, mix ? r.channel : r.channel + 24);
        }
    }
    return true;
}
bool SelectionPairFlags(CElement* const* e, R& r, uint32_t planes, bool mixes)
{
    Tq t(e);
    const uint32_t c = r.channel;
    if (c == 0 && r.value == 1) {
        for (uint32_t i = 1; i <= 13; ++i) t.Put(r.elementId, i, r.parameter, 0, planes);
        t.Put(r.elementId, 16, r.parameter, 0, planes);
    } else if (((c >= 1 && c <= 13) || c == 16) && r.value == 1) {
        t.Put(r.elementId, 0, r.parameter, 0, planes);
    } else if (mixes && c >= 18 && c <= 33) {
        if (t.Raw(38, c - 18, 0) != 0) t.Put(r.elementId, c ^ 1u, r.parameter, r.value, planes);
    } else if (c >= 34 && c <= 41) {
        if (t.Raw(41, c - 34, 0) != 0) t.Put(r.elementId, c ^ 1u, r.parameter, r.value, planes);
    }
    return true;
}
bool Row107(CElement* const* e, R& r, uint32_t planes) { return SelectionPairFlags(e, r, planes, true); }
bool Row108(CElement* const* e, R& r, uint32_t planes) { return SelectionPairFlags(e, r, planes, false); }
template <uint32_t Pair>
bool PairFollow(CElement* const* e, R& r, uint32_t planes)
{
    FollowPairPartner(Tq(e), r, planes, Pair, 0);
    return true;
}
template <uint32_t Pair, uint32_t Base>
bool PairFollowLink(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    FollowPairPartner(t, r, planes, Pair, 0);
    OutputLink(t, planes, r, 3, r.channel + Base);
    return true;
}
bool Row147(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter == 0 || t.Val(809, r.channel, 0) != 0) t.Put(r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
    return true;
}
bool Row148(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter == 0 && t.Val(809, r.channel, 0) != 0) t.Put(866, r.channel ^ 1u, 0, r.value, planes);
    return true;
}
bool Row213(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const bool paired = t.Raw(110, r.channel, 0) != 0;
    if (r.parameter == 1) {
        t.Put(119, r.channel, 1, r.value, planes);
        if (paired) t.Put(119, r.channel ^ 1u, 1, r.value, planes);
        for (uint32_t p = 9; p <= 16; ++p) {
            t.Put(119, r.channel, p, t.Default(119, r.channel, p), planes);
            if (paired) t.Put(119, r.channel ^ 1u, p, t.Default(119, r.channel ^ 1u, p), planes);
        }
        return true;
    }
    if (r.parameter == 3 || r.parameter == 4) return true;
    FollowPairPartner(t, r, planes, 110, 0);
    return true;
}
bool Row214(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (r.parameter != 0) {
        FollowPairPartner(t, r, planes, 110, 0);
        return true;
    }
    const bool was = t.Bulk();
    t.SetBulk(false);
    for (uint32_t p : {5u, 6u, 10u, 14u, 18u, 22u}) {
        t.Put(121, r.channel, p, 0, planes);
        FollowPairPartner(t, {121, r.channel, p, 0}, planes, 110, 0);
    }
    t.SetBulk(was);
    t.Mark(121, r.channel, 0, 18);
    return false;
}
bool Row219(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    // Parameters past the matrix pairs' pans are no pans.
    if (r.channel <= 1 && 2 * r.parameter < t.Channels(41) && t.Raw(41, 2 * r.parameter, 0) != 0)
        t.Put(123, r.channel ^ 1u, r.parameter, r.value, planes);
    return true;
}
bool Row220(CElement* const* e, R& r, uint32_t planes)
{
    FollowMatrixSendPair(Tq(e), r, planes, 110);
    return true;
}
bool Row95(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    FollowMatrixSendPair(t, r, planes, 38);
    if (r.parameter >= 3 && r.parameter <= 26) {
        const uint32_t m = (r.parameter - 3) / 3, item = (r.parameter - 3) % 3;
        const uint32_t rule = item == 0 ? 31 + m : item == 1 ? 23 + m : 15 + m;
        MixToMatrixRelatedProcOnOutChLinked additional;
        OutputLink(t, planes, r, rule, r.channel, &additional);
    }
    return true;
}
// Send follow of input sends (rows 72 and 74).
bool SendFollow(CElement* const* e, R& r, uint32_t planes, bool matrix)
{
    Tq t(e);
    const uint32_t last = matrix ? 26 : 74;
    if (r.parameter < 3 || r.parameter > last) return true;
    const uint32_t bus = (r.parameter - 3) / 3, item = (r.parameter - 3) % 3;
    const uint32_t typeElement = matrix ? 42 : 39, pairElement = matrix ? 41 : 38;
    if (t.Raw(typeElement, bus, 0) == 2) {
        if (item == 1) r.value = 0;
        else if (item == 2) r.value = 823;
    }
    bool partnerChanged = false;
    if (t.Raw(pairElement, bus, 0) == 1) {
        t.Put(r.elementId, r.channel, (bus & 1) ? r.parameter - 3 : r.parameter + 3, r.value, planes);
        partnerChanged = true;
    }
    const uint32_t category = item == 0 ? (matrix ? 0x200 : 0x80) : (matrix ? 0x100 : 0x40);
    uint32_t busMask = matrix ? 0x1000000u << bus : 1u << bus;
    if (partnerChanged) busMask |= matrix ? 0x1000000u << (bus ^ 1u) : 1u << (bus ^ 1u);
    Propagate(t, planes, r, category, {}, -1, &busMask);
    return true;
}
bool Row72(CElement* const* e, R& r, uint32_t planes) { return SendFollow(e, r, planes, true); }
bool Row74(CElement* const* e, R& r, uint32_t planes) { return SendFollow(e, r, planes, false); }

// ---------------------------------------------------------------- racks and inserts

struct RackPort {
    uint32_t kind, element, side, unit;
};
bool DecodeRackPort(int32_t code, RackPort* out)
{
    if (code >= 155 && code <= 192) *out = {0, 162, (code & 1) ? 0u : 1u, uint32_t(code - 155) / 2};
    else if (code >= 123 && code <= 138) *out = {1, 163, (code & 1) ? 0u : 1u, uint32_t(code - 123) / 2};
    else if (code >= 139 && code <= 154) *out = {2, 164, (code & 1) ? 0u : 1u, uint32_t(code - 139) / 2};
    else return false;
    return true;
}
bool Linkable(const Tq& t, uint32_t unit, uint32_t kind)
{
    int32_t type = 1;
    if (kind == 0) type = t.Raw(132, unit, 0);
    else if (kind == 1) {
        type = t.Raw(133, unit, 0);
        const int32_t fx = t.Raw(136, unit, 10);
        if (type == 3 && (fx == 49 || (fx >= 52 && fx <= 57) || fx == 61)) type = 1;
    }
    return type >= 1 && type <= 6 && type != 3;
}
const uint32_t kInsertOn[4] = {50, 81, 98, 112};
// Channel port codes of the channels' inserts, bank 0 and bank 1: a rack
// unit's source names the channel by the code of the bank it was patched from.
const uint32_t kCodeBase[2][4] = {{45, 117, 141, 149}, {441, 529, 553, 561}};
void ClearPortUses(const Tq& t, int32_t code, uint32_t planes)
{
    CElement* w = t.Writer();
    if (!w) return;
    for (uint32_t c = 0; c < t.Channels(148); ++c)
        if (t.Raw(148, c, 0) == code) w->SetElementValue(148, c, 0, 0, planes);
    static const uint32_t kInserts[8] = {149, 150, 151, 152, 755, 756, 757, 758};
    for (uint32_t k = 0; k < 8; ++k)
        for (uint32_t c = 0; c < t.Channels(kInserts[k]); ++c)
            if (t.Raw(kInserts[k], c, 0) == code) {
                w->SetElementValue(kInserts[k], c, 0, 0, planes);
                if (!IsInsertPortInUse(t, k % 4, c)) w->SetElementValue(kInsertOn[k % 4], c, 0, 0, planes);
            }
}
uint32_t InsertKindOf(uint32_t element)
{
    return element >= 755 ? element - 755 : element - 149;
}
uint32_t InsertBankOf(uint32_t element) { return element >= 755 ? 1 : 0; }
void SetInsertLink(const Tq& t, uint32_t n, const RackPort& port, uint32_t insertKind, uint32_t bank, bool on,
                   uint32_t planes)
{
    CElement* w = t.Writer();
    if (!w) return;
    w->SetElementValue(port.element, port.unit, port.side, on ? int32_t(n + kCodeBase[bank][insertKind]) : 0, planes);
    const int32_t present = t.Raw(kInsertOn[insertKind], n, 0);
    w->SetElementValue(kInsertOn[insertKind], n, 0, IsInsertPortInUse(t, insertKind, n) ? (on ? 1 : present) : 0, planes);
}
bool Row110(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const int32_t b = r.value;
    const uint32_t kind = InsertKindOf(r.elementId), bank = InsertBankOf(r.elementId);
    RackPort port;
    if (b >= 123 && b <= 192 && DecodeRackPort(b, &port)) {
        if (Linkable(t, port.unit, port.kind)) {
            ClearPortUses(t, b, planes);
            SetInsertLink(t, r.channel, port, kind, bank, true, planes);
        }
    } else if (b <= 122 || (b >= 193 && b <= 216)) {
        CElement* el = t.E(r.elementId);
        const int32_t previous = el ? el->GetValueNoLock(r.channel, 0, false, true) : 0;
        if (DecodeRackPort(previous, &port) && Linkable(t, port.unit, port.kind)) {
            t.Put(r.elementId, r.channel, r.parameter, r.value, planes);
            SetInsertLink(t, r.channel, port, kind, bank, false, planes);
        }
    }
    memRebuildInsertFlags(e, planes);
    return true;
}
bool Row113(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    uint32_t kind;
    switch (r.elementId) {
    case 162: kind = 0; break;
    case 163: kind = 1; break;
    case 164: kind = 2; break;
    default: return true;
    }
    const int32_t previous = t.Raw(r.elementId, r.channel, r.parameter);
    const bool linkable = Linkable(t, r.channel, kind);
    int32_t b = previous, link = 0;
    if (linkable) {
        b = r.value != 0 ? r.value : previous;
        t.Put(r.elementId, r.channel, r.parameter, r.value, planes);
        const int32_t v = r.value;
        if ((v >= 45 && v <= 151) || (v >= 263 && v <= 278) || (v >= 441 && v <= 563)) {
            const uint32_t base = kind == 0 ? 155 : kind == 1 ? 123 : 139;
            link = int32_t(r.parameter + 2 * r.channel + base);
            ClearPortUses(t, link, planes);
        }
    }
    uint32_t ck, index, bank;
    if (linkable && !t.Bulk() && DecodeChannelPortCode(b, &ck, &index, &bank)) {
        static const uint32_t kInserts[2][4] = {{149, 150, 151, 152}, {755, 756, 757, 758}};
        t.Put(kInserts[bank][ck], index, 0, link, planes);
        const bool on = link != 0 || (IsInsertPortInUse(t, ck, index) && t.Raw(kInsertOn[ck], index, 0) != 0);
        t.Put(kInsertOn[ck], index, 0, on, planes);
    }
    t.Put(r.elementId, r.channel, r.parameter, r.value, planes);
    memRebuildInsertFlags(e, planes);
    return true;
}
bool Row112(CElement* const* e, R& r, uint32_t planes)
{
    Tq(e).Put(r.elementId, r.channel, r.parameter, r.value, planes);
    memRebuildInsertFlags(e, planes);
    return true;
}
void MergeHalves(const Tq& t, uint32_t mountElement, uint32_t u, int32_t n)
{
    uint32_t first, last;
    if (n == 0 || n == 1 || n == 3) first = 2 * u, last = 2 * u + 1;
    else if (n == 5) first = 0, last = 15;
    else if (n == 6) first = 0, last = 7;
    else return;
    static const uint32_t kRackSets[3] = {318, 10, 193}, kEffectSets[3] = {319, 11, 194};
    for (uint32_t id : mountElement == 132 ? kRackSets : kEffectSets) {
        int32_t any = 0;
        for (uint32_t h = first; h <= last && h < t.Channels(id); ++h) any |= t.Raw(id, h, 0);
        for (uint32_t h = first; h <= last && h < t.Channels(id); ++h) t.Set(id, h, 0, any, kAllPlanes);
    }
}
void ResetAutomixer(const Tq& t, uint32_t planes)
{
    for (uint32_t id : {752u, 753u})
        for (uint32_t p = 0; p < t.Params(id); ++p)
            for (uint32_t c = 0; c < t.Channels(id); ++c) t.Set(id, c, p, t.Default(id, c, p), planes);
}
void UnitReset(const Tq& t, uint32_t mount, uint32_t u, int32_t n, int32_t o, uint32_t planes)
{
    const uint32_t g = mount == 132 ? 134 : 135;
    CElement* w = t.Writer();
    if (!w) return;
    if (n == 1 || n == 2) {
        w->SetElementValue(g, u, 0, n == 1 ? 0 : 1, planes);
        w->SetElementValue(g, u, 3, 1, planes);
        w->SetElementValue(g, u, 4, 1, planes);
    }
    if (o == 1 || o == 2) {
        for (uint32_t p = 9; p <= 70; ++p) w->SetElementValue(g, u, p, 0, planes);
        for (uint32_t p : {7u, 8u}) w->SetElementValue(g, u, p, t.E(g) ? t.E(g)->GetStaticMax(p) : 0, planes);
        w->SetElementValue(g, u, 1, 0, planes);
        if ((u ^ 1u) < t.Channels(g)) w->SetElementValue(g, u ^ 1u, 1, 0, planes);
        w->SetElementValue(g, u, 2, 0, planes);
    }
    // The effect settings are kept for the eight units of the effect rack.
    if (n == 3 && u < t.Channels(136)) {
        w->SetElementValue(136, u, 6, 0, kAllPlanes);
        ResetEffectForType(t, u, t.Default(136, u, 10), planes);
        t.Put(136, u, 4, t.StaticDefault(136, 4), planes);
    }
    if (mount == 132 && u == 0) {
        if (n == 5 || n == 6) {
            for (uint32_t k = 0; k < (n == 5 ? 8u : 4u); ++k) t.Put(132, k, 0, n, planes);
            if (o != 5 && o != 6) ResetAutomixer(t, planes);
            if (o == 5 && n == 6) {
                for (uint32_t k = 4; k < 8; ++k) {
                    t.Put(132, k, 0, 0, planes);
                    ReleaseRackUnit(t, 162, k, planes);
                }
                MergeHalves(t, mount, u, n);
                return;
            }
        } else if (o != 5 && o != 6) {
            ResetAutomixer(t, planes);
        }
    }
    if (n == 4 && o != 4) {
        const uint32_t first = mount == 132 ? 2 * u : 2 * u + 38;
        for (uint32_t h : {first, first + 1}) {
            for (uint32_t p = 0; p < t.Params(809); ++p) t.Put(809, h, p, t.StaticDefault(809, p), planes);
            for (uint32_t p = 1; p < t.Params(866); ++p) t.Put(866, h, p, t.StaticDefault(866, p), planes);
        }
        MergeHalves(t, mount, u, n);
        return;
    }
    if (n == 0) ReleaseRackUnit(t, mount == 132 ? 162 : 163, u, planes);
    MergeHalves(t, mount, u, n);
}
bool Row117(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const int32_t n = r.value, o = t.Raw(r.elementId, r.channel, 0);
    t.Put(r.elementId, r.channel, 0, n, planes);
    uint32_t first = r.channel, last = r.channel;
    if (n != 5 && n != 6) {
        if (o == 5) first = 0, last = 7;
        else if (o == 6) first = 0, last = 3;
    }
    for (uint32_t u = first; u <= last && u < t.Channels(r.elementId); ++u) {
        UnitReset(t, r.elementId, u, n, o, planes);
        if (u != r.channel) t.Put(r.elementId, u, 0, n, planes);
    }
    return true;
}
bool Row104(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    const uint32_t p = r.parameter;
    if (p == 0) return true;
    if (p == 1) {
        if (r.value == 1)
            for (uint32_t q = 3; q <= 44; ++q) t.Set(r.elementId, r.channel, q + 43, t.Raw(r.elementId, r.channel, q), planes);
        else if (r.value == 2)
            for (uint32_t q = 46; q <= 87; ++q) t.Set(r.elementId, r.channel, q - 43, t.Raw(r.elementId, r.channel, q), planes);
        return true;
    }
    if (p == 2 || p == 45) {
        if (r.value == 0) return true;
        static const uint32_t kA[8] = {12, 16, 20, 24, 32, 36, 40, 44};
        for (uint32_t q : kA) t.Set(r.elementId, r.channel, p == 2 ? q : q + 43, 0, planes);
        return false;
    }
    if (t.Raw(r.elementId, r.channel, 1) != 0) {
        if (p >= 3 && p <= 44) t.Put(r.elementId, r.channel, p + 43, r.value, planes);
        else if (p >= 46 && p <= 87) t.Put(r.elementId, r.channel, p - 43, r.value, planes);
    }
    return true;
}

}  // namespace

std::vector<RowEntry> PairingRows()
{
    return {
        {105, PairFlag},        {106, Row106},          {103, Row103},          {107, Row107},
        {108, Row108},          {166, PairFollow<44>},  {167, PairFollow<41>},  {168, PairFollow<38>},
        {169, PairFollow<110>}, {218, PairFollow<110>}, {149, PairFollow<110>}, {143, PairFollowLink<41, 24>},
        {144, PairFollowLink<38, 0>}, {147, Row147},    {148, Row148},          {213, Row213},
        {214, Row214},          {219, Row219},          {220, Row220},          {95, Row95},
        {72, Row72},            {74, Row74},            {110, Row110},          {113, Row113},
        {112, Row112},          {114, Row112},          {117, Row117},          {104, Row104},
    };
}

}  // namespace vega::tq
