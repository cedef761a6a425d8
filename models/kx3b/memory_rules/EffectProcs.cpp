// Effect units, the graphic EQ rack and the head amps.
#include <algorithm>

#include "PairLink.h"
#include "Rules.h"

namespace kx3b::rules {

namespace {

// Effect parameters shown as one pair for some types: changing one marks the other.
struct EffectPairMark {
    uint8_t parameter, marks;
    uint8_t types[3];
};
constexpr EffectPairMark kEffectPairMarks[] = {
    {11, 12, {7, 9, 10}}, {12, 11, {7, 9, 10}}, {12, 13, {21, 255, 255}}, {13, 14, {10, 255, 255}},
    {13, 12, {21, 255, 255}}, {14, 13, {10, 255, 255}}, {15, 16, {10, 255, 255}}, {16, 15, {10, 255, 255}},
    {16, 17, {39, 41, 255}}, {17, 18, {10, 255, 255}}, {17, 16, {39, 41, 255}}, {18, 17, {10, 255, 255}},
    {18, 19, {41, 255, 255}}, {19, 18, {41, 255, 255}}, {20, 21, {41, 255, 255}}, {21, 20, {41, 255, 255}},
};

void Mark(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter, uint32_t planes)
{
    if (CElement* x = e[0]->Memory()->Element(element))
        x->MarkChanged(channel, parameter, planes);
}

void MarkOtherTitleWords(ElementTable e, const ValueRecord* r, uint32_t planes, uint32_t words)
{
    for (uint32_t q = 0; q < words; ++q)
        if (q != r->parameter)
            Mark(e, r->elementId, r->channel, q, planes);
}

int32_t RoundToSix(int32_t v, bool upOnThree) { return upOnThree ? (v + 3) / 6 * 6 : v / 6 * 6; }

} // namespace

// 23: effect titles, the type's parameter maxima and the paired parameters.
bool EffectProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter <= 3) {
        MarkOtherTitleWords(e, r, planes, 4);
    } else if (r->parameter == 10) {
        W(e, 118, r->channel, 10, r->value, planes);
        const CElement* x = e[0]->Memory()->Element(118);
        for (uint32_t q = 11; q <= 42 && q < x->ParamCount(); ++q) {
            const int32_t max = x->GetMax(q, r->channel);
            if (G(e, 118, r->channel, q) > max)
                W(e, 118, r->channel, q, max, planes);
        }
    } else if (r->parameter >= 11 && r->parameter <= 21) {
        const int32_t type = G(e, 118, r->channel, 10);
        for (const EffectPairMark& m : kEffectPairMarks)
            if (m.parameter == r->parameter && std::find(std::begin(m.types), std::end(m.types), type) != std::end(m.types))
                Mark(e, 118, r->channel, m.marks, planes);
    }
    return true;
}

// 97: the effect return's switch 3 only for slots of kind 9.
bool EffectReturnProc(ElementTable e, ValueRecord* r, uint32_t)
{
    if (r->parameter != 3)
        return true;
    if (G(e, 307, r->channel, 0) == 9) {
        r->value = 1;
        return true;
    }
    return r->value != 1;
}

// 27: graphic EQ element 114 follows a linked neighbour.
bool Geq114Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (G(e, 115, r->channel, 0) != 0)
        W(e, 114, Partner(r->channel), r->parameter, r->value, planes);
    return true;
}

// 28: the graphic EQ bands: link number, flat command, range, bands.
bool Geq115Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t c = r->channel;
    switch (r->parameter) {
    case 0:
        if (r->value != 0) {
            LinkJoin(e, r, planes, kGeqEqRow, c);
            LinkJoin(e, r, planes, kGeqRow, c);
        } else if (const int32_t old = G(e, 115, c, 0); old != 0) {
            for (uint32_t ch = 0; ch < Channels(e, 115); ++ch)
                if (ch != c && G(e, 115, ch, 0) == old)
                    W(e, 115, ch, 0, 0, planes);
        }
        return true;
    case 2: {
        ProtectOverride off(e, false);
        for (uint32_t q = 4; q <= 34 && q < Params(e, 115); ++q) {
            ValueRecord z{115, c, q, 0};
            W(e, 115, c, q, 0, planes);
            LinkPropagate(e, &z, planes, kGeqRow);
        }
        return false;
    }
    case 3: {
        LinkPropagate(e, r, planes, kGeqRow);
        const int32_t hi = r->value == 1 ? 120 : r->value == 2 ? 60 : r->value == 3 ? 0 : 150;
        const int32_t lo = r->value == 1 ? -120 : r->value == 2 ? -60 : r->value == 3 ? -240 : -150;
        for (uint32_t q = 4; q <= 34 && q < Params(e, 115); ++q) {
            const int32_t v = G(e, 115, c, q);
            const int32_t clamped = std::clamp(v, lo, hi);
            if (clamped == v)
                continue;
            ValueRecord z{115, c, q, clamped};
            W(e, 115, c, q, clamped, planes);
            LinkPropagate(e, &z, planes, kGeqRow);
        }
        return true;
    }
    default: LinkPropagate(e, r, planes, kGeqRow); return true;
    }
}

// 91: the rack's parametric EQ; parameter 0 is its flat command.
bool Geq116Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter != 0) {
        LinkPropagate(e, r, planes, kGeqEqRow);
        return true;
    }
    ProtectOverride off(e, false);
    auto flat = [&](uint32_t q) {
        ValueRecord z{116, r->channel, q, 0};
        W(e, 116, r->channel, q, 0, planes);
        LinkPropagate(e, &z, planes, kGeqEqRow);
    };
    for (uint32_t q : {5u, 6u, 25u, 26u})
        flat(q);
    for (uint32_t q = 10; q <= 42; q += 4)
        flat(q);
    return false;
}

namespace {

bool HeadAmpBusy(ElementTable e)
{
    const CLibraryBase* lib = e[0]->Memory()->Library(11);
    uint32_t entry = 0;
    return lib != nullptr && lib->ReadRecallState(&entry);
}

void HeadAmpTypeTwo(ElementTable e, uint32_t unit, uint32_t planes)
{
    const CElement* x = e[0]->Memory()->Element(145);
    for (uint32_t q = 5; q <= 12; ++q) {
        const int32_t v = G(e, 145, unit, q);
        if (v % 6 == 0)
            continue;
        const int32_t rounded = std::clamp(RoundToSix(v, true), x->GetMin(q, unit), x->GetMax(q, unit));
        W(e, 145, unit, q, rounded, planes);
    }
}

} // namespace

// 1: head amp gains on multiples of 6 in type 2, and linked gain pairs.
bool HeadAmpProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (HeadAmpBusy(e))
        return true;
    const uint32_t u = r->channel;
    if (r->parameter == 0 && r->value == 2) {
        W(e, 145, u, 0, 2, planes);
        HeadAmpTypeTwo(e, u, planes);
    } else if (r->parameter >= 5 && r->parameter <= 12) {
        const uint32_t pairIndex = (r->parameter - 5) / 2;
        if (G(e, 145, u, 1 + pairIndex) != 0) {
            const uint32_t other = (r->parameter - 5) % 2 ? r->parameter - 1 : r->parameter + 1;
            const CElement* x = e[0]->Memory()->Element(145);
            const int32_t current = G(e, 145, u, r->parameter), partner = G(e, 145, u, other);
            const int32_t target = std::clamp(partner + (r->value - current), x->GetMin(other, u), x->GetMax(other, u));
            const int32_t step = target - partner;
            r->value = current + step;
            if (step != 0)
                W(e, 145, u, other, target, planes);
        }
    }
    return true;
}

// 108: the type mirror writes the head amp and applies its type rule.
bool HeadAmpTypeMirrorProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    W(e, 145, r->channel, r->parameter, r->value, planes);
    if (r->parameter == 0 && r->value == 2 && !HeadAmpBusy(e))
        HeadAmpTypeTwo(e, r->channel, planes);
    return true;
}

// 107: element 167 mirrored into 144.
bool HeadAmpMirrorProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    W(e, 144, r->channel, r->parameter, r->value, planes);
    return true;
}

} // namespace kx3b::rules
