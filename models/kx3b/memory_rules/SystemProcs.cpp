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


namespace {

// Clears (parameter 1 and 2 where they equal n, parameter 0 when both are then 0)
// every element 164 channel whose parameter 0 is 1.
void ClearRemoteReferences(ElementTable e, int32_t d, int32_t f, uint32_t planes)
{
    for (uint32_t ch = 0; ch < Channels(e, 164); ++ch) {
        if (G(e, 164, ch, 0) != 1)
            continue;
        for (uint32_t q : {1u, 2u})
            if (int32_t v = G(e, 164, ch, q); v != 0 && (v == d || v == f))
                W(e, 164, ch, q, 0, planes);
        if (G(e, 164, ch, 1) == 0 && G(e, 164, ch, 2) == 0)
            W(e, 164, ch, 0, 0, planes);
    }
}

void ClearKind(ElementTable e, uint32_t ch, uint32_t planes)
{
    W(e, 161, ch, 2, 0, planes);
    W(e, 161, ch, 3, 0, planes);
}

void ClearEvent(ElementTable e, uint32_t ch, uint32_t planes)
{
    for (uint32_t q = 0; q <= 2; ++q)
        W(e, 166, ch, q, 0, planes);
}

} // namespace

namespace {

// The values of the three assignment lists, to tell afterwards whether a
// command changed an entry besides the one it applied.
std::vector<int32_t> AssignmentLists(ElementTable e, uint32_t exceptElement, uint32_t exceptChannel)
{
    std::vector<int32_t> values;
    for (uint32_t el : {161u, 164u, 166u})
        for (uint32_t ch = 0; ch < Channels(e, el); ++ch)
            if (!(el == exceptElement && ch == exceptChannel))
                for (uint32_t q = 0; q < Params(e, el); ++q)
                    values.push_back(G(e, el, ch, q));
    return values;
}

} // namespace

// 25: a remote assignment command applies a stored entry again; it always reads 0.
bool AssignmentCommandProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const int32_t n = r->value;
    r->value = 0;
    if (n <= 0)
        return true;
    const uint32_t i = uint32_t(n - 1);
    const uint32_t applied = r->channel <= 1 ? 161 : r->channel == 2 ? 164 : 166;
    const std::vector<int32_t> before = AssignmentLists(e, applied, i);
    switch (r->channel) {
    case 0: {
        const int32_t d = G(e, 161, i, 2), t = G(e, 161, i, 3);
        ClearRemoteReferences(e, n, n, planes);
        if (d != 0) {
            for (uint32_t ch = 0; ch < Channels(e, 161); ++ch) {
                if (G(e, 161, ch, 3) != t)
                    continue;
                const int32_t k = G(e, 161, ch, 2);
                if (d == 3 || (d == 1 && k == 1) || (d == 2 && k == 2))
                    ClearKind(e, ch, planes);
                else if (k == 3)
                    W(e, 161, ch, 2, d == 1 ? 2 : 1, planes);
            }
            if (t >= 0) {
                W(e, 164, uint32_t(t), 0, 1, planes);
                if (d == 1 || d == 3)
                    W(e, 164, uint32_t(t), 1, n, planes);
                if (d == 2 || d == 3)
                    W(e, 164, uint32_t(t), 2, n, planes);
            }
        }
        W(e, 161, i, 2, d, planes);
        W(e, 161, i, 3, t, planes);
        break;
    }
    case 1: {
        const int32_t c = G(e, 161, i, 5), d = G(e, 161, i, 4);
        for (uint32_t ev = 0; ev < Channels(e, 166); ++ev)
            if (G(e, 166, ev, 0) == 27 && G(e, 166, ev, 1) == int32_t(i))
                ClearEvent(e, ev, planes);
        if (c != 0) {
            for (uint32_t ch = 0; ch < Channels(e, 161); ++ch)
                if (G(e, 161, ch, 5) == c) {
                    W(e, 161, ch, 5, 0, planes);
                    W(e, 161, ch, 4, 0, planes);
                }
            W(e, 166, uint32_t(c - 1), 0, 27, planes);
            W(e, 166, uint32_t(c - 1), 1, int32_t(i), planes);
            W(e, 166, uint32_t(c - 1), 2, d, planes);
        }
        W(e, 161, i, 5, c, planes);
        W(e, 161, i, 4, d, planes);
        break;
    }
    case 2: {
        int32_t c = G(e, 164, i, 0);
        const int32_t d = G(e, 164, i, 1), f = G(e, 164, i, 2);
        for (uint32_t ch = 0; ch < Channels(e, 161); ++ch)
            if (G(e, 161, ch, 2) != 0 && G(e, 161, ch, 3) == int32_t(i))
                ClearKind(e, ch, planes);
        if (c == 1 && (d != 0 || f != 0)) {
            ClearRemoteReferences(e, d, f, planes);
            if (d != 0)
                ClearKind(e, uint32_t(d - 1), planes);
            if (f != 0)
                ClearKind(e, uint32_t(f - 1), planes);
            if (d != 0 && d == f) {
                W(e, 161, uint32_t(d - 1), 2, 3, planes);
                W(e, 161, uint32_t(d - 1), 3, int32_t(i), planes);
            } else {
                if (d != 0) {
                    W(e, 161, uint32_t(d - 1), 2, 1, planes);
                    W(e, 161, uint32_t(d - 1), 3, int32_t(i), planes);
                }
                if (f != 0) {
                    W(e, 161, uint32_t(f - 1), 2, 2, planes);
                    W(e, 161, uint32_t(f - 1), 3, int32_t(i), planes);
                }
            }
        } else if (c == 1) {
            c = 0;
        }
        W(e, 164, i, 0, c, planes);
        W(e, 164, i, 1, d, planes);
        W(e, 164, i, 2, f, planes);
        break;
    }
    case 3: {
        const int32_t d = G(e, 166, i, 0), a = G(e, 166, i, 1), f = G(e, 166, i, 2);
        for (uint32_t ch = 0; ch < Channels(e, 161); ++ch)
            if (G(e, 161, ch, 5) == n) {
                W(e, 161, ch, 5, 0, planes);
                W(e, 161, ch, 4, 0, planes);
            }
        if (d == 27) {
            for (uint32_t ev = 0; ev < Channels(e, 166); ++ev)
                if (ev != i && G(e, 166, ev, 0) == 27 && G(e, 166, ev, 1) == a)
                    ClearEvent(e, ev, planes);
            if (a >= 0) {
                W(e, 161, uint32_t(a), 5, n, planes);
                W(e, 161, uint32_t(a), 4, f, planes);
            }
        }
        W(e, 166, i, 0, d, planes);
        W(e, 166, i, 1, a, planes);
        W(e, 166, i, 2, f, planes);
        break;
    }
    default: break;
    }
    if (EventsOn(e) && AssignmentLists(e, applied, i) != before)
        Post(e, 45, {r->elementId, r->channel, r->parameter, uint32_t(G(e, r->elementId, r->channel, r->parameter))});
    return true;
}

// 132: a type-19 event on a side no other type-19 event takes switches that side's unit.
bool EventProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    auto side = [&](int32_t argument) { return argument == 0 ? (G(e, 287, 0, 16) & 1) : argument == 2 ? 1 : 0; };
    const int32_t type = r->parameter == 0 ? r->value : G(e, 166, r->channel, 0);
    if (type != 19 || (r->parameter != 0 && r->parameter != 2))
        return true;
    const int32_t s = side(r->parameter == 2 ? r->value : G(e, 166, r->channel, 2));
    if (r->parameter == 2 && s == side(G(e, 166, r->channel, 2)))
        return true;
    for (uint32_t ev = 0; ev < Channels(e, 166); ++ev)
        if (ev != r->channel && G(e, 166, ev, 0) == 19 && side(G(e, 166, ev, 2)) == s)
            return true;
    if (G(e, 373, uint32_t(s), 0) == 2)
        W(e, 373, uint32_t(s), 0, 1, planes);
    return true;
}

// 81: the model identity: element 143 tells whether it is one of ours.
bool IdentityProc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    // Two identities, each two four-character words ("MXPT" "KX3B", "MXPT" "KX3C").
    static constexpr uint32_t kIdentities[2][2] = {{0x4D585054, 0x4B583342}, {0x4D585054, 0x4B583343}};
    uint32_t parts[2] = {uint32_t(G(e, 352, r->channel, 0)), uint32_t(G(e, 352, r->channel, 1))};
    if (r->parameter <= 1)
        parts[r->parameter] = uint32_t(r->value);
    bool known = false;
    for (const auto& id : kIdentities)
        known = known || (parts[0] == id[0] && parts[1] == id[1]);
    W(e, 143, 0, 0, known ? 1 : 0, planes);
    return true;
}

namespace {
int32_t DeriveSlot(ElementTable e, int32_t t, int32_t k)
{
    if (k == 5)
        return 6;
    if (t == 5)
        return 5;
    if (k == 6 || t == 6)
        return 7;
    if (k != 0 && G(e, 307, uint32_t(k - 1), 0) == 19)
        return k;
    if (t != 0 && G(e, 307, uint32_t(t - 1), 0) == 19)
        return t;
    return 0;
}
} // namespace

// 19: element 354's slot settings and their derived value.
bool Element354Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    const uint32_t c = r->channel;
    if (r->parameter == 1) {
        W(e, 354, c, 1, r->value, planes);
        const int32_t max9 = e[0]->Memory()->Element(354)->GetMax(9, c);
        if (G(e, 354, c, 9) > max9)
            W(e, 354, c, 9, max9, planes);
        W(e, 354, c, 11, DeriveSlot(e, r->value, G(e, 354, c, 8)), planes);
    } else if (r->parameter == 7) {
        if (r->value != -1)
            W(e, 357, c, 0, r->value, planes);
    } else if (r->parameter == 8) {
        W(e, 354, c, 11, DeriveSlot(e, G(e, 354, c, 1), r->value), planes);
    }
    return true;
}

// 16: element 357 into element 354 parameter 7.
bool Element357Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter == 0 && G(e, 354, r->channel, 7) != -1)
        W(e, 354, r->channel, 7, r->value, planes);
    return true;
}

// 12: element 312 brings element 193's selectors into their new ranges.
bool Element312Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter != 0)
        return true;
    W(e, 312, r->channel, 0, r->value, planes);
    const CElement* x = e[0]->Memory()->Element(193);
    for (uint32_t ch = 0; ch < 4 && ch < x->ChannelCount(); ++ch)
        for (uint32_t q = 0; q < 2 && q < x->ParamCount(); ++q) {
            const int32_t v = G(e, 193, ch, q);
            const int32_t lo = x->GetMin(q, ch), hi = x->GetMax(q, ch);
            if (v < lo || v > hi)
                W(e, 193, ch, q, v < lo ? lo : hi, planes);
        }
    return true;
}

// 131: element 170 and its summary in element 171.
bool Element170Proc(ElementTable e, ValueRecord* r, uint32_t planes)
{
    if (r->parameter == 3) {
        W(e, 170, r->channel, 0, 0, planes);
        W(e, 171, 0, 0, 0, planes);
    } else if (r->parameter == 0 && G(e, 197, 0, 7) > 1) {
        W(e, 171, 0, 0, r->value, planes);
    }
    return true;
}
} // namespace kx3b::rules
