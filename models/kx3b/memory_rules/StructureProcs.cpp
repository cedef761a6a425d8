// Rules that change the structure of the mix: pairs switched on and off,
// mono and stereo mixes, and the small switch groups around them.
#include "PairLink.h"
#include "Rules.h"

namespace kx3b::rules {

namespace {

int32_t SendPanFor(ElementTable e, uint32_t input, uint32_t mix, bool typeOne)
{
    const int32_t mode = G(e, 38, input, 0);
    const uint32_t partner = Partner(input);
    if (typeOne)
        return G(e, 54, input, 1) != 0 && G(e, 54, partner, 1) != 0 && mode == 3 ? G(e, 38, input, 1) : 0;
    if (G(e, 54, input, 2) != 0 || (G(e, 54, partner, 2) != 0 && mode == 3))
        return G(e, 38, input, 1);
    if (mode != 3 && PairOn(e, 30, input)) {
        const CElement* send = e[0]->Memory()->Element(55);
        return (input & 1) ? send->GetMax(mix / 2, input) : send->GetMin(mix / 2, input);
    }
    return 0;
}

} // namespace

void SetMixType(ElementTable e, uint32_t mix, int32_t type, uint32_t planes)
{
    if (type == 1)
        W(e, 29, mix, 0, 1, planes);
    for (uint32_t m : {mix, Partner(mix)})
        for (uint32_t in = 0; in < Channels(e, 54); ++in) {
            W(e, 54, in, 3 * m + 4, 0, planes);
            W(e, 54, in, 3 * m + 3, type == 1 ? 0 : 1, planes);
            W(e, 54, in, 3 * m + 5, type == 1 ? 823 : 0, planes);
            W(e, 55, in, m / 2, SendPanFor(e, in, m, type == 1), planes);
        }
    W(e, 29, Partner(mix), 0, type, planes);
}

// 92: switching a pair on or off.
bool PairSwitchProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t c = r->channel, p = Partner(c);
    if (r->parameter == 0 && r->value == 0) {
        if (r->elementId == 28)
            for (uint32_t in = 0; in < Channels(e, 55); ++in)
                W(e, 55, in, c / 2, 0, planes);
        const uint32_t balance = r->elementId == 28 ? 61 : r->elementId == 76 ? 80 : r->elementId == 90 ? 94 : 0;
        if (balance != 0) {
            W(e, balance, c, 0, 0, planes);
            W(e, balance, p, 0, 0, planes);
        }
    }
    W(e, r->elementId, p, r->parameter, r->value, planes);
    if (r->value == 0) {
        const uint32_t dynamics = r->elementId == 28 ? 63 : r->elementId == 76 ? 82 : r->elementId == 90 ? 96 : 0;
        for (uint32_t ch : {c, p}) {
            if (dynamics != 0) {
                W(e, dynamics, ch, 0, 0, planes);
            } else if (r->elementId == 30 || r->elementId == 31) {
                W(e, 41, ch, 0, 0, planes);
                W(e, 43, ch, 0, 0, planes);
            }
        }
    }
    return true;
}

// 80: a mix becomes mono (0) or stereo (1) together with its partner.
bool MixTypeProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    SetMixType(e, r->channel, r->value, planes);
    return true;
}

// 79, 145: sends to matrices of paired sources.
bool MixToMatrixProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    MatrixSendPair(e, r, planes, 28);
    return true;
}
bool StereoToMatrixProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    MatrixSendPair(e, r, planes, 90);
    return true;
}

// 93, 94: channel-group selectors: channel 0 is all; outputs follow their pairs.
bool SelectorProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const bool mixes = r->elementId == 150 || r->elementId == 152;
    if (r->channel == 0 && r->value == 1)
        for (uint32_t ch = 1; ch <= 13; ++ch)
            W(e, r->elementId, ch, r->parameter, 0, planes);
    if (r->channel >= 1 && r->channel <= 13 && r->value == 1)
        W(e, r->elementId, 0, r->parameter, 0, planes);
    const uint32_t last = mixes ? 47 : 31;
    if (r->channel >= 24 && r->channel <= last && PairOn(e, mixes ? 28 : 76, r->channel - 24))
        W(e, r->elementId, Partner(r->channel), r->parameter, r->value, planes);
    return true;
}

// 83: two radio groups within element 267.
bool RadioGroup267Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->value != 1)
        return true;
    if (r->parameter >= 1 && r->parameter <= 3) {
        for (uint32_t q = 1; q <= 3; ++q)
            if (q != r->parameter)
                W(e, 267, r->channel, q, 0, planes);
    } else if (r->parameter == 4 || r->parameter == 5) {
        W(e, 267, r->channel, r->parameter == 4 ? 5 : 4, 0, planes);
    }
    return true;
}

// 82: elements 268 and 270 hold one value across all their channels.
bool SharedValueProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    for (uint32_t el : {268u, 270u})
        for (uint32_t ch = 0; ch < Channels(e, el); ++ch)
            if (!(el == r->elementId && ch == r->channel))
                W(e, el, ch, r->parameter, r->value, planes);
    return true;
}

// 124: on-state groups of the channel kinds.
bool OnGroupProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    static constexpr uint32_t kRows[4][4] = {{202, 30, 37, 339}, {203, 28, 60, 340}, {204, 76, 79, 341},
                                             {205, 90, 93, 342}};
    for (const auto& row : kRows) {
        if (row[0] != r->elementId)
            continue;
        if (PairFollowIfSet(e, r, planes, row[1], 0))
            UpdateChannelOnState(e, row[2], row[3], Partner(r->channel), planes);
        W(e, r->elementId, r->channel, r->parameter, r->value, planes);
        UpdateChannelOnState(e, row[2], row[3], r->channel, planes);
    }
    return true;
}

// 31, 33: followers by channel range.
bool InputRangeFollowProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (PairOn(e, 30, r->channel))
        W(e, r->elementId, Partner(r->channel), r->parameter, r->value, planes);
    return true;
}
bool OutputRangeFollowProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t c = r->channel;
    const bool on = c < 24 ? PairOn(e, 28, c) : c < 32 ? PairOn(e, 76, c - 24) : PairOn(e, 90, c - 32);
    if (on)
        W(e, r->elementId, Partner(c), r->parameter, r->value, planes);
    return true;
}

} // namespace kx3b::rules
