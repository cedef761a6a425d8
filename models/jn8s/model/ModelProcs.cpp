// The JN8S model's value get procedures and initial data setters.

#include "ModelProcs.h"

#include "JN8SModelTable.h"
#include "Jn8sSupport.h"
#include "RelatedProcs.h"

namespace jn8s {
namespace {

constexpr uint32_t kAll = 2047;

uint32_t Channels(CElement* const* el, uint32_t id) { return el[id]->GetChannelCount(); }
uint32_t Params(CElement* const* el, uint32_t id) { return el[id]->GetParamCount(); }

// A write of the setters; a channel or parameter the element lacks is left out.
void Put(CElement* const* el, uint32_t id, uint32_t ch, uint32_t prm, int32_t v, uint32_t planes = kAll) {
    if (ch < Channels(el, id) && prm < Params(el, id))
        el[id]->SetValue(ch, prm, v, planes, 0);
}

uint32_t Edition(CElement* const* el) { return static_cast<uint32_t>(Raw(el, 438, 0, 1)); }

// ---- get procedures: what a parameter reads as ----

MemStatus Unchanged(CElement* const*, ChangeRecord&) { return kOk; }

template <uint32_t Source>
MemStatus Mirror(CElement* const* el, ChangeRecord& r) {
    if (r.channel < Channels(el, Source) && r.parameter < Params(el, Source))
        r.value = Raw(el, Source, r.channel, r.parameter);
    return kOk;
}

MemStatus EditionLimitedRoute(CElement* const* el, ChangeRecord& r) {
    if (Edition(el) != kSecondEditionCode && r.value > 66)
        r.value = 0;
    return kOk;
}

MemStatus EditionLimitedPort(CElement* const* el, ChangeRecord& r) {
    const int32_t limit = Edition(el) == kSecondEditionCode ? 48 : 56;
    if (r.value <= limit)
        r.value = 0;
    return kOk;
}

// A paired bus's even send reads as its partner's (the send three parameters before).
template <uint32_t PairElement>
MemStatus PartnerSend(CElement* const* el, ChangeRecord& r) {
    if (r.parameter < 3)
        return kOk;
    const uint32_t bus = (r.parameter - 3) / 3;
    if (bus < Channels(el, PairElement) && el[PairElement]->GetValueNoLock(bus, 0, false) == 1)
        r.value = el[r.elementId]->GetValueNoLock(r.channel, r.parameter - 3, false);
    return kOk;
}

MemStatus ChangeMark(CElement* const* el, ChangeRecord& r) {
    if (el[r.elementId]->TestAndClearChanged(r.channel, r.parameter, 16, false))
        r.value = 1;
    return kOk;
}

MemStatus StatusWord(CElement* const* el, ChangeRecord& r) {
    if (r.channel == 0 && Raw(el, 306, 0, 44) != 0)
        r.value &= ~2;
    return kOk;
}

// ---- initial data setters, run in order by every reset ----

void DefaultsOf159(CElement* const* el) {
    for (uint32_t c = 0; c < Channels(el, 159); ++c)
        for (uint32_t p : {1u, 2u})
            Put(el, 159, c, p, el[159]->GetStaticDefault(p));
}

void DefaultsOf160(CElement* const* el) {
    for (uint32_t c = 0; c < Channels(el, 160); ++c)
        Put(el, 160, c, 2, el[160]->GetDefaultValue(c, 2));
}

void Nothing(CElement* const*) {}

void PanCopy(CElement* const* el) {
    for (uint32_t c = 0; c < Channels(el, 427) && c < Channels(el, 49); ++c)
        for (uint32_t p : {0u, 1u})
            Put(el, 427, c, p, Raw(el, 49, c, p), 10);
}

void StatusMinimums(CElement* const* el) {
    for (uint32_t c = 0; c < Channels(el, 336); ++c) {
        for (uint32_t p : {0u, 1u, 5u, 6u, 9u, 12u})
            if (p < Params(el, 336))
                Put(el, 336, c, p, el[336]->GetMin(p, c));
        Put(el, 336, c, 2, 0);
        Put(el, 336, c, 3, 0);
    }
}

void LayerCodes(CElement* const* el) {
    for (uint32_t c = 0; c <= 10; ++c)
        Put(el, 319, c, 0, static_cast<int32_t>(8 * c));
}

void FirstChannels(CElement* const* el) {
    for (uint32_t id : {166u, 167u, 168u, 169u})
        Put(el, id, 0, 0, 1);
}

// Port name codes: a stem and a running number in the last one or two characters.
uint32_t Code(const char text[4]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) | (uint32_t(uint8_t(text[2])) << 8) |
           uint8_t(text[3]);
}

uint32_t Numbered(char a, char b, uint32_t n) {
    const char text[4] = {a, b, n < 10 ? ' ' : char('0' + n / 10), char('0' + n % 10)};
    return Code(text);
}

void PortNames(CElement* const* el) {
    constexpr int32_t kBlank = 0x20202020;
    auto name = [&](uint32_t id, uint32_t ch, uint32_t code) {
        Put(el, id, ch, 0, static_cast<int32_t>(code));
        Put(el, id, ch, 1, kBlank);
    };
    for (uint32_t c = 0; c < 48; ++c)
        name(201, c, Numbered('A', 'D', c + 1));
    for (uint32_t pair = 0; pair < 4; ++pair) {
        const char left[4] = {'S', 'T', char('1' + pair), 'L'};
        name(201, 48 + 2 * pair, Code(left));
        name(201, 49 + 2 * pair, Code(left) + 6);  // 'L' + 6 = 'R'
    }
    for (uint32_t id : {202u, 203u})
        for (uint32_t c = 0; c < 48; ++c)
            name(id, c, Numbered('S', char('1' + c / 16), c % 16 + 1));
    name(204, 0, Code("2D1L"));
    name(204, 1, Code("2D1R"));
}

void CopyChannels(CElement* const* el, uint32_t from, uint32_t to) {
    for (uint32_t c = 0; c < Channels(el, from); ++c)
        Put(el, to, c, 0, el[from]->GetValueNoLock(c, 0, false));
}

void AccessDefaults163(CElement* const* el) {
    const int32_t values[8] = {1, 1, 5, 2, 2, 0, 0, 0};
    for (uint32_t c = 0; c < 8; ++c)
        Put(el, 163, c, 0, values[c]);
    CopyChannels(el, 163, 452);
    CopyChannels(el, 163, 454);
}

void AccessDefaults162(CElement* const* el) {
    static const uint32_t on[] = {0, 1, 2, 3, 4, 9, 12, 15, 16, 17, 18, 23, 24, 26, 28, 30, 31, 32, 35, 37, 41, 42, 46, 47};
    for (uint32_t c = 0; c < 48; ++c)
        Put(el, 162, c, 0, 0);
    for (uint32_t c : on)
        Put(el, 162, c, 0, 1);
    CopyChannels(el, 162, 451);
    CopyChannels(el, 162, 453);
}

void UnitNumbers(CElement* const* el) {
    for (uint32_t c = 0; c < 12; ++c)
        Put(el, 182, c, 0, static_cast<int32_t>(c % 6 + 1));
}

void SurroundLimits(CElement* const* el) {
    for (uint32_t p = 0; p < 3; ++p)
        Put(el, 290, 0, p, el[290]->GetMax(p, 0), 11);
    Put(el, 290, 1, 0, el[290]->GetMin(0, 1), 11);
    Put(el, 290, 1, 1, el[290]->GetMin(1, 1), 11);
    Put(el, 290, 1, 2, el[290]->GetMin(2, 1) + 7, 11);
}

void SlotPorts(CElement* const* el) {
    for (uint32_t c = 0; c < 6; ++c)
        for (uint32_t p = 0; p < 8; ++p)
            Put(el, 173, c, p, static_cast<int32_t>(c < 3 ? 25 + 8 * c + p : 65 + 8 * (c - 3) + p));
}

void RackOutputs(CElement* const* el) {
    for (uint32_t c : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 24u, 25u, 28u, 29u})
        Put(el, 211, c, 2, 1);
}

void MeterPoints(CElement* const* el) {
    const int32_t p0[8] = {0, 1, 2, 3, 0, 0, 0, 0}, p1[8] = {0, 1, 2, 3, 4, 5, 0, 0}, p2[8] = {0, 1, 2, 3, 4, 5, 6, 0};
    for (uint32_t c = 0; c < 8; ++c) {
        Put(el, 258, c, 0, p0[c]);
        Put(el, 258, c, 1, p1[c]);
        Put(el, 258, c, 2, p2[c]);
    }
}

void TimeWindows(CElement* const* el) {
    const int32_t rows[2][3] = {{75, 955, 0}, {108, 905, 0}};
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t p = 0; p < 3; ++p)
            Put(el, 463, c, p, rows[c][p]);
}

void AssignLists(CElement* const* el) {
    static const int32_t rows[12][3] = {{17, 24, 0}, {17, 25, 0}, {11, 0, 0}, {11, 0, 0}, {11, 0, 0}, {11, 0, 0},
                                        {11, 0, 0},  {22, 1, 0},  {8, 0, 0},  {8, 1, 0},  {21, 2, 0}, {2, 0, 1}};
    for (uint32_t id : {181u, 455u, 456u})
        for (uint32_t c = 0; c < 12; ++c)
            for (uint32_t p = 0; p < 3; ++p)
                Put(el, id, c, p, rows[c][p], 10);
}

// Setter 5: the layer map of the selected layer.
void LayerMap(CElement* const* el) {
    ApplyLayerRule(el, static_cast<uint32_t>(Raw(el, 306, 0, 50)), 10);
}

}  // namespace

const GetProc kGetProcs[15] = {
    Unchanged,           Mirror<121>,  Mirror<50>, Mirror<49>,          Mirror<94>,     Mirror<77>, Mirror<108>,
    Unchanged,           Unchanged,    EditionLimitedRoute, EditionLimitedPort, PartnerSend<36>, PartnerSend<33>,
    ChangeMark,          StatusWord,
};

const ElementProc kInitialDataProcs[18] = {
    DefaultsOf159, DefaultsOf160, Nothing,        PanCopy,      LayerMap,       StatusMinimums,
    LayerCodes,    FirstChannels, PortNames,      AccessDefaults163, AccessDefaults162, UnitNumbers,
    SurroundLimits, SlotPorts,    RackOutputs,    MeterPoints,  TimeWindows,    AssignLists,
};

}  // namespace jn8s
