#include "PairLink.h"

namespace kx3b::rules {

const LinkRow kInputDynamicsRow{25, 0, 1, {44}, {45}, {43}};
const LinkRow kInputFilterRow{25, 1, 1, {46}, {47}, {30}};
const LinkRow kInputEqRow{25, 1, 1, {46}, {48}, {30}};
const LinkRow kGeqRow{26, 2, 1, {115}, {115}, {115}};
const LinkRow kGeqEqRow{26, 2, 1, {115}, {116}, {116}};
const LinkRow kOutputDynamicsRows[3] = {{26, 0, 3, {64, 83, 97}, {65, 84, 98}, {63, 82, 96}},
                                        {26, 0, 3, {83, 64, 97}, {84, 65, 98}, {82, 63, 96}},
                                        {26, 0, 3, {97, 64, 83}, {98, 65, 84}, {96, 63, 82}}};
const LinkRow kOutputEqRows[3] = {{26, 1, 3, {66, 85, 99}, {67, 86, 100}, {28, 76, 90}},
                                  {26, 1, 3, {85, 66, 99}, {86, 67, 100}, {76, 28, 90}},
                                  {26, 1, 3, {99, 66, 85}, {100, 67, 86}, {90, 28, 76}}};

namespace {

bool GroupOn(ElementTable e, const LinkRow& row, int32_t n)
{
    return n > 0 && n <= 32 && ((uint32_t(G(e, row.switchElement, 0, row.switchParameter)) >> (n - 1)) & 1u);
}

// Writes the record's value to every channel of a kind holding group n and
// continues through pairs into the partners' groups not yet visited.
void Walk(ElementTable e, const ValueRecord* r, uint32_t planes, const LinkRow& row, uint32_t k, int32_t n,
          uint32_t& visited)
{
    if (n <= 0 || n > 31)
        return;
    visited |= 1u << n;
    for (uint32_t ch = 0; ch < Channels(e, row.link[k]); ++ch) {
        if (G(e, row.link[k], ch, 0) != n)
            continue;
        if (!(row.data[k] == r->elementId && ch == r->channel))
            W(e, row.data[k], ch, r->parameter, r->value, planes);
        const int32_t m = G(e, row.link[k], Partner(ch), 0);
        if (m != n && m > 0 && m <= 31 && !(visited & (1u << m)) && PairOn(e, row.pair[k], ch))
            Walk(e, r, planes, row, k, m, visited);
    }
}

} // namespace

bool PairOn(ElementTable e, uint32_t pairElement, uint32_t channel, uint32_t parameter)
{
    return pairElement != 0 && G(e, pairElement, channel, parameter) != 0;
}

bool PairFollow(ElementTable e, const ValueRecord* r, uint32_t planes, uint32_t pairElement, uint32_t pairParameter)
{
    const CElement* x = e[0]->Memory()->Element(r->elementId);
    if (x == nullptr || x->GetPairClass(r->parameter) == 0 || !PairOn(e, pairElement, r->channel, pairParameter))
        return false;
    return W(e, r->elementId, Partner(r->channel), r->parameter, r->value, planes) == kOk;
}

bool PairFollowIfSet(ElementTable e, const ValueRecord* r, uint32_t planes, uint32_t flagElement,
                     uint32_t flagParameter)
{
    if (CurrentMemoryValue(e, flagElement, r->channel, flagParameter) == 0)
        return false;
    return W(e, r->elementId, Partner(r->channel), r->parameter, r->value, planes) == kOk;
}

void PairGang(ElementTable e, ValueRecord* r, uint32_t planes, uint32_t modeParameter)
{
    const int32_t mode = G(e, r->elementId, r->channel, modeParameter);
    const uint32_t p = Partner(r->channel);
    if (mode == 3) {
        W(e, r->elementId, p, r->parameter, r->value, planes);
        return;
    }
    if (mode != 1 && mode != 2)
        return;
    const CElement* x = e[0]->Memory()->Element(r->elementId);
    const int32_t current = G(e, r->elementId, r->channel, r->parameter);
    const int32_t other = G(e, r->elementId, p, r->parameter);
    const int32_t lo = x->GetMin(r->parameter, p), hi = x->GetMax(r->parameter, p);
    int32_t step = r->value - current;
    if (step == 0)
        return;
    if (mode == 1) {
        const int32_t target = std::min(std::max(other + step, lo), hi);
        step = target - other;
    } else if (other - step < lo || other - step > hi) {
        step = 0;
    }
    r->value = current + step;
    if (step != 0)
        W(e, r->elementId, p, r->parameter, mode == 1 ? other + step : other - step, planes);
}

void MatrixSendPair(ElementTable e, const ValueRecord* r, uint32_t planes, uint32_t pairElement)
{
    if (!PairOn(e, 76, r->parameter))
        return;
    W(e, r->elementId, r->channel, r->parameter ^ 1u, r->value, planes);
    if (PairOn(e, pairElement, r->channel)) {
        W(e, r->elementId, Partner(r->channel), r->parameter, r->value, planes);
        W(e, r->elementId, Partner(r->channel), r->parameter ^ 1u, r->value, planes);
    }
}

void LinkJoin(ElementTable e, const ValueRecord* r, uint32_t planes, const LinkRow& row, uint32_t channel)
{
    const int32_t n = r->value;
    if (n == 0)
        return;
    for (uint32_t k = 0; k < row.kinds; ++k)
        for (uint32_t ch = 0; ch < Channels(e, row.link[k]); ++ch) {
            if (k == 0 && ch == channel)
                continue;
            if (G(e, row.link[k], ch, 0) != n)
                continue;
            for (uint32_t q = 0; q < Params(e, row.data[0]); ++q)
                W(e, row.data[0], channel, q, G(e, row.data[k], ch, q), planes);
            if (row.link[0] == 115)
                W(e, 114, channel, 0, G(e, 114, ch, 0), planes);
            return;
        }
}

void LinkPropagate(ElementTable e, const ValueRecord* r, uint32_t planes, const LinkRow& row)
{
    const int32_t n = G(e, row.link[0], r->channel, 0);
    if (n == 0 || !GroupOn(e, row, n))
        return;
    for (uint32_t k = 0; k < row.kinds; ++k)
        for (uint32_t ch = 0; ch < Channels(e, row.link[k]); ++ch)
            if (G(e, row.link[k], ch, 0) == n && !(row.data[k] == r->elementId && ch == r->channel))
                W(e, row.data[k], ch, r->parameter, r->value, planes);
}

void LinkPropagateThroughPairs(ElementTable e, const ValueRecord* r, uint32_t planes, const LinkRow& row,
                               uint32_t pairElement)
{
    const int32_t n = G(e, row.link[0], r->channel, 0);
    if (n == 0 || !GroupOn(e, row, n)) {
        PairFollow(e, r, planes, pairElement, 0);
        return;
    }
    uint32_t visited = 0;
    for (uint32_t k = 0; k < row.kinds; ++k)
        Walk(e, r, planes, row, k, n, visited);
}

void CopyChannelToPartner(ElementTable e, uint32_t element, uint32_t from, uint32_t to, uint32_t planes)
{
    for (uint32_t q = 0; q < Params(e, element); ++q)
        Forced(e, element, to, q, G(e, element, from, q), planes);
}

void UpdateChannelOnState(ElementTable e, uint32_t onElement, uint32_t summaryElement, uint32_t channel,
                          uint32_t planes)
{
    MainBufferOverride live(e);
    W(e, summaryElement, channel, 0, memIsChannelOn(e, onElement, channel) ? 1 : 0, planes);
}

void UpdateAllChannelOnStates(ElementTable e, uint32_t planes)
{
    static constexpr uint32_t kRows[4][2] = {{37, 339}, {60, 340}, {79, 341}, {93, 342}};
    for (const auto& row : kRows)
        for (uint32_t ch = 0; ch < Channels(e, row[0]); ++ch)
            UpdateChannelOnState(e, row[0], row[1], ch, planes);
}

} // namespace kx3b::rules
