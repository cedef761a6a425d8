// Write constraints of the TQ family: value grids, pair rules, rack-unit
// capabilities, fixed key-table rows, refused value sets, scene-safe locks.
#include <cstdlib>

#include "TqAccess.h"

namespace vega::tq {
namespace {

constexpr MemStatus kLocked = 0xFFF8;
constexpr MemStatus kBadType = 0xFFF4;
constexpr MemStatus kNoPlugin = 0xFFF3;
// The extended-edition code held in element 496 parameter 1.
constexpr int32_t kExtendedEdition = FourCC("XTND");

using R = ChangeRecord;

MemStatus Pass(CElement* const*, R&, uint32_t) { return kMemOk; }

int32_t CeilDiv(int64_t a, int64_t n) { return int32_t((a + n - 1) / n); }

// Moves from the stored value in whole steps of n towards the request.
void Snap(const Tq& t, R& r, int32_t n)
{
    const int32_t v = t.Raw(r.elementId, r.channel, r.parameter);
    if (v < r.value) r.value = v + n * CeilDiv(int64_t(r.value) - v, n);
    else r.value = v - n * CeilDiv(int64_t(v) - r.value, n);
}

// 1 and 2: head-amp unit values while the head-amp library recalls.
MemStatus HeadAmpRecallTest(const Tq& t, R& r)
{
    LibraryRecallState s = t.RecallState(10);
    if (s.active && s.argument != 0 && t.Raw(220, r.channel, 0) != t.Raw(174, r.channel, 0)) return kMemUnchanged;
    return kMemOk;
}
MemStatus P1(CElement* const* e, R& r, uint32_t) { return HeadAmpRecallTest(Tq(e), r); }
MemStatus P2(CElement* const* e, R& r, uint32_t)
{
    Tq t(e);
    if (MemStatus s = HeadAmpRecallTest(t, r); s != kMemOk) return s;
    if (t.Raw(221, r.channel, 0) != 2) return kMemOk;
    if (t.RecallState(10).active) r.value = r.value < 6 ? 0 : r.value / 6 * 6;
    else Snap(t, r, 6);
    return kMemOk;
}
MemStatus P5(CElement* const*, R& r, uint32_t)
{
    r.elementId = 54;
    return kMemOk;
}
MemStatus P6(CElement* const* e, R& r, uint32_t)
{
    if (r.value == 0) return kMemOk;
    uint32_t pair = r.elementId == 83 ? 38 : r.elementId == 100 ? 41 : r.elementId == 114 ? 110 : 0;
    if (pair == 0) return kMemOutOfRange;
    return Tq(e).Raw(pair, r.channel, 0) != 0 ? kMemOk : kMemOutOfRange;
}
MemStatus P7(CElement* const* e, R& r, uint32_t)
{
    if (r.parameter == 6 && Tq(e).Raw(r.elementId, r.channel, 5) == 0) r.value = 0;
    return kMemOk;
}

// Scene-safe lock and fader test (procs 9-18).
struct LockRule {
    uint32_t exemption;  // 0: none
    uint32_t fader;      // 0: no fader test
    uint32_t guard;
};
MemStatus SceneLock(const Tq& t, R& r, const LockRule& rule)
{
    if (r.elementId != 265 && t.Val(812, 0, 0) == 1 && t.Val(814, 0, 0) == 2) {
        const int32_t exempt = rule.exemption ? (t.Val(rule.exemption, r.channel, 0) & 0xFF) : 0;
        if (t.Val(893, 0, 0) == 0 || exempt == 0) {
            const bool wasNonZero = r.value != 0;
            r.value = 0;
            if (wasNonZero) return kLocked;
        }
    }
    if (rule.fader && t.Raw(264, 0, 13) != 0) {
        CElement* f = t.E(rule.fader);
        CElement* g = t.E(rule.guard);
        if ((f && f->GetCheckedValue(r.channel, 0, false) != 0) || (g && g->GetCheckedValue(r.channel, 0, false) != 0))
            return kMemNotSupported;
    }
    return kMemOk;
}
template <uint32_t Ex, uint32_t Fader, uint32_t Guard>
MemStatus Lock(CElement* const* e, R& r, uint32_t)
{
    return SceneLock(Tq(e), r, {Ex, Fader, Guard});
}
MemStatus P12(CElement* const* e, R& r, uint32_t)
{
    R copy = r;
    copy.elementId = 265;
    MemStatus s = SceneLock(Tq(e), copy, {0, 55, 480});
    r.value = copy.value;
    return s;
}

// 24: dynamics and gate of inputs; only the default above channel 87.
MemStatus P24(CElement* const* e, R& r, uint32_t)
{
    Tq t(e);
    if (r.channel > 87 && r.value != t.StaticDefault(r.elementId, r.parameter)) return kMemOutOfRange;
    if (r.parameter == 16) {
        switch (r.elementId) {
        case 61: case 64: case 88: case 105: case 119: Snap(t, r, 10); break;
        default: break;
        }
    }
    return kMemOk;
}
MemStatus P13(CElement* const* e, R& r, uint32_t planes)
{
    Tq t(e);
    if (MemStatus s = SceneLock(t, r, {0, 0, 0}); s != kMemOk) return s;
    if (r.channel + 4 < t.Channels(r.elementId)) return P24(e, r, planes);
    return kMemOk;
}

// 19: key-table rows that the console does not let edit.
MemStatus P19(CElement* const* e, R& r, uint32_t)
{
    Tq t(e);
    const uint32_t code = uint32_t(t.Val(496, 0, 0));
    static const uint32_t kModels[5] = {uint32_t(FourCC("TQ9 ")), uint32_t(FourCC("TQ6 ")), uint32_t(FourCC("TQ2 ")),
                                        uint32_t(FourCC("WB9 ")), uint32_t(FourCC("WB2 "))};
    int32_t row = -1;
    for (int32_t i = 0; i < 5; ++i)
        if (kModels[i] == code) row = i;
    if (row < 0) return kMemNotSupported;
    uint32_t table = r.elementId;
    if (table >= 519 && table <= 533) {
        static const uint32_t kColumn[5] = {0, 3, 1, 2, 4};
        static const uint32_t kTables[25] = {359, 361, 362, 360, 363, 364, 365, 366, 0,   367, 368, 369, 370,
                                             0,   371, 763, 0,   0,   0,   764, 761, 0,   0,   0,   762};
        table = kTables[row * 5 + kColumn[(table - 519) % 5]];
        if (table == 0) return kMemNotSupported;
    }
    uint32_t fixed = 0;
    switch (table) {
    case 359: case 534: case 539: fixed = 6; break;
    case 360: case 535: case 540: fixed = 2; break;
    case 361: case 536: case 541: fixed = 8; break;
    case 362: case 365: case 366: case 368: case 370: case 537: case 542: case 545: case 546: case 549: case 550:
    case 552: case 554: case 556: case 558: fixed = 7; break;
    case 364: case 369: case 544: case 548: case 553: case 557: fixed = 5; break;
    default: return kMemOk;
    }
    return r.channel <= fixed ? kMemNotSupported : kMemOk;
}
MemStatus P20(CElement* const*, R& r, uint32_t)
{
    if (r.value == 255) r.value = 1;
    return kMemOk;
}
MemStatus P21(CElement* const* e, R& r, uint32_t)
{
    Snap(Tq(e), r, 2);
    return kMemOk;
}
MemStatus P22(CElement* const*, R&, uint32_t planes) { return planes < 4 ? kMemOk : kMemNotSupported; }
MemStatus P23(CElement* const* e, R& r, uint32_t)
{
    const int32_t v = r.value;
    if ((v >= 0 && v <= 17) || (v >= 19 && v <= 40) || v == 42 || v == 49 || (v >= 58 && v <= 61)) return kMemOk;
    if (v == 18 || v == 41) return (r.channel & 1) ? kBadType : kMemOk;
    if ((v >= 52 && v <= 57) || (v >= 65 && v <= 67)) return Tq(e).Raw(355, uint32_t(v), 0) ? kMemOk : kNoPlugin;
    return kBadType;
}
MemStatus ReadOnly(CElement* const*, R&, uint32_t) { return kMemNotSupported; }
MemStatus P26(CElement* const* e, R& r, uint32_t)
{
    if (r.elementId != 134 && r.elementId != 135) return kMemNotSupported;
    return Tq(e).Raw(r.elementId == 134 ? 132 : 133, r.channel, 0) == 2 ? kMemOk : kMemNotSupported;
}
MemStatus P27(CElement* const* e, R& r, uint32_t)
{
    if (r.elementId != 134 && r.elementId != 135) return kMemNotSupported;
    Tq t(e);
    switch (t.Raw(r.elementId == 134 ? 132 : 133, r.channel, 0)) {
    case 2: {
        const int32_t free = t.Raw(r.elementId, r.channel, r.parameter < 40 ? 7 : 8);
        if (free == 0 && r.value != 0 && t.Raw(r.elementId, r.channel, r.parameter) == 0) return kMemNotSupported;
        Snap(t, r, 5);
        return kMemOk;
    }
    case 1: Snap(t, r, 5); return kMemOk;
    default: return r.value == 0 ? kMemOk : kMemNotSupported;
    }
}
MemStatus P28(CElement* const*, R& r, uint32_t)
{
    if (r.value <= 0) return kMemOk;
    return uint32_t(r.value - 1) / 2 == r.channel / 2 ? kMemOk : kMemOutOfRange;
}
MemStatus P29(CElement* const* e, R& r, uint32_t)
{
    return Tq(e).Raw(r.elementId, r.channel, 2) == 1 ? kMemNotSupported : kMemOk;
}
MemStatus P30(CElement* const* e, R& r, uint32_t)
{
    Snap(Tq(e), r, 5);
    return kMemOk;
}
MemStatus P31(CElement* const* e, R& r, uint32_t)
{
    if (r.parameter == 0 && r.value == 0 && r.channel >= 72 &&
        Tq(e).Raw(r.elementId, r.channel, 0) == int32_t(52 + (r.channel - 72) / 2))
        return kMemUnchanged;
    return kMemOk;
}
MemStatus P34(CElement* const* e, R& r, uint32_t)
{
    Tq t(e);
    if (r.channel > 87 && r.value != t.StaticDefault(r.elementId, r.parameter)) return kMemOutOfRange;
    if (r.value == 0 && t.Raw(44, r.channel, 0) == 1) return kMemNotSupported;
    return kMemOk;
}
MemStatus P36(CElement* const* e, R& r, uint32_t)
{
    Tq t(e);
    if (r.parameter == 0) r.value = t.Default(r.elementId, r.channel, 0);
    else if (t.Default(r.elementId, r.channel, 0) == 0) r.value = t.Default(r.elementId, r.channel, r.parameter);
    return kMemOk;
}
MemStatus P37(CElement* const*, R& r, uint32_t)
{
    return r.channel >= 72 && r.value == 0 ? kMemOutOfRange : kMemOk;
}
MemStatus P38(CElement* const*, R& r, uint32_t) { return r.value == 256 || r.value == 257 ? kMemOutOfRange : kMemOk; }
MemStatus P39(CElement* const* e, R& r, uint32_t)
{
    return r.value == 0 && Tq(e).Raw(41, r.channel, 0) == 1 ? kMemNotSupported : kMemOk;
}
MemStatus P40(CElement* const* e, R& r, uint32_t)
{
    if (r.parameter < 3) return kMemOk;
    const uint32_t m = (r.parameter - 3) / 3;
    if ((m & 1) && Tq(e).Raw(41, m, 0) == 1) r.parameter -= 3;
    return kMemOk;
}
MemStatus P41(CElement* const* e, R& r, uint32_t)
{
    return r.value == 0 && Tq(e).Raw(38, r.channel, 0) == 1 ? kMemNotSupported : kMemOk;
}
MemStatus P42(CElement* const* e, R& r, uint32_t)
{
    if (r.elementId != 73 || r.parameter < 3) return kMemOk;
    Tq t(e);
    const uint32_t m = (r.parameter - 3) / 3, item = (r.parameter - 3) % 3;
    if (t.Raw(39, m, 0) == 2) {
        const int32_t only = item == 1 ? 0 : item == 2 ? 823 : r.value;
        if (item != 0 && r.value != only)
            return t.Raw(73, r.channel, r.parameter) == only ? kMemUnchanged : kMemOutOfRange;
    }
    if ((m & 1) && t.Raw(38, m, 0) == 1) r.parameter -= 3;
    return kMemOk;
}
MemStatus P44(CElement* const* e, R& r, uint32_t)
{
    if (r.value != 1) return kMemOk;
    Tq t(e);
    uint32_t on = 0;
    for (uint32_t c = 0; c < t.Channels(r.elementId); ++c) on += t.Raw(r.elementId, c, r.parameter) == 1;
    return on >= 8 ? kMemNotSupported : kMemOk;
}
MemStatus P45(CElement* const* e, R& r, uint32_t)
{
    Snap(Tq(e), r, 10);
    return kMemOk;
}
MemStatus P46(CElement* const* e, R& r, uint32_t)
{
    if (r.value == -961 || r.value % 10 == 0) return kMemOk;
    Snap(Tq(e), r, 10);
    r.value = r.value / 10 * 10;  // truncated towards zero
    return kMemOk;
}
MemStatus P47(CElement* const*, R& r, uint32_t)
{
    if (r.elementId == 106) return r.value >= 1 && r.value <= 6 ? kMemOutOfRange : kMemOk;
    return r.value > 6 ? kMemOutOfRange : kMemOk;
}
MemStatus P48(CElement* const* e, R& r, uint32_t)
{
    if (r.channel < 66) return kMemOk;
    return Tq(e).Raw(496, 0, 1) == kExtendedEdition ? kMemOk : kMemNotSupported;
}
MemStatus P49(CElement* const*, R& r, uint32_t)
{
    const int32_t v = r.value;
    return (v >= 38 && v <= 40) || (v >= 152 && v <= 223) ? kMemOutOfRange : kMemOk;
}
MemStatus P51(CElement* const*, R& r, uint32_t)
{
    if (r.channel < 72) return r.value == 0 ? kMemOk : kMemOutOfRange;
    return r.value == 0 || r.value == 3 ? kMemOk : kMemOutOfRange;
}
MemStatus P54(CElement* const*, R& r, uint32_t)
{
    return (r.value >= 45 && r.value <= 116) || r.value > 151 ? kMemOutOfRange : kMemOk;
}
MemStatus P55(CElement* const*, R& r, uint32_t)
{
    const int32_t v = r.value;
    return (v >= 0 && v <= 37) || (v >= 152 && v <= 223) || (v >= 295 && v <= 438) ? kMemOk : kMemOutOfRange;
}
MemStatus P57(CElement* const*, R& r, uint32_t)
{
    if (r.value == 5 && r.channel > 7) return kMemOutOfRange;
    if (r.value == 6 && r.channel > 3) return kMemOutOfRange;
    return kMemOk;
}
int32_t ClearBits(int32_t v, std::initializer_list<int> bits)
{
    for (int b : bits) v &= ~int32_t(1u << b);
    return v;
}
MemStatus P58(CElement* const*, R& r, uint32_t)
{
    r.value = ClearBits(r.value, {10, 17});
    return kMemOk;
}
MemStatus P59(CElement* const*, R& r, uint32_t)
{
    r.value = ClearBits(r.value, {3, 6, 7, 11, 13, 16});
    return kMemOk;
}
MemStatus P60(CElement* const*, R& r, uint32_t)
{
    r.value = ClearBits(r.value, {3, 6, 7, 8, 9, 11, 13, 16, 21});
    return kMemOk;
}
MemStatus P61(CElement* const*, R& r, uint32_t)
{
    r.value = ClearBits(r.value, {3, 6, 7, 10, 11, 16, 21});
    if (r.channel >= 2) r.value = ClearBits(r.value, {20});
    return kMemOk;
}
MemStatus P63(CElement* const* e, R& r, uint32_t)
{
    if ((r.elementId == 342 || r.elementId == 341) && r.parameter == 2) Snap(Tq(e), r, 2);
    return kMemOk;
}
MemStatus P65(CElement* const*, R& r, uint32_t)
{
    return isChannelOrderValid(uint32_t(r.value)) ? kMemOk : kMemNotSupported;
}
MemStatus P66(CElement* const*, R& r, uint32_t) { return r.channel >= 72 ? kMemNotSupported : kMemOk; }
MemStatus P67(CElement* const* e, R& r, uint32_t planes)
{
    if (r.elementId == 178 && r.parameter >= 36 && r.parameter <= 43) {
        Tq t(e);
        const uint32_t k = r.parameter - 36;
        if (r.value != 0) t.Put(178, r.channel, 44 + k, t.Raw(178, r.channel, 4 + k), planes);
        else t.Put(178, r.channel, 4 + k, t.Raw(178, r.channel, 44 + k), planes);
    }
    return kMemOk;
}
MemStatus P69(CElement* const* e, R& r, uint32_t)
{
    return r.value == 0 && Tq(e).Raw(110, r.channel, 0) == 1 ? kMemNotSupported : kMemOk;
}
MemStatus P70(CElement* const*, R& r, uint32_t)
{
    static const uint32_t kLast[3] = {3, 5, 6};
    return r.parameter < 3 && r.channel <= kLast[r.parameter] ? kMemOk : kMemOutOfRange;
}
MemStatus P71(CElement* const* e, R& r, uint32_t)
{
    static const int32_t kLimit[6] = {30, 30, 29, 29, 25, 24};
    const int32_t rate = Tq(e).Raw(302, 0, 5);
    if (rate < 0 || rate > 5) return kMemOutOfRange;
    if ((r.value & 0xFF) > kLimit[rate]) r.value = (r.value & ~0xFF) | (kLimit[rate] - 1);
    return kMemOk;
}
MemStatus P72(CElement* const* e, R&, uint32_t)
{
    Tq t(e);
    switch (t.Raw(446, 0, 0)) {
    case 0: case 3: return kMemOk;
    case 1: case 2: return t.Bulk() ? kMemOk : kMemRefused;
    default: return kMemRefused;
    }
}
MemStatus P73(CElement* const* e, R&, uint32_t)
{
    Tq t(e);
    return t.Raw(446, 0, 0) == 0 || t.Bulk() ? kMemOk : kMemRefused;
}
MemStatus P74(CElement* const*, R&, uint32_t) { return kMemRefused; }
MemStatus P75(CElement* const* e, R&, uint32_t) { return Tq(e).Tag() == 1 ? kMemNotSupported : kMemOk; }
MemStatus P77(CElement* const* e, R& r, uint32_t)
{
    if ((r.elementId != 928 && r.elementId != 929) || r.parameter != 3) {
        memErrorHook(kExceptionSource);
        return kMemNotSupported;
    }
    Tq t(e);
    if ((t.Val(r.elementId, r.channel, 0) & 0xFF) != 4) return kMemOk;
    CElement* el = t.E(r.elementId);
    const int32_t v = el ? el->GetValueNoLock(r.channel, 3, false, true) : 0;
    if (v < r.value) {
        if (r.value > 0) r.value = 1;
        else Snap(t, r, 3);
    } else {
        if (r.value < 0) Snap(t, r, 3);
        else r.value = 0;
    }
    if (r.value > 0) r.value = 1;
    return kMemOk;
}

}  // namespace

const ExceptionProc kExceptionProcs[kExceptionProcCount] = {
    Pass, P1, P2, Pass, Pass, P5, P6, P7, Pass,
    Lock<899, 128, 484>,  // 9
    Lock<0, 0, 0>, Lock<0, 0, 0>,  // 10, 11
    P12, P13,
    Lock<897, 101, 482>,  // 14
    Lock<896, 84, 481>,   // 15
    Lock<0, 0, 0>, Lock<0, 0, 0>,  // 16, 17
    Lock<898, 115, 483>,  // 18
    P19, P20, P21, P22, P23, P24, ReadOnly, P26, P27, P28, P29, P30, P31, Pass, ReadOnly, P34, Pass, P36, P37, P38,
    P39, P40, P41, P42, Pass, P44, P45, P46, P47, P48, P49, P48, P51, Pass, Pass, P54, P55, ReadOnly, P57, P58, P59,
    P60, P61, Pass, P63, P63, P65, P66, P67, Pass, P69, P70, P71, P72, P73, P74, P75, P75, P77,
};

MemStatus GetExtraPart(uint8_t** out, uint32_t* size, CCollectionBase* object, ExtraTable table, uint32_t part)
{
    static const uint32_t kScene[] = {0, 200, 300, 340, 360, 400, 600, 604, 636, 2812};
    static const uint32_t kTwo[] = {0, 4, 6};
    static const uint32_t kThree[] = {0, 4, 8, 10};
    static const uint32_t kOne[] = {0, 128};
    static const uint32_t kChannel[] = {0, 128, 3200};
    if (!out || !size || !object) return kMemNotSupported;
    const uint32_t* bounds;
    uint32_t count;
    switch (table) {
    case ExtraTable::Scene: bounds = kScene; count = 10; break;
    case ExtraTable::TwoParts: bounds = kTwo; count = 3; break;
    case ExtraTable::ThreeParts: bounds = kThree; count = 4; break;
    case ExtraTable::OnePart: bounds = kOne; count = 2; break;
    default: bounds = kChannel; count = 3; break;
    }
    *out = nullptr;
    *size = 0;
    uint8_t* buffer = object->GetExtraBuffer();
    if (!buffer || object->GetExtraBufferSize() < bounds[count - 1] || part + 1 >= count) return kMemOk;
    *out = buffer + bounds[part];
    *size = bounds[part + 1] - bounds[part];
    return kMemOk;
}

MemStatus StripKindElements(uint32_t* fader, uint32_t* safe, uint32_t* third, uint32_t kind)
{
    static const uint32_t kRows[5][3] = {{55, 265, 49}, {84, 266, 80}, {101, 267, 97}, {115, 268, 111}, {128, 269, 127}};
    if (!fader && !safe) return kMemNotSupported;
    const uint32_t* row = kind < 5 ? kRows[kind] : nullptr;
    if (fader) *fader = row ? row[0] : 0;
    if (safe) *safe = row ? row[1] : 0;
    if (third) *third = row ? row[2] : 0;
    return kMemOk;
}

}  // namespace vega::tq
