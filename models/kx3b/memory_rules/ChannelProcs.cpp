// Channel strip rules: paired channels and link groups stay alike, and the
// on states, DCA counts, fader shadows and fader offsets follow each write.
#include <algorithm>

#include "FaderLaw.h"
#include "PairLink.h"
#include "Rules.h"

namespace kx3b::rules {

namespace {

struct FaderRow {
    uint32_t fader, shadow, pair, cue, offset, reference;
};
constexpr FaderRow kFaderRows[5] = {{39, 333, 30, 207, 260, 361}, {62, 334, 28, 208, 261, 362},
                                    {81, 335, 76, 209, 262, 363}, {95, 336, 90, 210, 263, 364},
                                    {111, 337, 0, 211, 264, 365}};

const FaderRow* FaderRowOf(uint32_t element)
{
    for (const FaderRow& row : kFaderRows)
        if (row.fader == element || row.offset == element)
            return &row;
    return nullptr;
}

// The output kind (0 mix, 1 matrix, 2 stereo) of an element among three.
uint32_t KindOf(uint32_t element, uint32_t mix, uint32_t matrix)
{
    return element == mix ? 0 : element == matrix ? 1 : 2;
}

constexpr uint32_t kOutputPairs[3] = {28, 76, 90};
constexpr uint32_t kOutputDynamicsPairs[3] = {63, 82, 96};

struct OnRow {
    uint32_t pair, on, summary;
};
OnRow OnRowOf(uint32_t element)
{
    switch (element) {
    case 60: case 226: case 74: return {28, 60, 340};
    case 79: case 227: case 88: return {76, 79, 341};
    case 93: case 228: case 107: return {90, 93, 342};
    default: return {30, 37, 339};
    }
}

// Writes 0 into an EQ (or filter) parameter and carries it through the link group.
void ClearLinked(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter, const LinkRow& row,
                 uint32_t pair, uint32_t planes)
{
    ValueRecord z{element, channel, parameter, 0};
    W(e, element, channel, parameter, 0, planes);
    LinkPropagateThroughPairs(e, &z, planes, row, pair);
}

} // namespace

bool FaderProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const FaderRow* row = FaderRowOf(r->elementId);
    if (row == nullptr)
        return true;
    const uint32_t c = r->channel;
    const bool paired = PairOn(e, row->pair, c);
    W(e, row->shadow, c, r->parameter, r->value, planes);
    if (paired) {
        W(e, row->fader, Partner(c), r->parameter, r->value, planes);
        W(e, row->shadow, Partner(c), r->parameter, r->value, planes);
    }
    if (G(e, 206, 0, 13) != 0 && !UsesEditBuffer(e, row->fader) && r->value != 0 && G(e, row->cue, c, 0) != 0) {
        RunRelated(e, row->cue, c, 0, 0, planes);
        W(e, row->cue, c, 0, 0, planes);
    }
    if (G(e, 265, 0, 1) == 0 && G(e, row->offset, c, 0) == 1) {
        const int32_t offset = FaderOffset(r->value, G(e, row->reference, c, 0));
        W(e, row->offset, c, 1, offset / 10, planes);
        if (paired)
            W(e, row->offset, Partner(c), 1, offset / 10, planes);
    }
    return true;
}

bool FaderOffsetProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const FaderRow* row = FaderRowOf(r->elementId);
    if (row == nullptr || r->parameter != 0 || r->value != 1)
        return true;
    const uint32_t c = r->channel;
    const bool paired = PairOn(e, row->pair, c);
    auto write = [&](uint32_t element, uint32_t ch, uint32_t p, int32_t v) {
        W(e, element, ch, p, v, planes);
        if (row->pair != 0 && PairOn(e, row->pair, ch)) {
            ValueRecord f{element, ch, p, v};
            PairFollow(e, &f, planes, row->pair, 0);
        }
    };
    if (G(e, 265, 0, 1) == 0) {
        write(row->offset, c, 1, 0);
        if (paired)
            write(row->offset, Partner(c), 1, 0);
    }
    write(row->reference, c, 0, G(e, row->fader, c, 0));
    if (paired)
        write(row->reference, Partner(c), 0, G(e, row->fader, Partner(c), 0));
    return true;
}

// 34: the input attenuator: gang mode to the partner, the level ganged.
bool InputAttenuatorProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter == 0) {
        W(e, r->elementId, Partner(r->channel), 0, r->value, planes);
        return true;
    }
    if (r->parameter == 1) {
        PairGang(e, r, planes, 0);
        return true;
    }
    return false;
}

// 21: delays: the on switch by pair, the gang mode to the partner, the time ganged.
bool DelayProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    switch (r->parameter) {
    case 0: {
        uint32_t pair = 0;
        const CElement* x = e[0]->Memory()->Element(r->elementId);
        if (x->GetPairElement(0, &pair) == kOk && pair != 0)
            PairFollow(e, r, planes, pair, 0);
        else
            W(e, r->elementId, Partner(r->channel), 0, r->value, planes);
        return true;
    }
    case 1: W(e, r->elementId, Partner(r->channel), 1, r->value, planes); return true;
    case 2: PairGang(e, r, planes, 1); return true;
    default: return false;
    }
}

// 10: balances always mirror to the partner.
bool BalanceProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    W(e, r->elementId, Partner(r->channel), r->parameter, r->value, planes);
    return true;
}

// 35, 66, 56, 134: a dynamics link number joins its group.
bool DynamicsLinkProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const LinkRow& row = r->elementId == 44 ? kInputDynamicsRow : kOutputDynamicsRows[KindOf(r->elementId, 64, 83)];
    LinkJoin(e, r, planes, row, r->channel);
    if (PairOn(e, row.pair[0], r->channel))
        LinkJoin(e, r, planes, row, Partner(r->channel));
    PairFollow(e, r, planes, row.pair[0], 0);
    return true;
}

// 36, 67, 57, 135: a dynamics pair copies the link and settings to the partner.
bool DynamicsPairProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const LinkRow& row = r->elementId == 43 ? kInputDynamicsRow : kOutputDynamicsRows[KindOf(r->elementId, 63, 82)];
    if (r->value == 1) {
        CopyChannelToPartner(e, row.link[0], r->channel, Partner(r->channel), planes);
        CopyChannelToPartner(e, row.data[0], r->channel, Partner(r->channel), planes);
    }
    W(e, r->elementId, Partner(r->channel), r->parameter, r->value, planes);
    return true;
}

// 37, 68, 58, 136: compressor settings through the link group and the dynamics pair.
bool CompressorProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const bool input = r->elementId == 45;
    const LinkRow& row = input ? kInputDynamicsRow : kOutputDynamicsRows[KindOf(r->elementId, 65, 84)];
    if (r->parameter == 1 && r->value == 1)
        W(e, r->elementId, Partner(r->channel), 1, 1, planes);
    LinkPropagateThroughPairs(e, r, planes, row, row.pair[0]);
    return true;
}

// 39, 70, 60, 138: an EQ link number joins its group.
bool EqLinkProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const bool input = r->elementId == 46;
    const uint32_t pair = input ? 30 : kOutputPairs[KindOf(r->elementId, 66, 85)];
    const bool paired = PairOn(e, pair, r->channel);
    for (uint32_t ch : {r->channel, Partner(r->channel)}) {
        if (ch != r->channel && !paired)
            break;
        if (input) {
            LinkJoin(e, r, planes, kInputFilterRow, ch);
            LinkJoin(e, r, planes, kInputEqRow, ch);
        } else {
            LinkJoin(e, r, planes, kOutputEqRows[KindOf(r->elementId, 66, 85)], ch);
        }
    }
    PairFollow(e, r, planes, pair, 0);
    return true;
}

// 40, 71, 61, 139: EQ values through the link group; parameter 0 is the flat command.
bool EqProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const bool input = r->elementId == 48;
    const uint32_t kind = input ? 0 : KindOf(r->elementId, 67, 86);
    const LinkRow& row = input ? kInputEqRow : kOutputEqRows[kind];
    const uint32_t pair = input ? 30 : kOutputPairs[kind];
    if (r->parameter != 0) {
        LinkPropagateThroughPairs(e, r, planes, row, pair);
        return true;
    }
    ProtectOverride off(e, false);
    if (input)
        ClearLinked(e, 47, r->channel, 0, kInputFilterRow, 30, planes);
    if (input || r->elementId == 86) {
        for (uint32_t p : {5u, 6u, 10u, 14u, 18u, 22u})
            ClearLinked(e, r->elementId, r->channel, p, row, pair, planes);
    } else {
        for (uint32_t p : {5u, 6u, 25u, 26u})
            ClearLinked(e, r->elementId, r->channel, p, row, pair, planes);
        for (uint32_t p = 10; p <= 42; p += 4)
            ClearLinked(e, r->elementId, r->channel, p, row, pair, planes);
    }
    return false;
}

// 42: the input gate pair.
bool GatePairProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t c = r->channel, p = Partner(c);
    const int32_t selected = G(e, 287, 0, 15);
    const bool groupOne = G(e, 206, 0, 4) == 1;
    if (r->value == 1) {
        CopyChannelToPartner(e, 42, c, p, planes);
        W(e, 212, p, 0, G(e, 212, c, 0), planes);
        if (groupOne && selected >= 0 && G(e, 212, uint32_t(selected), 0) == 1)
            RunRelated(e, 212, uint32_t(selected), 0, 1, planes);
    } else if (groupOne && selected >= 0 && G(e, 212, uint32_t(selected), 0) == 1) {
        W(e, r->elementId, c, r->parameter, r->value, planes);
        RunRelated(e, 212, uint32_t(selected), 0, 1, planes);
    }
    W(e, r->elementId, p, r->parameter, r->value, planes);
    return true;
}

// 43: the input gate follows both its pairs; the key-in floor of parameter 12.
bool GateProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    PairFollow(e, r, planes, 42, 1);
    PairFollow(e, r, planes, 41, 0);
    if (r->parameter == 7 && r->value == 1 && G(e, 42, r->channel, 12) < -540) {
        W(e, 42, r->channel, 12, -540, planes);
        if (G(e, 42, r->channel, 1) != 0 || PairOn(e, 41, r->channel))
            W(e, 42, Partner(r->channel), 12, -540, planes);
    }
    return true;
}

// 44: the input filter through its link group.
bool InputFilterProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    LinkPropagateThroughPairs(e, r, planes, kInputFilterRow, 30);
    return true;
}

// 45, 74: LCR switches and the LCR indicators of element 350.
bool LcrProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const bool input = r->elementId == 32;
    PairFollow(e, r, planes, input ? 30 : 28, 0);
    if (r->parameter != 0)
        return true;
    const uint32_t indicator = input ? 0 : 1;
    if (r->value != 0) {
        W(e, 350, indicator, 0, 1, planes);
        return true;
    }
    for (uint32_t ch = 0; ch < Channels(e, r->elementId); ++ch)
        if (ch != r->channel && G(e, r->elementId, ch, 0) != 0)
            return true;
    W(e, 350, indicator, 0, 0, planes);
    return true;
}

// 46, 47, 76, 64, 142: on and mute switches and their on-state summaries.
bool OnSwitchProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const OnRow row = OnRowOf(r->elementId);
    if (PairOn(e, row.pair, r->channel)) {
        W(e, r->elementId, Partner(r->channel), r->parameter, r->value, planes);
        UpdateChannelOnState(e, row.on, row.summary, Partner(r->channel), planes);
    }
    W(e, r->elementId, r->channel, r->parameter, r->value, planes);
    UpdateChannelOnState(e, row.on, row.summary, r->channel, planes);
    return true;
}

// 73, 63, 141: mute groups of the outputs.
bool OutputGroupProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const OnRow row = OnRowOf(r->elementId);
    const bool paired = PairOn(e, row.pair, r->channel);
    if (paired)
        W(e, r->elementId, Partner(r->channel), r->parameter, r->value, planes);
    if (r->parameter == 0) {
        W(e, r->elementId, r->channel, 0, r->value, planes);
        if (paired)
            UpdateChannelOnState(e, row.on, row.summary, Partner(r->channel), planes);
        UpdateChannelOnState(e, row.on, row.summary, r->channel, planes);
    }
    return true;
}

// 38, 69, 59, 137: DCA assignments, counted per DCA into element 112.
bool DcaAssignProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const bool input = r->elementId == 52;
    const uint32_t pair = input ? 30 : kOutputPairs[KindOf(r->elementId, 75, 89)];
    if (PairOn(e, pair, r->channel))
        W(e, r->elementId, Partner(r->channel), r->parameter, r->value, planes);
    static constexpr uint32_t kInputs[] = {52};
    static constexpr uint32_t kOutputs[] = {75, 89, 108};
    const uint32_t* elements = input ? kInputs : kOutputs;
    const size_t count = input ? 1 : 3;
    for (uint32_t bit = 0; bit < 8; ++bit) {
        int32_t n = (r->value >> bit) & 1;
        for (size_t i = 0; i < count; ++i)
            for (uint32_t ch = 0; ch < Channels(e, elements[i]); ++ch)
                if (!(elements[i] == r->elementId && ch == r->channel))
                    n += (G(e, elements[i], ch, 0) >> bit) & 1;
        W(e, 112, bit, input ? 0 : 1, n, planes);
    }
    W(e, r->elementId, r->channel, r->parameter, r->value, planes);
    UpdateAllChannelOnStates(e, planes);
    return true;
}

// 48, 77, 65, 143, 88, 89, 90: plain pair followers.
template <uint32_t Pair>
bool PairFollowProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    PairFollow(e, r, planes, Pair, 0);
    return true;
}
template bool PairFollowProc<30>(ElementTable, ValueRecord*, uint32_t);
template bool PairFollowProc<28>(ElementTable, ValueRecord*, uint32_t);
template bool PairFollowProc<76>(ElementTable, ValueRecord*, uint32_t);
template bool PairFollowProc<90>(ElementTable, ValueRecord*, uint32_t);

// 51: send pans follow the partner while the input is in pan mode 3.
bool InputSendPanProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (G(e, 38, r->channel, 0) == 3)
        W(e, 55, Partner(r->channel), r->parameter, r->value, planes);
    return true;
}

namespace {

bool MixTypeOne(ElementTable e, uint32_t mixPair) { return G(e, 29, 2 * mixPair, 0) == 1; }

bool Follows(ElementTable e, uint32_t input, uint32_t mixPair)
{
    return G(e, 54, input, MixTypeOne(e, mixPair) ? 1 : 2) != 0;
}

} // namespace

// 49: the input pan and its mirrors in the send pans.
bool InputPanProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t c = r->channel, p = Partner(c);
    const CElement* pan = e[0]->Memory()->Element(38);
    if (r->parameter == 0) {
        const int32_t v = r->value;
        const uint32_t even = c & ~1u, odd = c | 1u;
        if (v == 3) {
            for (uint32_t ch : {c, p}) {
                W(e, 38, ch, 1, 0, planes);
                W(e, 338, ch, 1, 0, planes);
                for (uint32_t i = 0; i < Params(e, 55); ++i)
                    W(e, 55, ch, i, 0, planes);
            }
        } else if (G(e, 38, c, 0) == 3) {
            const int32_t lo = pan->GetMin(1, even), hi = pan->GetMax(1, odd);
            W(e, 38, even, 1, lo, planes);
            W(e, 338, even, 1, lo, planes);
            W(e, 38, odd, 1, hi, planes);
            W(e, 338, odd, 1, hi, planes);
            const CElement* send = e[0]->Memory()->Element(55);
            for (uint32_t i = 0; i < Params(e, 55); ++i) {
                W(e, 55, even, i, send->GetMin(i, even), planes);
                W(e, 55, odd, i, send->GetMax(i, odd), planes);
            }
        }
        for (uint32_t ch : {c, p}) {
            W(e, 38, ch, 0, v, planes);
            W(e, 338, ch, 0, v, planes);
        }
    } else if (r->parameter == 1) {
        const bool ganged = G(e, 38, c, 0) != 0;
        if (ganged)
            PairGang(e, r, planes, 0);
        W(e, 38, c, 1, r->value, planes);
        W(e, 338, c, 1, r->value, planes);
        if (ganged)
            W(e, 338, p, 1, G(e, 38, p, 1), planes);
    } else {
        return false;
    }
    const int32_t ePan = G(e, 38, c, 1), fPan = G(e, 38, p, 1), mode = G(e, 38, c, 0);
    for (uint32_t i = 0; i < Params(e, 55); ++i) {
        const bool cf = Follows(e, c, i), pf = Follows(e, p, i);
        if (cf) {
            W(e, 55, c, i, ePan, planes);
            if (mode == 3 || pf)
                W(e, 55, p, i, fPan, planes);
        } else if (pf) {
            if (mode == 3)
                W(e, 55, c, i, ePan, planes);
            W(e, 55, p, i, fPan, planes);
        }
    }
    return true;
}

// 52: the input sends: pan-follow flags, send triples of mono and stereo mixes.
bool InputToMixProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t c = r->channel;
    const bool partnerFollows = PairOn(e, 30, c) || G(e, 38, c, 0) == 3;
    if (r->parameter == 1 || r->parameter == 2) {
        const bool typeOne = r->parameter == 1;
        if (r->value == 1 || typeOne) {
            for (uint32_t i = 0; i < Params(e, 55); ++i) {
                if (MixTypeOne(e, i) != typeOne)
                    continue;
                const bool on = r->value == 1;
                W(e, 55, c, i, on ? G(e, 38, c, 1) : 0, planes);
                if (partnerFollows)
                    W(e, 55, Partner(c), i, on ? G(e, 38, Partner(c), 1) : 0, planes);
            }
        }
    } else if (r->parameter >= 3) {
        const uint32_t m = (r->parameter - 3) / 3, k = (r->parameter - 3) % 3;
        if (G(e, 29, m, 0) == 1) {
            if (k == 1)
                r->value = 0;
            else if (k == 2)
                r->value = 823;
        }
        if (PairOn(e, 28, m)) {
            const uint32_t other = (m & 1) ? r->parameter - 3 : r->parameter + 3;
            W(e, 54, c, other, r->value, planes);
            if (PairOn(e, 30, c))
                W(e, 54, Partner(c), other, r->value, planes);
        }
    }
    PairFollow(e, r, planes, 30, 0);
    return true;
}

} // namespace kx3b::rules
