// The exception procedures of the KX3B memory: the console's value rules
// that the set path consults before a write. They refuse values, round
// them, keep recall-safe channels and protected scene items as they are
// while a scene or patch library recalls, and move patch values between
// the paired patch elements.
#include "ExceptionProcs.h"

#include "ChCopy.h"
#include "Element.h"
#include "ExceptionGuards.h"
#include "LibraryBase.h"
#include "MixerMemory.h"

namespace kx3b {

using detail::CollectionProtect;
using detail::Current;
using detail::EditProtect;
using detail::FollowLink;
using detail::G;
using detail::In;
using detail::kB3;
using detail::kLA;
using detail::kLC;
using detail::kS137;
using detail::kS138;
using detail::Lock;
using detail::OldSource;
using detail::OnSafeCheck;
using detail::PatchActivity;
using detail::PatchMove;
using detail::PatchMoveGuard;
using detail::PatchSafeA;
using detail::PatchSafeB;
using detail::PatchSafeC;
using detail::PatchSafeScan;
using detail::Quantise;
using detail::Recalling;
using detail::RecallSafeCheck;
using detail::Rule;
using detail::SceneEditGuard;
using detail::SourceSafe;

namespace {

#define CHECK(expr)                        \
    do {                                   \
        if (const Status s_ = (expr))      \
            return s_;                     \
    } while (0)

// Writes the value into another element and tells the set path it is done.
Status WriteInstead(const Rule& x, uint32_t element)
{
    if (element == x.r->elementId)
        return kOk;
    CElement* target = x.e[element];
    if (target == nullptr)
        return kOutOfRange;
    const Status s = target->SetValueAndMark(x.r->channel, x.r->parameter, x.r->value, x.planes, CElement::kAutomatic);
    return s != kOk ? s : kSkipWrite;
}

// A paired input whose partner's port is flagged gets the value on the partner.
Status PartnerWrite(const Rule& x, bool* wrote)
{
    *wrote = false;
    const uint32_t ch = x.r->channel;
    ValueRecord own{x.r->elementId, ch, 0, 0}, partner{x.r->elementId, ch ^ 1, 0, 0};
    const int32_t link = G(x.e, 115, ch, 0);
    if (memIsPortFlagged(x.e, &own) || link == 0 || link != G(x.e, 115, ch ^ 1, 0) || !memIsPortFlagged(x.e, &partner))
        return kOk;
    CElement* e = x.e[x.r->elementId];
    x.r->channel = ch ^ 1;
    *wrote = true;
    const Status s = e->SetValueAndMark(x.r->channel, x.r->parameter, x.r->value, x.planes, CElement::kAutomatic);
    return s != kOk ? s : kSkipWrite;
}

bool AlternateActive(const Rule& x) { return x.e[0]->IsAlternateActive(); }

// --- the rules by index ---------------------------------------------------

Status R1(Rule& x)
{
    const CElement* e = x.e[x.r->elementId];
    if (x.r->channel == 8)
        return x.r->value == e->GetStaticDefault(x.r->parameter) ? kOk : kNotAvailable;
    uint32_t entry = 0;
    const CLibraryBase* heads = x.m.Library(11);
    if (heads && heads->ReadRecallState(&entry) && entry != 0 &&
        G(x.e, 144, x.r->channel, 0) != G(x.e, 167, x.r->channel, 0))
        return kUnchanged;
    return kOk;
}

Status R2(Rule& x)
{
    CHECK(R1(x));
    if (G(x.e, 168, x.r->channel, 0) != 2)
        return kOk;
    if (Recalling(x, 11)) {
        const int32_t v = x.r->value;
        x.r->value = (v >= 0 ? v / 6 : -((-v + 5) / 6)) * 6;
        return kOk;
    }
    return Quantise(x, 6);
}

Status Allow(Rule&) { return kOk; }

Status R4(Rule& x)
{
    static const uint32_t kTargets[5] = {39, 62, 81, 95, 111};
    if (!In(x.r->elementId, 333, 337))
        return kOutOfRange;
    x.r->elementId = kTargets[x.r->elementId - 333];
    return RecallSafeCheck(x, 8);
}

Status R5(Rule& x)
{
    x.r->elementId = 38;
    return kOk;
}

Status R6(Rule& x)
{
    CHECK(RecallSafeCheck(x, 1));
    uint32_t pairs = 0;
    switch (x.r->elementId) {
    case 61: pairs = 28; break;
    case 80: pairs = 76; break;
    case 94: pairs = 90; break;
    default: return kOutOfRange;
    }
    return x.r->value != 0 && G(x.e, pairs, x.r->channel, 0) == 0 ? kOutOfRange : kOk;
}

template <uint32_t N, uint32_t M>
Status OnSafe(Rule& x)
{
    return OnSafeCheck(x, N, M);
}

Status R27(Rule& x)
{
    const CElement* e = x.e[x.r->elementId];
    if (x.r->channel > 55 && x.r->value != e->GetStaticDefault(x.r->parameter))
        return kOutOfRange;
    const int32_t lo = e->GetMin(x.r->parameter, x.r->channel);
    return lo == -540 || lo == -720 ? Quantise(x, 10) : kOk;
}

Status R11(Rule& x)
{
    const uint32_t count = x.e[x.r->elementId]->ChannelCount();
    return count >= 4 && x.r->channel < count - 4 ? R27(x) : kOk;
}

Status R15(Rule& x)
{
    for (int32_t v : {211, 212, 317, 318, 423, 424})
        if (x.r->value == v)
            return kOutOfRange;
    return kOk;
}

Status R16(Rule& x) { return EditProtect(x, 0, 13); }

// The scene's bus configuration (197 words 7 and 8) rules out values 3 and 4.
bool BusConfigNarrow(const Rule& x)
{
    const int32_t b = G(x.e, 197, 0, 7), c = G(x.e, 197, 0, 8);
    return c == 0 || (c == 1 && (b == 2 || b == 3)) || (c == 2 && b == 6);
}

Status R17(Rule& x)
{
    CHECK(SceneEditGuard(x));
    return BusConfigNarrow(x) && (x.r->value == 3 || x.r->value == 4) ? kOutOfRange : kOk;
}

Status R18(Rule& x)
{
    CHECK(SceneEditGuard(x));
    const int32_t v = x.r->value;
    bool refused;
    switch (G(x.e, 354, 0, 1)) {
    case 1: refused = v > 8; break;
    case 2: refused = v != 0 && !In(v, 9, 16); break;
    case 3: refused = v != 0 && !In(v, 17, 24); break;
    case 4: refused = v != 0 && !In(v, 25, 32); break;
    case 5:
    case 6: refused = v != 0 && !In(v, 33, 48); break;
    default: refused = v > 0; break;
    }
    return refused ? kOutOfRange : kOk;
}

Status R19(Rule& x)
{
    CHECK(SceneEditGuard(x));
    const int32_t b = G(x.e, 197, 0, 7), c = G(x.e, 197, 0, 8), v = x.r->value;
    if (c == 1 && b == 2)
        return In(v, 3, 5) ? kOutOfRange : kOk;
    if ((c == 1 && In(b, 3, 5)) || c == 0 || (c == 2 && b == 6))
        return v == 3 || v == 4 ? kOutOfRange : kOk;
    return kOk;
}

Status R20(Rule& x)
{
    if (G(x.e, 354, x.r->channel, 0) == 2)
        return kOk;
    return G(x.e, 354, x.r->channel, 7) == -1 ? kNotAvailable : kOk;
}

Status R22(Rule& x) { return CollectionProtect(x, 7); }
Status R23(Rule& x) { return (x.planes & ~3u) != 0 ? kNotAvailable : kOk; }

Status R24(Rule& x)
{
    for (int32_t source : {Current(x), x.r->value}) {
        uint32_t index = 0, element = 0;
        if (!memSplitSource(uint32_t(source), &index, &element))
            continue;
        const Status s = element == 125 || element == 126 ? EditProtect(x, 1, 8) : EditProtect(x, 2, 9);
        if (s != kOk)
            return s;
    }
    return kOk;
}

Status R25(Rule& x)
{
    CHECK(PatchSafeScan(x, kS137));
    if (x.r->parameter != 10)
        return kOk;
    const int32_t v = x.r->value;
    if (In(v, 0, 42) || v == 49 || In(v, 58, 62))
        return kOk;
    if (In(v, 52, 57))
        return G(x.e, 278, uint32_t(v), 0) != 0 ? kOk : kEffectUnusable;
    return 0xFFF4;
}

Status R26(Rule& x)
{
    const int32_t cur = Current(x);
    return WriteInstead(x, cur == 0 || In(cur, 25, 80) ? 129 : 137);
}

Status R28(Rule& x)
{
    if (x.r->parameter != 0) {
        bool wrote = false;
        const Status s = PartnerWrite(x, &wrote);
        if (wrote)
            return s;
    }
    CHECK(PatchSafeScan(x, kS138));
    return In(x.r->parameter, 4, 34) ? Quantise(x, 5) : kOk;
}

Status R29(Rule& x) { return WriteInstead(x, Current(x) < 57 ? 130 : 138); }
Status R30(Rule& x) { return G(x.e, x.r->elementId, x.r->channel, 2) == 1 ? kNotAvailable : kOk; }
Status R31(Rule& x) { return Quantise(x, 5); }
Status R32(Rule& x) { return PatchSafeScan(x, kS138); }
Status R33(Rule& x) { return EditProtect(x, 0, 10, true); }

// Rows 34, 35 and 40: a source outside the element's own range lives in the partner.
Status MoveRow(Rule& x, uint32_t partner, int32_t lo, int32_t hi)
{
    CHECK(PatchSafeC(x));
    CHECK(PatchSafeB(x));
    CHECK(PatchSafeA(x));
    CHECK(PatchMoveGuard(x, OldSource(x, partner), lo, hi));
    const int32_t v = x.r->value;
    if (v == 0 || In(v, lo, hi))
        return kOk;
    if (In(v, 185, 187))
        return kNotAvailable;
    return PatchMove(x, partner);
}
Status R34(Rule& x) { return MoveRow(x, 139, 37, 148); }
Status R35(Rule& x) { return MoveRow(x, 137, 25, 80); }
Status R40(Rule& x) { return MoveRow(x, 136, 37, 148); }

Status R36(Rule& x)
{
    CHECK(PatchSafeC(x));
    CHECK(PatchSafeB(x));
    ValueRecord partner{138, x.r->channel, x.r->parameter, G(x.e, 138, x.r->channel, x.r->parameter)};
    CHECK(PatchSafeB(Rule{x.e, &partner, x.planes, x.m}));
    CHECK(PatchMoveGuard(x, OldSource(x, 138), 1, 56));
    return x.r->value > 56 ? PatchMove(x, 138) : kOk;
}

bool InputOrBusSource(int32_t v) { return In(v, 1, 36) || In(v, 149, 192); }

Status R37(Rule& x)
{
    CHECK(PatchSafeC(x));
    CHECK(PatchSafeA(x));
    CHECK(EditProtect(x, 1, 8));
    const int32_t v = x.r->value;
    if (In(v, 37, 92))
        return kNotAvailable;
    if (InputOrBusSource(v)) {
        CHECK(EditProtect(x, 2, 9));
        return PatchMove(x, 135);
    }
    if (InputOrBusSource(G(x.e, 135, x.r->channel, x.r->parameter)))
        return EditProtect(x, 2, 9);
    return kOk;
}

Status R38(Rule& x) { return EditProtect(x, 1, 8, true); }
Status R39(Rule& x) { return In(x.r->value, 137, 148) ? kOutOfRange : R38(x); }

Status R41(Rule& x)
{
    const uint32_t el = x.r->elementId;
    return el == 206 || In(el, 339, 342) ? kOk : kNotAvailable;
}

Status R42(Rule& x)
{
    CHECK(R27(x));
    return x.r->value == 0 && G(x.e, 30, x.r->channel, 0) == 1 ? kNotAvailable : kOk;
}

Status R43(Rule& x) { return x.r->channel >= 48 && x.r->value == 0 ? kOutOfRange : kOk; }

Status R44(Rule& x)
{
    const bool quiet = x.m.IsQuiet();
    x.m.SetQuiet(true);
    x.e[x.r->elementId]->CallRelatedProc(x.r->elementId, x.r->channel, x.r->parameter, x.r->value, x.planes);
    x.m.SetQuiet(quiet);
    return kSkipWrite;
}

Status R45(Rule& x)
{
    CHECK(RecallSafeCheck(x, 4));
    FollowLink(x, kLA);
    return x.r->parameter == 9 ? Quantise(x, 10) : kOk;
}

template <uint32_t Kind>
Status SafeKind(Rule& x)
{
    return RecallSafeCheck(x, Kind);
}

Status R47(Rule& x)
{
    CHECK(RecallSafeCheck(x, 2));
    FollowLink(x, kLC);
    return kOk;
}

Status R48(Rule& x)
{
    CHECK(R47(x));
    return Quantise(x, 5);
}

Status R54(Rule& x) { return x.r->value == 256 || x.r->value == 257 ? kOutOfRange : kOk; }

template <uint32_t Pairs>
Status PairedOff(Rule& x)
{
    CHECK(RecallSafeCheck(x, 4));
    return x.r->value == 0 && G(x.e, Pairs, x.r->channel, 0) == 1 ? kNotAvailable : kOk;
}

Status R57(Rule& x)
{
    CHECK(RecallSafeCheck(x, 64));
    const uint32_t ch = x.r->channel;
    const bool stereoPan = G(x.e, 38, ch, 0) == 3 && G(x.e, 54, ch ^ 1, 2) == 1;
    if (G(x.e, 29, 2 * x.r->parameter, 0) == 1) {
        if (G(x.e, 54, ch, 1) != 1 && !stereoPan)
            return kNotAvailable;
    } else if (G(x.e, 54, ch, 2) != 1 && !stereoPan) {
        return kOk;
    }
    x.r->elementId = 38;
    x.r->parameter = 1;
    return kOk;
}

Status R58(Rule& x)
{
    CHECK(RecallSafeCheck(x, 64));
    const uint32_t p = x.r->parameter;
    if (p < 3 || G(x.e, 29, (p - 3) / 3, 0) != 1)
        return kOk;
    const uint32_t rest = (p - 3) % 3;
    if (rest == 0)
        return kOk;
    const int32_t required = rest == 1 ? 0 : 823;
    if (x.r->value != required)
        return kOutOfRange;
    return Current(x) == required ? kUnchanged : kOk;
}

Status R59(Rule& x)
{
    CHECK(RecallSafeCheck(x, 1));
    return EditProtect(x, 0, 12);
}

Status R60(Rule& x)
{
    CHECK(RecallSafeCheck(x, 1));
    CHECK(SceneEditGuard(x));
    uint32_t n;
    switch (G(x.e, 23, 0, 0)) {
    case 1: n = 4; break;
    case 2: n = 6; break;
    case 3: n = 7; break;
    default: return kOk;
    }
    const uint32_t base = G(x.e, 246, 0, 0) != 0 ? 8 : 0;
    return In(x.r->channel, base, base + n - 1) ? kNotAvailable : kOk;
}

Status R61(Rule& x) { return SceneEditGuard(x); }
Status R62(Rule& x) { return Quantise(x, 10); }

// The count of recall-safe outputs bounds the value from both sides.
Status R63(Rule& x)
{
    if (G(x.e, 274, 0, 0) != 1)
        return kOk;
    uint32_t upper = 8, lower = 0;
    const bool active = PatchActivity(x);
    for (uint32_t k = 12; k <= 19; ++k)
        if (active && SourceSafe(x, G(x.e, 138, k, 0), kB3, 0x201))
            upper = 19 - k;
    for (uint32_t i = 0; i < 8; ++i)
        if (PatchSafeScan(x, kS137, i) != kOk)
            lower = i + 1;
    const uint32_t v = uint32_t(x.r->value);
    return v > upper || v < lower ? kRefused : kOk;
}

Status R64(Rule& x)
{
    CHECK(RecallSafeCheck(x, 128));
    return EditProtect(x, 0, 11);
}

// Rows 66, 69 and 76: patch elements that hand a source range to their partner.
Status ShadowRow(Rule& x, int32_t blockLo, int32_t blockHi, uint32_t partner, int32_t lo, int32_t hi)
{
    CHECK(PatchSafeB(x));
    CHECK(PatchSafeA(x));
    if (AlternateActive(x) && (In(x.r->value, blockLo, blockHi) || In(Current(x), blockLo, blockHi)))
        return kNotAvailable;
    CHECK(PatchMoveGuard(x, OldSource(x, partner), lo, hi));
    return In(x.r->value, lo, hi) ? PatchMove(x, partner) : kOk;
}

Status R66(Rule& x)
{
    CHECK(ShadowRow(x, 185, 192, 131, 37, 148));
    return In(x.r->value, 185, 187) ? kNotAvailable : kOk;
}
Status R69(Rule& x) { return ShadowRow(x, 117, 119, 129, 25, 80); }
Status R76(Rule& x) { return ShadowRow(x, 185, 192, 128, 37, 148); }

Status R67(Rule& x)
{
    CHECK(RecallSafeCheck(x, 1));
    return (uint32_t(x.r->value) & ~0xC0u) != 0 ? kOutOfRange : kOk;
}

Status R68(Rule& x)
{
    CHECK(RecallSafeCheck(x, 2));
    const uint32_t el = x.r->elementId;
    if ((el == 66 || el == 99) && x.r->value > 6)
        return kOutOfRange;
    if (el == 85 && In(x.r->value, 1, 6))
        return kOutOfRange;
    return kOk;
}

// Rule 71; move false runs only its checks (on a record that stands for
// another channel's patch).
Status Rule71(Rule& x, bool move)
{
    const int32_t v = x.r->value, cur = Current(x);
    for (int32_t source : {v, cur})
        if (In(source, 57, 92)) {
            ValueRecord bus{133, uint32_t(source - 57), 0, 0};
            CHECK(PatchSafeB(Rule{x.e, &bus, x.planes, x.m}));
        }
    if (AlternateActive(x) && (In(v, 93, 95) || In(cur, 93, 95)))
        return kNotAvailable;
    CHECK(PatchMoveGuard(x, OldSource(x, 130), 1, 56));
    return move && In(x.r->value, 1, 56) ? PatchMove(x, 130) : kOk;
}
Status R71(Rule& x) { return Rule71(x, true); }

// The bus sources of rule 72 checked through the output patch they name.
Status BusThroughOutput(Rule& x)
{
    const int32_t v = x.r->value;
    uint32_t i;
    if (In(v, 137, 148))
        i = uint32_t(v - 137);
    else if (In(v, 159, 166))
        i = uint32_t(v - 147);
    else
        return kOk;
    ValueRecord output{138, i, 0, G(x.e, 138, i, 0)};
    Rule y{x.e, &output, x.planes, x.m};
    return Rule71(y, false);
}

Status R72(Rule& x)
{
    CHECK(PatchSafeB(x));
    CHECK(BusThroughOutput(x));
    return EditProtect(x, 2, 9);
}

Status R73(Rule& x)
{
    CHECK(PatchSafeB(x));
    CHECK(PatchSafeA(x));
    CHECK(EditProtect(x, 2, 9));
    const int32_t v = x.r->value;
    if (In(v, 37, 92))
        return kNotAvailable;
    if (In(v, 93, 148)) {
        CHECK(EditProtect(x, 1, 8));
        return PatchMove(x, 127);
    }
    if (In(G(x.e, 127, x.r->channel, x.r->parameter), 93, 148))
        return EditProtect(x, 1, 8);
    return kOk;
}

Status R75(Rule& x) { return EditProtect(x, 2, 9); }

Status R77(Rule& x)
{
    bool wrote = false;
    const Status s = PartnerWrite(x, &wrote);
    if (wrote)
        return s;
    CHECK(PatchSafeScan(x, kS138));
    switch (x.r->parameter) {
    case 10: case 14: case 18: case 22: case 30: case 34: case 38: case 42: return Quantise(x, 5);
    default: return kOk;
    }
}

Status R79(Rule& x)
{
    const uint32_t ch = x.r->channel;
    return (ch == 1 || ch == 3 || In(ch, 32, 47)) && x.r->value != 0 ? kOutOfRange : kOk;
}

Status R80(Rule& x)
{
    CHECK(BusThroughOutput(x));
    CHECK(R27(x));
    return EditProtect(x, 1, 8);
}

Status R81(Rule& x) { return x.r->channel > 8 && Lock(x, 4) && Lock(x, 5) ? kRefused : kOk; }
Status R82(Rule&) { return kNotAvailable; }
Status R83(Rule& x) { return In(x.r->channel, 64, 71) ? kNotAvailable : kOk; }

Status R84(Rule& x)
{
    if (x.r->channel > 55)
        x.r->value &= ~0x58;
    return kOk;
}

Status R85(Rule& x)
{
    if (x.r->value == 0)
        return kOk;
    const CElement* e = x.e[x.r->elementId];
    for (uint32_t c = 0; c < e->ChannelCount(); ++c)
        if (G(x.e, x.r->elementId, c, x.r->parameter) == x.r->value)
            return kNotAvailable;
    return kOk;
}

Status R86(Rule& x)
{
    if (G(x.e, 287, 0, 42) != 1)
        return kOk;
    ContextRecord& ctx = x.m.Context();
    const uint32_t saved = ctx.flags & kCtxPrimaryOnly;
    ctx.flags |= kCtxPrimaryOnly;
    CElement* e = x.e[x.r->elementId];
    e->SetElementValue(x.r->elementId, x.r->channel, x.r->parameter, x.r->value, x.planes);
    e->CallRelatedProc(x.r->elementId, x.r->channel, x.r->parameter, x.r->value, x.planes);
    ctx.flags = (ctx.flags & ~kCtxPrimaryOnly) | saved;
    return kSkipWrite;
}

Status R88(Rule& x)
{
    CHECK(RecallSafeCheck(x, 1));
    return x.r->channel <= 1 ? kNotAvailable : kOk;
}

Status R89(Rule& x)
{
    CHECK(SceneEditGuard(x));
    static const uint32_t kLast[3] = {3, 5, 6};
    return x.r->parameter < 3 && x.r->channel > kLast[x.r->parameter] ? kOutOfRange : kOk;
}

Status R91(Rule& x)
{
    static const int32_t kLimits[6] = {30, 30, 29, 29, 25, 24};
    const int32_t k = G(x.e, 242, 0, 5);
    if (!In(k, 0, 5))
        return kOk;
    if ((x.r->value & 0xFF) > kLimits[k])
        x.r->value = (x.r->value & ~0xFF) | (kLimits[k] - 1);
    return kOk;
}

Status R92(Rule& x) { return G(x.e, 265, 0, 1) == 1 ? kNotAvailable : kOk; }
Status R93(Rule& x) { return Lock(x, 4) && Lock(x, 5) ? kRefused : kOk; }

Status R94(Rule& x)
{
    if (G(x.e, 271, 0, 0) == 1)
        return kNotAvailable;
    if (x.r->channel == 0 || In(x.r->channel, 49, 56) || In(x.r->value, 49, 56))
        return kOutOfRange;
    return CollectionProtect(x, 5);
}

Status R95(Rule& x) { return CollectionProtect(x, 6); }

#undef CHECK

// Rows that only act while related procedures are on, and rows that always act.
template <Status (*F)(Rule&), bool Always = false>
Status Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    CElement* el = r->elementId < data::kElementCount ? e[r->elementId] : nullptr;
    if (el == nullptr)
        return kOutOfRange;
    CMixerMemory& m = *el->Memory();
    if (!Always && !(m.Context().flags & kCtxRelatedOn))
        return kOk;
    Rule x{e, r, planes, m};
    return F(x);
}

constexpr ExceptionProc kExceptionProcs[kExceptionProcCount] = {
    nullptr,                    // 0
    Proc<R1>,                   // 1
    Proc<R2>,                   // 2
    Proc<Allow>,                // 3
    Proc<R4>,                   // 4
    Proc<R5>,                   // 5
    Proc<R6>,                   // 6
    Proc<OnSafe<111, 337>>,     // 7
    Proc<Allow>,                // 8
    Proc<Allow>,                // 9
    Proc<OnSafe<39, 333>>,      // 10
    Proc<R11>,                  // 11
    Proc<OnSafe<81, 335>>,      // 12
    Proc<OnSafe<62, 334>>,      // 13
    Proc<OnSafe<95, 336>>,      // 14
    Proc<R15>,                  // 15
    Proc<R16, true>,            // 16
    Proc<R17>,                  // 17
    Proc<R18>,                  // 18
    Proc<R19>,                  // 19
    Proc<R20>,                  // 20
    nullptr,                    // 21
    Proc<R22, true>,            // 22
    Proc<R23>,                  // 23
    Proc<R24>,                  // 24
    Proc<R25>,                  // 25
    Proc<R26>,                  // 26
    Proc<R27>,                  // 27
    Proc<R28>,                  // 28
    Proc<R29>,                  // 29
    Proc<R30>,                  // 30
    Proc<R31>,                  // 31
    Proc<R32>,                  // 32
    Proc<R33, true>,            // 33
    Proc<R34>,                  // 34
    Proc<R35>,                  // 35
    Proc<R36>,                  // 36
    Proc<R37>,                  // 37
    Proc<R38, true>,            // 38
    Proc<R39>,                  // 39
    Proc<R40>,                  // 40
    Proc<R41>,                  // 41
    Proc<R42>,                  // 42
    Proc<R43>,                  // 43
    Proc<R44>,                  // 44
    Proc<R45>,                  // 45
    Proc<SafeKind<16>>,         // 46
    Proc<R47>,                  // 47
    Proc<R48>,                  // 48
    Proc<SafeKind<8>>,          // 49
    Proc<SafeKind<512>>,        // 50
    Proc<SafeKind<1>>,          // 51
    Proc<SafeKind<32>>,         // 52
    Proc<SafeKind<64>>,         // 53
    Proc<R54>,                  // 54
    Proc<PairedOff<76>>,        // 55
    Proc<PairedOff<28>>,        // 56
    Proc<R57>,                  // 57
    Proc<R58>,                  // 58
    Proc<R59>,                  // 59
    Proc<R60>,                  // 60
    Proc<R61>,                  // 61
    Proc<R62>,                  // 62
    Proc<R63>,                  // 63
    Proc<R64>,                  // 64
    Proc<SafeKind<4>>,          // 65
    Proc<R66>,                  // 66
    Proc<R67>,                  // 67
    Proc<R68>,                  // 68
    Proc<R69>,                  // 69
    Proc<SafeKind<8>>,          // 70
    Proc<R71>,                  // 71
    Proc<R72>,                  // 72
    Proc<R73>,                  // 73
    Proc<SafeKind<1>>,          // 74
    Proc<R75, true>,            // 75
    Proc<R76>,                  // 76
    Proc<R77>,                  // 77
    nullptr,                    // 78
    Proc<R79>,                  // 79
    Proc<R80>,                  // 80
    Proc<R81, true>,            // 81
    Proc<R82>,                  // 82
    Proc<R83>,                  // 83
    Proc<R84>,                  // 84
    Proc<R85>,                  // 85
    Proc<R86>,                  // 86
    Proc<PairedOff<90>>,        // 87
    Proc<R88>,                  // 88
    Proc<R89>,                  // 89
    nullptr,                    // 90
    Proc<R91>,                  // 91
    Proc<R92>,                  // 92
    Proc<R93, true>,            // 93
    Proc<R94>,                  // 94
    Proc<R95, true>,            // 95
};

} // namespace

const ExceptionProc* ExceptionProcTable()
{
    return kExceptionProcs;
}

bool memSplitSource(uint32_t n, uint32_t* index, uint32_t* element)
{
    if (n == 0)
        return false;
    if (n <= 64)
        *element = 125, *index = n - 1;
    else if (n <= 120)
        *element = 126, *index = n - 65;
    else if (n <= 156)
        *element = 133, *index = n - 121;
    else
        *element = 134, *index = n - 157;
    return true;
}

bool memIsPortFlagged(ElementTable e, const ValueRecord* r)
{
    const int32_t source = G(e, 138, r->channel, 0);
    if (In(source, 57, 80))
        return G(e, 199, uint32_t(source - 57), 0) != 0;
    if (In(source, 89, 92))
        return G(e, 200, uint32_t(source - 89), 0) != 0;
    return false;
}

} // namespace kx3b
