// Rules that change the structure of the mix: pairs switched on and off,
// mono and stereo mixes, and the small switch groups around them.
#include <algorithm>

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

void SetMixType(ElementTable e, uint32_t mix, int32_t type, uint32_t planes, bool fromSurround)
{
    if (type == 1 || fromSurround)
        W(e, 29, mix, 0, type, planes);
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
    SetMixType(e, r->channel, r->value, planes, false);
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


namespace {

uint32_t BusCount(int32_t mode) { return mode == 1 ? 4 : mode == 2 ? 6 : mode == 3 ? 8 : 0; }

// Partner pan mode by link mode (rows 0/5, 1/2, 3/4, 6/7) and the channel's pan mode.
int32_t PartnerPanMode(int32_t link, int32_t mode)
{
    static constexpr int8_t kRows[4][7] = {{0, 1, 2, 3, 4, 5, 6}, {0, 1, 3, 2, 4, 5, 6}, {1, 0, 2, 3, 5, 4, 6},
                                           {1, 0, 3, 2, 5, 4, 6}};
    const int row = (link == 0 || link == 5) ? 0 : (link == 1 || link == 2) ? 1 : (link == 3 || link == 4) ? 2 : 3;
    return mode >= 0 && mode < 7 ? kRows[row][mode] : mode;
}

// The partner's position (X, Y) by link mode.
void PartnerPosition(int32_t link, bool even, int32_t x, int32_t y, int32_t& px, int32_t& py)
{
    switch (link) {
    case 1: px = x, py = -y; break;
    case 2: px = -x, py = y; break;
    case 3: px = y, py = x; break;
    case 4: px = -y, py = -x; break;
    case 5: px = -x, py = -y; break;
    case 6: px = even ? y : -y, py = even ? -x : x; break;
    case 7: px = even ? -y : y, py = even ? x : -x; break;
    default: px = x, py = y; break;
    }
}

// The partner's p8 and p9 by link mode and pan mode f.
void PartnerDivergence(int32_t link, bool even, int32_t f, int32_t p8, int32_t p9, int32_t& q8, int32_t& q9)
{
    switch (link) {
    case 0: q8 = p8, q9 = p9; break;
    case 1: q8 = p8, q9 = f == 4 ? -p9 : p9; break;
    case 2: q8 = f == 5 ? -p8 : p8, q9 = p9; break;
    case 3: q8 = p9, q9 = p8; break;
    case 4: q8 = f == 4 ? -p9 : p9, q9 = f == 5 ? -p8 : p8; break;
    case 5: q8 = f == 5 ? -p8 : p8, q9 = f == 4 ? -p9 : p9; break;
    case 6: q8 = (!even && f == 4) ? -p9 : p9, q9 = even && f == 5 ? -p8 : p8; break;
    default: q8 = (even && f == 4) ? -p9 : p9, q9 = (!even && f == 5) ? -p8 : p8; break;
    }
}

// Derives and writes the partner's panner from the channel's values.
void DerivePartnerPanner(ElementTable e, uint32_t c, int32_t link, uint32_t planes, bool withMode, bool withXY)
{
    const uint32_t p = Partner(c);
    const bool even = (c & 1) == 0;
    const int32_t f = G(e, 50, c, 0);
    if (withMode)
        W(e, 50, p, 0, PartnerPanMode(link, f), planes);
    int32_t px, py;
    if (withXY) {
        PartnerPosition(link, even, G(e, 50, c, 6), G(e, 50, c, 7), px, py);
        W(e, 50, p, 6, px, planes);
        W(e, 50, p, 7, py, planes);
    }
    int32_t q8, q9;
    PartnerDivergence(link, even, f, G(e, 50, c, 8), G(e, 50, c, 9), q8, q9);
    W(e, 50, p, 8, q8, planes);
    W(e, 50, p, 9, q9, planes);
    PartnerPosition(link, even, G(e, 50, c, 10), G(e, 50, c, 11), px, py);
    W(e, 50, p, 10, px, planes);
    W(e, 50, p, 11, py, planes);
}

bool SelectedInPair(ElementTable e, uint32_t c, bool linked)
{
    const int32_t selected = G(e, 287, 0, 15);
    return selected == int32_t(c) || (linked && selected == int32_t(Partner(c)));
}

} // namespace

// 147: the surround mode gives its buses mix type 1 and returns the rest.
bool SurroundModeProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t oldCount = BusCount(G(e, 23, 0, 0));
    const int32_t mode = r->value;
    auto clearMixPairs = [&](uint32_t first, uint32_t last) {
        for (uint32_t m = first; m <= last; ++m)
            W(e, 28, m, 1, 0, planes);
    };
    switch (mode) {
    case 0:
        W(e, 221, 0, 0, 2, planes);
        W(e, 287, 0, 44, 0, planes);
        clearMixPairs(0, 7);
        break;
    case 1: W(e, 221, 0, 0, 1, planes); clearMixPairs(4, 7); break;
    case 2: W(e, 221, 0, 0, 0, planes); clearMixPairs(6, 7); break;
    case 3: W(e, 221, 0, 0, 3, planes); break;
    default: break;
    }
    W(e, 221, 0, 41, 0, planes);
    for (uint32_t ch = 0; ch < Channels(e, 223); ++ch)
        W(e, 223, ch, 2, 1, planes);
    const uint32_t first = G(e, 246, 0, 0) != 0 ? 8 : 0;
    const uint32_t n = BusCount(mode);
    W(e, 23, 0, 0, mode, planes);
    for (uint32_t b = 0; b < n; b += 2)
        SetMixType(e, first + b, 1, planes, true);
    for (uint32_t b = n; b < oldCount; b += 2)
        SetMixType(e, first + b, 0, planes, true);
    return true;
}

// 126: the first surround bus moves between the two banks of eight.
bool SurroundStartProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t n = BusCount(G(e, 23, 0, 0));
    if (n == 0)
        return true;
    const uint32_t bank = r->value != 0 ? 8 : 0, other = r->value != 0 ? 0 : 8;
    for (uint32_t b = 0; b < 8; b += 2)
        SetMixType(e, bank + b, b < n ? 1 : 0, planes, true);
    for (uint32_t b = 0; b < 8; b += 2)
        SetMixType(e, other + b, 0, planes, true);
    return true;
}

// 125: surround bus assignments stay a permutation; the inputs' sends swap with them.
bool SurroundBusProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const int32_t old = G(e, 247, r->channel, r->parameter);
    const CElement* x = e[0]->Memory()->Element(247);
    const uint32_t last = uint32_t(std::max(0, x->GetMax(r->parameter, r->channel)));
    for (uint32_t i = 0; i <= last && i < Channels(e, 247); ++i) {
        if (i == r->channel || G(e, 247, i, r->parameter) != r->value)
            continue;
        W(e, 247, i, r->parameter, old, planes);
        const uint32_t base = 24 * uint32_t(G(e, 246, 0, 0));
        const uint32_t a = base + 3 * r->channel + 3, b = base + 3 * i + 3;
        // The send switches change places; levels and positions stay with their mix.
        for (uint32_t in = 0; in < Channels(e, 54); ++in) {
            const int32_t va = G(e, 54, in, a), vb = G(e, 54, in, b);
            W(e, 54, in, a, vb, planes);
            W(e, 54, in, b, va, planes);
        }
        break;
    }
    return true;
}

// 50: the input surround panner and its linked pair.
bool SurroundPannerProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t c = r->channel, p = Partner(c);
    const bool linked = G(e, 50, c, 1) == 1;
    const int32_t mode = G(e, 23, 0, 0);
    auto followStereoPan = [&](uint32_t channel, bool nowLinked) {
        if (SelectedInPair(e, c, nowLinked) && mode != 0 && G(e, 287, 0, 44) == 1) {
            Core(e, 38, channel, 1, G(e, 50, channel, 6), planes);
            if (CElement* x = e[0]->Memory()->Element(38))
                x->MarkChanged(channel, 1, planes);
        }
    };
    switch (r->parameter) {
    case 0:
        W(e, 50, c, 0, r->value, planes);
        W(e, 50, c, 8, r->value == 5 ? -63 : 63, planes);
        W(e, 50, c, 9, 63, planes);
        W(e, 50, c, 10, 0, planes);
        W(e, 50, c, 11, 0, planes);
        if (linked)
            DerivePartnerPanner(e, c, G(e, 50, c, 2), planes, true, false);
        return true;
    case 1:
        if (r->value == 1) {
            DerivePartnerPanner(e, c, G(e, 50, c, 2), planes, true, true);
            followStereoPan(p, true);
        }
        W(e, 50, p, 1, r->value, planes);
        return true;
    case 2:
        if (linked) {
            DerivePartnerPanner(e, c, r->value, planes, true, true);
            followStereoPan(p, linked);
        }
        W(e, 50, p, 2, r->value, planes);
        return true;
    case 3:
        if (mode < 2)
            return false;
        PairFollow(e, r, planes, 30, 0);
        return true;
    case 4:
    case 5:
        if (G(e, 50, c, 12) == 1) {
            const uint32_t other = r->parameter == 4 ? 5 : 4;
            W(e, 50, c, other, r->value, planes);
            if (PairOn(e, 30, c))
                W(e, 50, p, other, r->value, planes);
        }
        PairFollow(e, r, planes, 30, 0);
        return true;
    case 6:
    case 7:
        W(e, 50, c, r->parameter, r->value, planes);
        if (linked)
            DerivePartnerPanner(e, c, G(e, 50, c, 2), planes, false, true);
        if (SelectedInPair(e, c, linked) && mode != 0 && G(e, 287, 0, 45) == 0 && G(e, 287, 0, 44) == 1) {
            if (r->parameter == 6 && !e[0]->Memory()->Element(38)->IsLocked(c, 1))
                Core(e, 38, c, 1, r->value, planes);
            else if (r->parameter == 7)
                Core(e, 38, p, 1, G(e, 50, p, 6), planes);
        }
        return true;
    case 8: case 9: case 10: case 11:
        W(e, 50, c, r->parameter, r->value, planes);
        if (linked)
            DerivePartnerPanner(e, c, G(e, 50, c, 2), planes, false, false);
        return true;
    case 12:
        if (r->value == 1) {
            W(e, 50, c, 5, G(e, 50, c, 4), planes);
            if (PairOn(e, 30, c))
                W(e, 50, p, 5, G(e, 50, p, 4), planes);
        }
        PairFollow(e, r, planes, 30, 0);
        return true;
    default: return true;
    }
}

// 75: the input mix set-up command; it always reads 0.
bool InputMixSetupProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter != 2 || r->value != 1)
        return true;
    r->value = 0;
    const uint32_t c = uint32_t(G(e, 290, 0, 0)), b = uint32_t(G(e, 290, 0, 1));
    const bool mixPaired = PairOn(e, 28, b);
    W(e, 56, b, 0, 1, planes);
    if (mixPaired)
        W(e, 56, Partner(b), 0, 1, planes);
    ProtectOverride quiet(e, true);
    const bool typeOne = G(e, 29, b, 0) == 1;
    for (uint32_t in = 0; in < Channels(e, 54); ++in) {
        const bool own = in == c || (in == Partner(c) && PairOn(e, 30, c));
        const int32_t level = own && !typeOne ? 0 : 823;
        const int32_t on = own && typeOne ? 0 : 1;
        for (uint32_t mix : {b, Partner(b)}) {
            if (mix != b && !mixPaired)
                continue;
            W(e, 54, in, 3 * mix + 5, level, planes);
            W(e, 54, in, 3 * mix + 3, on, planes);
        }
        if (mixPaired && !(G(e, 54, in, 2) != 0 || (G(e, 38, in, 0) == 3 && G(e, 54, Partner(in), 2) == 1)))
            W(e, 55, in, b / 2, G(e, 38, in, 1), planes);
    }
    return true;
}
} // namespace kx3b::rules
