// Related procedures of the channel strips: balance, bus type, EQ, links,
// attenuators, DCA assigns, dynamics, faders, LCR, on switches and pans.

#include "RelatedProcs.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Jn8sPatch.h"
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "RelatedBlocks.h"

namespace jn8s {

using detail::Channels;
using detail::DynamicsType;
using detail::Link;
using detail::PairCopy;
using detail::Paired;
using detail::PairElementOf;
using detail::PartnerCopy;
using detail::RefreshAllMirrors;
using detail::RefreshMirror;
using detail::WriteNow;

namespace {

// 16: a balance moves its paired neighbour the opposite way, both staying in
// range. Unpaired channels keep their own balance: each is a value of its own.
bool Balance(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (!Paired(el, PairElementOf(r.elementId), r.channel))
        return true;
    CElement* e = el[r.elementId];
    const uint32_t partner = r.channel ^ 1u;
    if (partner >= e->GetChannelCount())
        return true;
    const int32_t old = e->GetRawValue(r.channel, r.parameter);
    const int32_t other = e->GetRawValue(partner, r.parameter);
    int32_t delta = r.value - old;
    delta = std::clamp(delta, other - e->GetMax(r.parameter, partner), other - e->GetMin(r.parameter, partner));
    r.value = old + delta;
    e->SetElementValue(r.elementId, partner, r.parameter, other - delta, planes);
    return true;
}

// 17: a bus of type 2 takes every input's send at on 0, position 0, level
// 823; leaving type 2 gives on 1, position 0, level 0. Partner bus alike.
bool BusType(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const uint32_t sends = r.elementId == 34 ? 66 : 68;
    CElement* e = el[r.elementId];
    const int32_t old = e->GetRawValue(r.channel, 0);
    if ((r.channel ^ 1u) < e->GetChannelCount())
        e->SetElementValue(r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
    int32_t on = -1, level = 0;
    if (r.value == 2) {
        on = 0;
        level = 823;
    } else if (old == 2) {
        on = 1;
        level = 0;
    }
    if (on < 0 || !el[sends])
        return true;
    for (uint32_t bus : {r.channel, r.channel ^ 1u})
        for (uint32_t input = 0; input < el[sends]->GetChannelCount(); ++input) {
            e->SetElementValue(sends, input, 3 * bus + 3, on, planes);
            e->SetElementValue(sends, input, 3 * bus + 4, 0, planes);
            e->SetElementValue(sends, input, 3 * bus + 5, level, planes);
        }
    return true;
}

// EQ flat: parameter 0 of an EQ is a command, never stored: the gains and
// parameters 5 and 6 go to 0 and the command is marked.
void Flatten(CElement* const* el, const ChangeRecord& r, uint32_t planes, bool cascade) {
    CElement* e = el[r.elementId];
    for (uint32_t p : {10u, 14u, 18u, 22u, 5u, 6u}) {
        if (p >= e->GetParamCount())
            continue;
        if (cascade)
            e->SetValueForced(r.channel, p, 0, planes, 0);
        else
            e->SetElementValue(r.elementId, r.channel, p, 0, planes);
    }
    e->MarkChanged(r.channel, 0, 0x12);
}

bool InputEQ(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter != 0)
        return true;
    Flatten(el, r, planes, true);
    if (el[59])
        el[59]->SetValueForced(r.channel, 0, 0, planes, 0);
    return false;
}

bool OutputEQ(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter != 0)
        return true;
    const bool bulk = el[0]->GetBulkWriteFlag();
    el[0]->SetBulkWriteFlag(false);
    Flatten(el, r, planes, false);
    if (Paired(el, PairElementOf(r.elementId), r.channel)) {
        ChangeRecord partner = r;
        partner.channel ^= 1u;
        if (partner.channel < el[r.elementId]->GetChannelCount())
            Flatten(el, partner, planes, false);
    }
    el[0]->SetBulkWriteFlag(bulk);
    return false;
}

template <uint32_t Other>
bool Exclusive(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter == 0 && r.value != 0 && el[Other])
        el[0]->SetElementValue(Other, r.channel, 0, 0, planes);
    return true;
}

// ---- channel strips ----

bool Nothing(CElement* const*, ChangeRecord&, uint32_t) { return true; }

// 3: unit ids of the stored A/D slots stay unique.
bool UnitSlot(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter == 0) {
        for (uint32_t c = 0; c < Channels(el, r.elementId); ++c)
            if (c != r.channel && Raw(el, r.elementId, c, 0) == r.value)
                SetEl(el, r.elementId, c, 0, 0, planes);
    } else if (r.parameter == 2) {
        PartnerCopy(el, r, planes);
    }
    return true;
}

// 10, 47: settings paired on the stereo inputs; 11: on stereo channels 0, 1.
template <uint32_t First, uint32_t Last>
bool PartnerInRange(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.channel >= First && r.channel <= Last)
        PartnerCopy(el, r, planes);
    return true;
}

// 15: a new mode resets the two values that depend on it.
bool ModeResetsValues(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter == 0 && !el[0]->GetBulkWriteFlag()) {
        WriteNow(el, r, planes);
        for (uint32_t p : {1u, 2u})
            SetEl(el, r.elementId, r.channel, p, el[r.elementId]->GetMin(p, r.channel), planes);
    }
    return true;
}

// 18: the whole channel is marked changed.
bool MarkChannel(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    CElement* e = el[r.elementId];
    for (uint32_t p = 0; p < e->GetParamCount(); ++p)
        if (p != r.parameter)
            e->MarkChanged(r.channel, p, planes);
    return true;
}

template <uint32_t Mask>
bool LinkOnly(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    Link(el, r, planes, Mask);
    return true;
}

// 45: inserts link by category 64, direct outs by 128, the rest always.
bool LinkByElement(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    Link(el, r, planes, r.elementId == 45 ? 64 : r.elementId == 46 ? 128 : CChannelLink::kAlways);
    return true;
}

// 28: pair-linked output settings, by the pair flag of the output's kind.
bool OutputPairSetting(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    uint32_t pairElement = 33, offset = 0;
    if (r.channel >= 24) {
        pairElement = 103;
        offset = 24;
    } else if (r.channel >= 16) {
        pairElement = 36;
        offset = 16;
    }
    if (Paired(el, pairElement, r.channel - offset) && (((r.channel - offset) ^ 1u) + offset) < Channels(el, r.elementId))
        SetEl(el, r.elementId, ((r.channel - offset) ^ 1u) + offset, r.parameter, r.value, planes);
    return true;
}

// 29: an input joins a link group; the engine refuses what it cannot do.
bool LinkGroup(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    CChannelLink* link = MemoryOf(el).GetChannelLink();
    return !link || link->AssignToGroup(planes, r, 0) == kOk;
}

// 35: 51 links by category 256; outputs: parameter 0 is the link mode of the
// pair, parameter 1 the attenuator moved by that mode.
bool Attenuator(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.elementId == 51) {
        Link(el, r, planes, 256);
        return true;
    }
    CElement* e = el[r.elementId];
    const uint32_t partner = r.channel ^ 1u;
    if (r.parameter == 0) {
        if (!(r.elementId == 109 && r.channel == 2))
            PartnerCopy(el, r, planes);
        return true;
    }
    if (r.parameter != 1)
        return false;
    if (partner >= e->GetChannelCount())
        return true;
    const int32_t mode = e->GetRawValue(r.channel, 0);
    const int32_t old = e->GetRawValue(r.channel, 1), other = e->GetRawValue(partner, 1);
    const int32_t lo = e->GetMin(1, partner), hi = e->GetMax(1, partner);
    int32_t delta = r.value - old;
    switch (mode) {
    case 3:
        SetEl(el, r.elementId, partner, 1, r.value, planes);
        return true;
    case 1:
        delta = std::clamp(delta, lo - other, hi - other);
        SetEl(el, r.elementId, partner, 1, other + delta, planes);
        break;
    case 2:
        if (other - delta < lo || other - delta > hi)
            return true;
        SetEl(el, r.elementId, partner, 1, other - delta, planes);
        break;
    default:
        return true;
    }
    r.value = old + delta;
    return true;
}

// Element 122 counts, per DCA, the inputs (parameter 0) and the outputs
// (parameter 1) assigned to it.
void CountDcaAssigns(CElement* const* el, const ChangeRecord& r, uint32_t planes, uint32_t slot,
                     std::initializer_list<uint32_t> elements) {
    int32_t count = 0;
    for (uint32_t id : elements)
        for (uint32_t c = 0; c < Channels(el, id); ++c) {
            const bool self = id == r.elementId && c == r.channel;
            count += (self ? r.value : Raw(el, id, c, r.parameter)) != 0;
        }
    SetEl(el, 122, r.parameter, slot, count, planes);
}

// 36: input DCA assigns.
bool InputDca(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    Link(el, r, planes, CChannelLink::kAlways);
    CountDcaAssigns(el, r, planes, 0, {63});
    WriteNow(el, r, planes);
    RefreshAllMirrors(el, planes);
    return true;
}

// 56, 63, 120: output DCA assigns.
bool OutputDca(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (Paired(el, PairElementOf(r.elementId), r.channel))
        PartnerCopy(el, r, planes);
    CountDcaAssigns(el, r, planes, 1, {89, 102, 118});
    WriteNow(el, r, planes);
    RefreshAllMirrors(el, planes);
    return true;
}

// 37: input dynamics.
bool InputDynamics(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    Link(el, r, planes, r.elementId == 54 ? 2 : 4);
    if (r.parameter != 1)
        return true;
    DynamicsType(el, r.elementId, r.channel, r.value, planes);
    if (r.elementId == 54 && r.value != 0 && r.value != 1 && el[223]) {
        const int32_t group = Raw(el, 133, r.channel, 0);
        for (uint32_t c = 0; c < Channels(el, 133); ++c)
            if (c == r.channel || (group != 0 && Raw(el, 133, c, 0) == group))
                Forced(el, 223, c, 0, 0, planes | 0x22);
    }
    return true;
}

// 57, 64, 121: output dynamics.
bool OutputDynamics(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const uint32_t pair = r.elementId == 98 ? 36 : r.elementId == 81 ? 33 : 103;
    if (r.parameter == 1) {
        DynamicsType(el, r.elementId, r.channel, r.value, planes);
        if (Paired(el, pair, r.channel))
            DynamicsType(el, r.elementId, r.channel ^ 1u, r.value, planes);
    } else if (r.parameter != 3 && r.parameter != 4) {
        PairCopy(el, r, planes, pair);
    }
    return true;
}

// 38: input EQ; other parameters than the flat command link by category 8.
bool InputEQLinked(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter != 0) {
        Link(el, r, planes, 8);
        return true;
    }
    return InputEQ(el, r, planes);
}

// 39: input fader.
bool InputFader(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    Link(el, r, planes, 32, nullptr, 129);
    SetEl(el, 422, r.channel, 0, r.value, planes);
    return true;
}

// 42, 68: LCR switches; element 436 channel 0 (inputs) or 1 (mixes) tells
// whether any is on.
bool LcrSwitch(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const bool input = r.elementId == 43;
    if (input)
        Link(el, r, planes, CChannelLink::kAlways);
    else
        PairCopy(el, r, planes, 33);
    if (r.parameter != 0 || !el[436])
        return true;
    bool any = r.value != 0;
    for (uint32_t c = 0; c < Channels(el, r.elementId) && !any; ++c)
        any = c != r.channel && Raw(el, r.elementId, c, 0) != 0;
    SetEl(el, 436, input ? 0 : 1, 0, any ? 1 : 0, planes);
    return true;
}

// 43, 44: input mute groups and on switches; the on-state mirror follows.
template <uint32_t Mask>
bool InputOnState(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    static const CChannelLink::CallbackFrame refresh{
        [](CElement* const* e, void*, uint32_t, uint32_t channel, uint32_t p) { RefreshMirror(e, 48, channel, p); },
        nullptr, 0};
    Link(el, r, planes, Mask, nullptr, 0x8000, &refresh);
    WriteNow(el, r, planes);
    RefreshMirror(el, 48, r.channel, planes);
    return true;
}

// 46: an input pan goes to the pans of the pan-linked bus pairs.
bool InputPan(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    Link(el, r, planes, CChannelLink::kAlways);
    if (r.parameter == 1) {
        struct Buses {
            uint32_t pair, panLink, pan;
        };
        for (const Buses& b : {Buses{33, 35, 67}, Buses{36, 38, 69}})
            for (uint32_t m = 0; m + 1 < Channels(el, b.pair); m += 2)
                if (Raw(el, b.pair, m, 0) == 1 && Raw(el, b.panLink, m, 0) == 1 &&
                    SetEl(el, b.pan, r.channel, m / 2, r.value, planes) == kOk) {
                    ChangeRecord pan{b.pan, r.channel, m / 2, r.value};
                    Link(el, pan, planes, CChannelLink::kAlways);
                }
    }
    if (r.parameter < 2)
        SetEl(el, 427, r.channel, r.parameter, r.value, planes);
    return true;
}

}  // namespace

namespace detail {

void AddStripRules(RelatedProc* p) {
    p[3] = UnitSlot;
    p[10] = p[47] = PartnerInRange<48, 55>;
    p[11] = PartnerInRange<0, 1>;
    p[15] = ModeResetsValues;
    p[16] = Balance;
    p[17] = BusType;
    p[18] = MarkChannel;
    p[27] = p[48] = LinkOnly<CChannelLink::kAlways>;
    p[28] = OutputPairSetting;
    p[29] = LinkGroup;
    p[9] = p[30] = p[31] = p[32] = p[74] = p[104] = Nothing;
    p[35] = Attenuator;
    p[36] = InputDca;
    p[37] = InputDynamics;
    p[38] = InputEQLinked;
    p[39] = InputFader;
    p[41] = LinkOnly<8>;
    p[42] = p[68] = LcrSwitch;
    p[43] = InputOnState<CChannelLink::kAlways>;
    p[44] = InputOnState<16>;
    p[45] = LinkByElement;
    p[46] = InputPan;
    p[56] = p[63] = p[120] = OutputDca;
    p[57] = p[64] = p[121] = OutputDynamics;
    p[58] = p[65] = p[122] = OutputEQ;
    p[94] = Exclusive<11>;
    p[95] = Exclusive<12>;
    p[108] = Exclusive<265>;
    p[109] = Exclusive<266>;
}

}  // namespace detail
}  // namespace jn8s
