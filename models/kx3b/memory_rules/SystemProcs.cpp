// Focus and recall-safe settings with their counters, date and time codes,
// titles, word clock, monitor links and small switch groups.
#include <vector>

#include "PairLink.h"
#include "Calendar.h"
#include "Rules.h"

namespace kx3b::rules {

namespace {


void Mark(ElementTable e, uint32_t element, uint32_t channel, uint32_t parameter, uint32_t planes)
{
    if (CElement* x = e[0]->Memory()->Element(element))
        x->MarkChanged(channel, parameter, planes);
}

struct BitRow {
    uint32_t bit, counter;
};
constexpr BitRow kInputBits[] = {{0x01, 1}, {0x02, 2}, {0x04, 3}, {0x08, 4}, {0x10, 5},
                                 {0x20, 6}, {0x40, 7}, {0x80, 9}, {0x200, 11}};
constexpr BitRow kOutputBits[] = {{0x01, 1}, {0x02, 3}, {0x04, 5}, {0x08, 6},
                                  {0x10, 7}, {0x20, 8}, {0x40, 9}, {0x80, 11}};

void UpdateFlagCounter(ElementTable e, const ValueRecord* r, int32_t old, int32_t step, uint32_t counter,
                       uint32_t counterParameter, bool input)
{
    auto add = [&](uint32_t ch, int32_t d) { W(e, counter, ch, counterParameter, G(e, counter, ch, counterParameter) + d, kAllPlanes); };
    if (r->parameter == 0) {
        add(0, r->value != 0 ? step : -step);
        return;
    }
    const BitRow* rows = input ? kInputBits : kOutputBits;
    const size_t n = input ? std::size(kInputBits) : std::size(kOutputBits);
    for (size_t i = 0; i < n; ++i) {
        const bool was = uint32_t(old) & rows[i].bit, is = uint32_t(r->value) & rows[i].bit;
        if (was != is)
            add(rows[i].counter, is ? step : -step);
    }
}

} // namespace

// 103, 105, 121, 122: focus and recall-safe settings, their pairs and counters.
bool FocusSafeProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t el = r->elementId;
    const bool safe = el >= 251;
    const bool input = el == 6 || el == 251;
    const int32_t old = G(e, el, r->channel, r->parameter);
    if (r->parameter == 1 && (r->value & 1)) {
        if (input) {
            if ((r->value & ~1) != 0)
                r->value = (old & 1) ? (r->value & ~1) : 1;
        } else if ((r->value & ~0x41) != 0) {
            r->value = (old & 1) ? (r->value & ~1) : (r->value & 0x41);
        }
    }
    static constexpr uint32_t kPairs[4] = {30, 28, 76, 90};
    const uint32_t kind = input ? 0 : (el - (safe ? 251 : 6));
    const int32_t partnerOld = G(e, el, Partner(r->channel), r->parameter);
    const bool followed = kind < 4 && PairFollow(e, r, planes, kPairs[kind], 0);
    UpdateFlagCounter(e, r, old, followed ? 2 : 1, safe ? 348 : 347, input ? 0 : 1, input);
    if (safe && followed && ((r->value ^ partnerOld) & 1)) {
        W(e, el, r->channel, r->parameter, r->value, planes);
        UpdateFlagCounters348(e);
        if (CElement* x = e[0]->Memory()->Element(348))
            x->MarkAllChanged(kAllPlanes);
    }
    return true;
}

// 104: focus-all turns every focus element on.
bool FocusAllProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter != 1)
        return true;
    for (uint32_t el = 6; el <= 14; ++el)
        for (uint32_t ch = 0; ch < Channels(e, el); ++ch) {
            W(e, el, ch, 0, r->value != 0 ? 1 : 0, planes);
            if (el <= 9)
                W(e, el, ch, 1, 1, planes);
        }
    UpdateFlagCounters347(e);
    return true;
}

// 120: recall-safe channels counted in element 348 channel 10.
bool SafeChannelProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    W(e, 348, 10, 0, G(e, 348, 10, 0) + (r->value != 0 ? 1 : -1), planes);
    return true;
}

// 20: the day never runs past the end of the month.
bool DateProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->channel > 1)
        return true;
    const int32_t year = r->channel == 0 ? r->value : G(e, 2, 0, 0);
    const int32_t month = r->channel == 1 ? r->value : G(e, 2, 1, 0);
    if (month < 0 || month > 11)
        return true;
    const int32_t last = LastDay(year, month);
    if (G(e, 2, 2, 0) > last)
        W(e, 2, 2, 0, last, planes);
    return true;
}

// 129: time codes keep a frame the new frame rate has.
bool FrameRateProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter != 5 || r->value < 0 || r->value > 5)
        return true;
    const int32_t frames = kFrames[r->value];
    for (uint32_t q : {6u, 7u}) {
        const uint32_t code = uint32_t(G(e, 242, r->channel, q));
        if (int32_t(code & 0xFF) >= frames)
            W(e, 242, r->channel, q, int32_t((code & ~0xFFu) | uint32_t(frames - 1)), planes);
    }
    return true;
}

// 130: a write to 245 marks the matching channel of 244.
bool Mark244Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->channel < 1000)
        Mark(e, 244, r->channel, 0, planes);
    return true;
}

// 11: one part of a title marks the other parts.
bool TitleProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    for (uint32_t q = 0; q < Params(e, r->elementId); ++q)
        if (q != r->parameter)
            Mark(e, r->elementId, r->channel, q, planes);
    return true;
}

// 22: a library title marks the library's state and the other parts.
bool LibraryTitleProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    W(e, 302, r->channel, 3, 1, planes);
    return TitleProc(e, r, planes);
}

// 5: library states written in edit mode reach the live buffer too.
bool LibraryStateProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (!EditMode(e))
        return true;
    const uint32_t p = r->parameter;
    if (p == 4) {
        int32_t live;
        {
            MainBufferOverride on(e);
            live = G(e, 302, r->channel, 4);
        }
        MainBufferOverride on(e);
        W(e, 302, r->channel, 4, live | r->value, planes);
    } else if (p == 5 || p == 9 || p == 10 || p == 11 || p == 12) {
        MainBufferOverride on(e);
        W(e, 302, r->channel, p, r->value, planes);
    }
    return true;
}

// 153: each value occurs on one channel of element 272 at most.
bool UniqueValueProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->value == 0)
        return true;
    for (uint32_t ch = 0; ch < Channels(e, 272); ++ch)
        if (ch != r->channel && G(e, 272, ch, r->parameter) == r->value) {
            Forced(e, 272, ch, r->parameter, 0, planes);
            break;
        }
    return true;
}

// 96: channels from 9 up share one value.
bool Shared332Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->channel > 8)
        for (uint32_t ch = 9; ch < Channels(e, 332); ++ch)
            if (ch != r->channel)
                W(e, 332, ch, r->parameter, r->value, planes);
    return true;
}

// 7, 84: scene mute masters change every channel's on state.
bool MuteMasterProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    W(e, r->elementId, r->channel, r->parameter, r->value, planes);
    UpdateAllChannelOnStates(e, planes);
    return true;
}

// 87: element 321 parameter 1 clears element 322 and is not stored.
bool Clear322Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter != 1 || r->value != 1)
        return true;
    ProtectOverride off(e, false);
    for (uint32_t ch = 0; ch < Channels(e, 322); ++ch)
        W(e, 322, ch, 0, 0, planes);
    r->value = 0;
    return false;
}

// 18: element 355 parameter 1 into parameter 0.
bool Copy355Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter == 1)
        W(e, 355, r->channel, 0, r->value, planes);
    return true;
}

// 17: element 395 parameters 4 to 6.
bool Element395Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter == 5) {
        W(e, 395, r->channel, 4, r->value, planes);
    } else if (r->parameter == 6) {
        W(e, 395, r->channel, 4, 0, planes);
        W(e, 395, r->channel, 5, 0, planes);
    }
    return true;
}

// 30: element 160 parameter 1 set to 1 clears parameter 2.
bool Element160Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter == 1 && r->value == 1)
        W(e, 160, r->channel, 2, 0, planes);
    return true;
}

// 148: channel 0 of element 171 sums channels 1 to 4.
bool Summary171Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->channel == 0)
        return true;
    if (r->value != 0) {
        W(e, 171, 0, r->parameter, 1, planes);
        return true;
    }
    for (uint32_t ch = 1; ch < Channels(e, 171); ++ch)
        if (ch != r->channel && G(e, 171, ch, r->parameter) != 0)
            return true;
    W(e, 171, 0, r->parameter, 0, planes);
    return true;
}

// 54, 55, 146: an assignment (kind, number) is held by one place only.
bool AssignmentProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter > 1)
        return true;
    const int32_t kind = r->parameter == 0 ? r->value : G(e, r->elementId, r->channel, 0);
    const int32_t number = r->parameter == 1 ? r->value : G(e, r->elementId, r->channel, 1);
    struct Place {
        uint32_t element, channel;
    };
    std::vector<Place> places;
    switch (r->elementId) {
    case 230:
    case 231: places = {{232, 1}, {233, 0}}; break;
    case 232: places = r->channel == 0 ? std::vector<Place>{{232, 1}}
                                       : std::vector<Place>{{232, 0}, {230, 0}, {231, 0}, {233, 0}};
        break;
    case 233: places = {{230, 0}, {231, 0}, {232, 1}}; break;
    default: break;
    }
    for (const Place& p : places) {
        const bool same = G(e, p.element, p.channel, 0) == kind && (kind == 1 || G(e, p.element, p.channel, 1) == number);
        if (same) {
            W(e, p.element, p.channel, 0, 0, planes);
            W(e, p.element, p.channel, 1, 0, planes);
        }
    }
    return true;
}

// 115: elements 199 and 200 mirror to the partner channel.
bool PartnerMirrorProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    W(e, r->elementId, Partner(r->channel), r->parameter, r->value, planes);
    return true;
}

// 98: monitor link modes copy the A settings into the B settings.
bool MonitorLinkProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->channel != 0)
        return true;
    if (r->value == 1 || r->value == 2) {
        for (uint32_t q : {4u, 5u})
            W(e, 287, 0, q + 5, r->value == 1 ? G(e, 287, 0, q) : (G(e, 287, 0, q) ^ 1), planes);
    } else {
        W(e, 287, 0, 10, G(e, 287, 0, 9), planes);
    }
    return true;
}

// 123: element 179 parameters 3 to 6 are exclusive.
bool Exclusive179Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->value == 1 && r->parameter >= 3 && r->parameter <= 6)
        for (uint32_t ch = 0; ch < Channels(e, 179); ++ch)
            for (uint32_t q = 3; q <= 6; ++q)
                W(e, 179, ch, q, 0, planes);
    return true;
}

// 86: element 328 parameters 0-3 mark their partner.
bool Mark328Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter <= 3)
        Mark(e, 328, r->channel, r->parameter ^ 1u, planes);
    return true;
}

// 119: element 266 parameter 1 copies parameter 2 into 3.
bool Copy266Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter == 1)
        W(e, 266, r->channel, 3, G(e, 266, r->channel, 2), planes);
    return true;
}

// 150: element 327 is a group of exclusive switches mirrored in element 287.
bool Exclusive327Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter > 5)
        return true;
    W(e, 287, 0, 38, r->value != 0 && r->parameter == 0 ? 2 : r->value != 0 && r->parameter == 1 ? 1 : 0, planes);
    if (r->value != 0)
        for (uint32_t q = 0; q < Params(e, 327); ++q)
            if (q != r->parameter)
                W(e, 327, r->channel, q, 0, planes);
    return true;
}

// 106: element 169 resets element 176.
bool Reset176Proc(ElementTable e, ValueRecord*, uint32_t planes)
{
    const CElement* x = e[0]->Memory()->Element(176);
    for (uint32_t ch = 0; ch < Channels(e, 176); ++ch)
        for (uint32_t q = 0; q < Params(e, 176); ++q)
            W(e, 176, ch, q, x->GetStaticDefault(q), planes);
    return true;
}

// The rules that accept a write without anything further (6, 26, 100, 117,
// 101, 102, 32, 78, 144 and the undecided 151).
bool AcceptProc(ElementTable, ValueRecord*, uint32_t) { return true; }

} // namespace kx3b::rules
