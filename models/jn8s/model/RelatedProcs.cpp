// Related procedures: the rules that keep parameters consistent when one of
// them is written. The memory's element data gives each element its index;
// the rules of channel strips, patches and head amps are here, those of
// console-wide state in RelatedRules.cpp.

#include "RelatedProcs.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Jn8sPatch.h"
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"

namespace jn8s {
namespace {

bool Paired(CElement* const* el, uint32_t pairElement, uint32_t channel) {
    CElement* pair = el[pairElement];
    return pair && (channel & ~1u) < pair->GetChannelCount() && pair->GetRawValue(channel, 0) != 0;
}

// The pair flag element of a strip element: mixes 33, matrices 36, stereo 103.
uint32_t PairElementOf(uint32_t element) {
    if ((element >= 33 && element <= 35) || (element >= 70 && element <= 89) || element == 237 || element == 219 ||
        (element >= 366 && element <= 368))
        return 33;
    if ((element >= 36 && element <= 38) || (element >= 90 && element <= 102) || element == 238 || element == 220 ||
        (element >= 369 && element <= 371))
        return 36;
    return 103;
}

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

// 5: element 421 mirrors, per input, the head amp its patch (element 138)
// leads to: 0 phantom, 1 gain, 2 HPF frequency, 3 HPF on, 4 whether there is
// one. A write goes through to that head amp: each parameter to its own
// address (the HPF frequency and switch included, not to the phantom
// address). An input without a head amp refuses the write.
bool HeadAmpMirror(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter == 4)
        return true;
    if (r.parameter > 3 || !el[138] || r.channel >= el[138]->GetChannelCount())
        return false;
    const int32_t port = el[138]->GetRawValue(r.channel, 0);
    if (port >= 1 && port <= 56 && el[41]) {
        // Internal head amps: parameters 0 to 3 one to one.
        el[41]->SetValueForced(uint32_t(port - 1), r.parameter, r.value, planes, 0);
        return true;
    }
    if (port >= 57 && el[161] && el[182]) {
        // External units: unit id and input of the port, the unit's slot by its id.
        const int32_t id = (port - 49) / 8, input = (port - 49) % 8;
        static constexpr uint32_t kFirst[4] = {29, 5, 21, 13};  // phantom, gain, HPF frequency, HPF on
        for (uint32_t slot = 0; slot < el[182]->GetChannelCount() && slot < el[161]->GetChannelCount(); ++slot)
            if (el[182]->GetRawValue(slot, 0) == id) {
                el[161]->SetValueForced(slot, kFirst[r.parameter] + uint32_t(input), r.value, planes, 0);
                return true;
            }
    }
    return false;
}


// ---- building blocks ----

uint32_t Channels(CElement* const* el, uint32_t id) { return el[id] ? el[id]->GetChannelCount() : 0; }

// Writes the record now, so that what a rule does next sees the new value.
void WriteNow(CElement* const* el, const ChangeRecord& r, uint32_t planes) {
    SetEl(el, r.elementId, r.channel, r.parameter, r.value, planes);
}

void PartnerCopy(CElement* const* el, const ChangeRecord& r, uint32_t planes) {
    SetEl(el, r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
}

// The stereo pan of a paired mix stays apart on its two sides (the pairing
// puts one side left, the other right); every other parameter of a paired
// strip is the same on both sides.
bool PairLinked(const ChangeRecord& r) { return !(r.elementId == 86 && r.parameter == 2); }

void PairCopy(CElement* const* el, const ChangeRecord& r, uint32_t planes, uint32_t pairElement) {
    if (PairLinked(r) && Paired(el, pairElement, r.channel))
        PartnerCopy(el, r, planes);
}

MemStatus Link(CElement* const* el, ChangeRecord& r, uint32_t planes, uint32_t mask,
               const uint32_t* selector = nullptr, uint32_t reference = 0x8000,
               const CChannelLink::CallbackFrame* frame = nullptr, uint32_t key = CChannelLink::kIdentityKey) {
    CChannelLink* link = MemoryOf(el).GetChannelLink();
    return link ? link->PropagateChange(planes, r, 0, mask, selector, reference, frame, key) : kOk;
}

void RefreshAllMirrors(CElement* const* el, uint32_t planes) {
    const bool saved = el[0]->GetWriteToRecordFlag();
    el[0]->SetWriteToRecordFlag(true);
    UpdateChannelOnSummaries(el, planes);
    el[0]->SetWriteToRecordFlag(saved);
}

void RefreshMirror(CElement* const* el, uint32_t onElement, uint32_t channel, uint32_t planes) {
    static constexpr uint32_t kMirrors[][2] = {{48, 428}, {75, 429}, {92, 430}, {106, 431}};
    for (const auto& m : kMirrors)
        if (m[0] == onElement && channel < Channels(el, onElement)) {
            const bool saved = el[0]->GetWriteToRecordFlag();
            el[0]->SetWriteToRecordFlag(true);
            SetEl(el, m[1], channel, 0, memIsChannelOn(el, onElement, channel) ? 1 : 0, planes);
            el[0]->SetWriteToRecordFlag(saved);
        }
}

// Parameter 1 of a dynamics element is its type: a new type puts the type's
// own parameters 9 to 16 back to their defaults.
void DynamicsType(CElement* const* el, uint32_t id, uint32_t channel, int32_t type, uint32_t planes) {
    SetEl(el, id, channel, 1, type, planes);
    for (uint32_t p = 9; p <= 16 && p < el[id]->GetParamCount(); ++p)
        SetEl(el, id, channel, p, el[id]->GetDefaultValue(channel, p), planes);
}

// Fader offset: the offset of the fader from its reference, in 0.1 dB, kept
// while offsets are on and the fader law is known.
void FaderOffset(CElement* const* el, const ChangeRecord& r, uint32_t planes, uint32_t offset, uint32_t reference,
                 bool paired) {
    const int16_t* law = el[0]->GetLookupTable();
    if (!law || !el[277] || !el[offset] || Raw(el, 277, 0, 1) != 0 || Raw(el, offset, r.channel, 0) == 0)
        return;
    const int32_t ref = Raw(el, reference, r.channel, 0);
    int32_t diff;
    if (r.value == 0)
        diff = ref != 0 ? -1500 : 0;
    else
        diff = std::clamp(int32_t(law[std::clamp(r.value, 0, 1023)]) - law[std::clamp(ref, 0, 1023)], -1500, 1500);
    SetEl(el, offset, r.channel, 1, diff / 10, planes);
    if (paired)
        SetEl(el, offset, r.channel ^ 1u, 1, diff / 10, planes);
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

// Head-amp mirror: every input patched to the port follows the value.
void MirrorPort(CElement* const* el, uint32_t port, uint32_t parameter, int32_t value, uint32_t planes) {
    for (uint32_t c = 0; c < Channels(el, 138) && c < Channels(el, 421); ++c)
        if (Raw(el, 138, c, 0) == int32_t(port))
            SetEl(el, 421, c, parameter, value, planes);
}

// 40: the console's own head amps, parameters 0 to 3 one to one.
bool InternalHeadAmp(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter <= 3)
        MirrorPort(el, r.channel + 1, r.parameter, r.value, planes);
    return true;
}

// The port of input n (0..7) of the external unit in slot s; 0 for none.
uint32_t ExternalPort(CElement* const* el, uint32_t slot, uint32_t input) {
    if (slot >= Channels(el, 182))
        return 0;
    const int32_t id = Raw(el, 182, slot, 0);
    return id > 0 ? uint32_t(49 + 8 * id) + input : 0;
}

// Gains of an external unit in steps of 6, as its type 2 takes them.
void GainsInSixes(CElement* const* el, uint32_t slot, uint32_t planes) {
    CElement* e = el[161];
    const int32_t lo = e->GetMin(5, slot), hi = e->GetMax(5, slot);
    for (uint32_t p = 5; p <= 12; ++p) {
        const int32_t g = Raw(el, 161, slot, p);
        int32_t rem = g % 6;
        if (rem < 0)
            rem += 6;
        if (rem == 0)
            continue;
        const int32_t v = std::clamp(rem < 3 ? g - rem : g + (6 - rem), lo, hi);
        SetEl(el, 161, slot, p, v, planes);
        MirrorPort(el, ExternalPort(el, slot, p - 5), 1, v, planes);
    }
}

// 2: external A/D units. Gains of linked input pairs move together, both
// staying in range; gains and phantom are mirrored to the inputs.
bool ExternalUnit(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    uint16_t recall = 0;
    if (CLibraryBase* ha = MemoryOf(el).GetLibrary(10); ha && ha->ReadRecallState(&recall) && recall)
        return true;
    CElement* e = el[161];
    if (r.parameter == 0 && r.value == 2) {
        GainsInSixes(el, r.channel, planes);
    } else if (r.parameter >= 5 && r.parameter <= 12) {
        const int32_t old = e->GetRawValue(r.channel, r.parameter);
        if (Raw(el, 161, r.channel, 1 + (r.parameter - 5) / 2) != 0) {
            if (r.value == old)
                return true;
            const uint32_t partner = (r.parameter - 5) % 2 == 0 ? r.parameter + 1 : r.parameter - 1;
            const int32_t other = e->GetRawValue(r.channel, partner);
            const int32_t delta = std::clamp(r.value - old, e->GetMin(partner, r.channel) - other,
                                             e->GetMax(partner, r.channel) - other);
            r.value = old + delta;
            SetEl(el, 161, r.channel, partner, other + delta, planes);
            MirrorPort(el, ExternalPort(el, r.channel, partner - 5), 1, other + delta, planes);
        }
        MirrorPort(el, ExternalPort(el, r.channel, r.parameter - 5), 1, r.value, planes);
    } else if (r.parameter >= 29 && r.parameter <= 36) {
        MirrorPort(el, ExternalPort(el, r.channel, r.parameter - 29), 0, r.value, planes);
    }
    return true;
}

// 97: a unit put into an A/D slot; every input re-resolves its head amp.
bool UnitInSlot(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    SetEl(el, 160, r.channel, r.parameter, r.value, planes);
    WriteNow(el, r, planes);
    memUpdateHeadAmpSummary(el, planes);
    return true;
}

// 98: the type of a unit; type 2 takes gains in steps of 6.
bool UnitType(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    SetEl(el, 161, r.channel, r.parameter, r.value, planes);
    if (r.value == 2)
        GainsInSixes(el, r.channel, planes);
    return true;
}

// 84: an input patch takes the head amp of its new port into its mirror.
bool InputPatch(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter != 0 || r.channel >= Channels(el, 421))
        return true;
    ParamAddress gain, phantom, filter, frequency;
    auto at = [&](const ParamAddress& a) { return Raw(el, a.element, a.channel, a.parameter); };
    if (memGetHeadAmpAddresses(el, uint8_t(r.value), &gain, &phantom, &filter, &frequency)) {
        SetEl(el, 421, r.channel, 0, at(phantom), planes);
        SetEl(el, 421, r.channel, 1, at(gain), planes);
        SetEl(el, 421, r.channel, 3, at(filter), planes);
        SetEl(el, 421, r.channel, 2, at(frequency), planes);
        SetEl(el, 421, r.channel, 4, 1, planes);
    } else {
        SetEl(el, 421, r.channel, 4, 0, planes);
        SetEl(el, 421, r.channel, 0, 0, planes);
    }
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

// The pans of an input to its pan-linked bus pairs (mixes 67 by 33 and 35,
// matrices 69 by 36 and 38), and its own pan, follow one another.
struct PanBuses {
    uint32_t pair, panLink, pan;
};
constexpr PanBuses kMixPans{33, 35, 67}, kMatrixPans{36, 38, 69};

bool PanLinked(CElement* const* el, const PanBuses& b, uint32_t pairIndex) {
    const uint32_t m = 2 * pairIndex;
    return m + 1 < Channels(el, b.pair) && Raw(el, b.pair, m, 0) == 1 && Raw(el, b.panLink, m, 0) == 1;
}

void SetPanLinked(CElement* const* el, const PanBuses& b, uint32_t channel, uint32_t except, int32_t value,
                  uint32_t planes) {
    for (uint32_t j = 0; 2 * j + 1 < Channels(el, b.pair); ++j)
        if (j != except && PanLinked(el, b, j) && SetEl(el, b.pan, channel, j, value, planes) == kOk) {
            ChangeRecord pan{b.pan, channel, j, value};
            Link(el, pan, planes, CChannelLink::kAlways);
        }
}

// 49, 51: a pan to a pan-linked bus pair moves the input's own pan and its
// pans to every other pan-linked pair: matrices first for 49, mixes first
// for 51. A pan to a pair that is not pan-linked stays its own.
template <bool Mixes>
bool SendPan(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    Link(el, r, planes, CChannelLink::kAlways);
    const PanBuses& own = Mixes ? kMixPans : kMatrixPans;
    const PanBuses& other = Mixes ? kMatrixPans : kMixPans;
    if (!PanLinked(el, own, r.parameter))
        return true;
    SetPanLinked(el, own, r.channel, r.parameter, r.value, planes);
    if (SetEl(el, 49, r.channel, 1, r.value, planes) == kOk) {
        ChangeRecord pan{49, r.channel, 1, r.value};
        Link(el, pan, planes, CChannelLink::kAlways);
    }
    SetEl(el, 427, r.channel, 1, r.value, planes);
    SetPanLinked(el, other, r.channel, 0xFFFFFFFFu, r.value, planes);
    return true;
}

// 33: a trigger copies the faders of the group's inputs to their link
// reference faders.
bool FaderReferenceTrigger(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    CChannelLink* link = MemoryOf(el).GetChannelLink();
    static constexpr uint32_t kFaderReference[2] = {0x20, 0};
    if (r.value != 0 && link)
        link->CopyFaderToLinkReference(planes, 0, kFaderReference, r.channel + 1, 0xFFFFFFFFu);
    return true;
}

// 34: the categories (parameter 0) and the mix and matrix sends (parameter 1)
// a link group shares. Paired buses are shared together; a newly shared
// category brings the group's channels in line.
bool GroupSettings(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const uint32_t old = uint32_t(Raw(el, 18, r.channel, r.parameter));
    uint32_t value = uint32_t(r.value);
    if (r.parameter == 1) {
        struct Buses {
            uint32_t first, pair;
        };
        for (const Buses& b : {Buses{16, 33}, Buses{0x100000, 36}})
            for (uint32_t k = 0; k < Channels(el, b.pair) && k < (b.first == 16 ? 16u : 8u); ++k) {
                const uint32_t bit = b.first << k, partner = b.first << (k ^ 1u);
                if (((value ^ old) & bit) && Paired(el, b.pair, k))
                    value = (value & bit) ? value | partner : value & ~partner;
            }
        r.value = int32_t(value);
    }
    uint32_t added = value & ~old;
    if (added == 0)
        return true;
    if (r.parameter == 1) {
        constexpr uint32_t kMixOn = 0x3, kMixBits = 0xFFFF0, kMatrixOn = 0xC, kMatrixBits = 0x0FF00000;
        if (added & kMixOn)
            added |= value & kMixBits;
        if (added & kMixBits)
            added |= value & kMixOn;
        if (added & kMatrixOn)
            added |= value & kMatrixBits;
        if (added & kMatrixBits)
            added |= value & kMatrixOn;
    }
    CChannelLink* link = MemoryOf(el).GetChannelLink();
    if (r.parameter == 0 && (added & 0x20) && link) {
        static constexpr uint32_t kFaderReference[2] = {0x20, 0};
        link->CopyFaderToLinkReference(planes, 0, kFaderReference, 0, 0xFFFFFFFFu);
    }
    WriteNow(el, r, planes);
    if (!link || r.parameter > 1)
        return true;
    const uint32_t masks[2] = {r.parameter == 0 ? added : uint32_t(Raw(el, 18, r.channel, 0)),
                               r.parameter == 1 ? added : uint32_t(Raw(el, 18, r.channel, 1))};
    const uint32_t group = r.channel + 1, inputs = Channels(el, 133);
    const int32_t first = link->FindFirstInGroup(group, 133, inputs);
    if (first >= 0)
        for (uint32_t c = 0; c < inputs; ++c)
            if (int32_t(c) != first && Raw(el, 133, c, 0) == int32_t(group))
                link->SyncChannel(masks, c, uint32_t(first), 0, planes);
    return true;
}

// 50, 52: input sends to matrices and mixes.
template <uint32_t Sends>
bool InputSend(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    constexpr bool mix = Sends == 66;
    constexpr uint32_t busType = mix ? 34 : 37, pair = mix ? 33 : 36, last = mix ? 50 : 26;
    if (r.parameter < 3 || r.parameter > last)
        return true;
    const uint32_t k = (r.parameter - 3) / 3, kind = (r.parameter - 3) % 3;
    if (k < Channels(el, busType) && Raw(el, busType, k, 0) == 2) {
        if (kind == 1)
            r.value = 0;
        else if (kind == 2)
            r.value = 823;
    }
    const bool paired = Paired(el, pair, k);
    if (paired)
        SetEl(el, Sends, r.channel, k % 2 == 0 ? r.parameter + 3 : r.parameter - 3, r.value, planes);
    const uint32_t base = mix ? 16u : 0x100000u;
    uint32_t selector = (base << k) | (paired ? base << (k ^ 1u) : 0u);
    selector |= kind == 0 ? (mix ? 2u : 8u) : (mix ? 1u : 4u);
    Link(el, r, planes, CChannelLink::kAlways, &selector, 0x8000, nullptr, k + (mix ? 0x100000u : 0x80000u));
    return true;
}

// 59, 66, 123: output faders.
bool OutputFader(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    struct Kind {
        uint32_t fader, pair, cue, copy, offset, reference;
    };
    static constexpr Kind kKinds[] = {{94, 36, 220, 424, 274, 442}, {77, 33, 219, 423, 273, 441},
                                      {108, 103, 221, 425, 275, 443}};
    const Kind* k = &kKinds[0];
    for (const Kind& row : kKinds)
        if (row.fader == r.elementId)
            k = &row;
    const bool paired = Paired(el, k->pair, r.channel);
    auto copies = [&] {
        SetEl(el, k->copy, r.channel, 0, r.value, planes);
        if (paired) {
            PartnerCopy(el, r, planes);
            SetEl(el, k->copy, r.channel ^ 1u, 0, r.value, planes);
        }
    };
    copies();
    if (el[217] && Raw(el, 217, 0, 13) != 0 && r.value != 0 && Raw(el, k->cue, r.channel, 0) != 0) {
        el[0]->CallRelatedProc(k->cue, r.channel, 0, 0, planes);
        SetEl(el, k->cue, r.channel, 0, 0, planes);
    }
    FaderOffset(el, r, planes, k->offset, k->reference, paired);
    copies();
    return true;
}

// 60, 61, 67, 70, 124, 125: output on switches, mute groups and mute safes.
bool OutputOnState(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const uint32_t pair = PairElementOf(r.elementId);
    const uint32_t on = pair == 33 ? 75 : pair == 36 ? 92 : 106;
    if (Paired(el, pair, r.channel)) {
        PartnerCopy(el, r, planes);
        RefreshMirror(el, on, r.channel ^ 1u, planes);
    }
    WriteNow(el, r, planes);
    RefreshMirror(el, on, r.channel, planes);
    return true;
}

// 62, 71, 126: further strip settings of paired outputs.
bool OutputPairCopy(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    PairCopy(el, r, planes, PairElementOf(r.elementId));
    return true;
}

// 72, 127: a send pan of a paired output to a paired matrix pair.
bool SendPanToMatrixPair(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const bool source = r.elementId == 85 ? Paired(el, 33, r.channel) : r.channel <= 1;
    if (source && Paired(el, 36, 2 * r.parameter))
        PartnerCopy(el, r, planes);
    return true;
}

// 73, 128: sends of mixes and stereo to matrices.
bool OutputToMatrix(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (r.parameter < 3 || r.parameter > 26)
        return true;
    const uint32_t k = (r.parameter - 3) / 3;
    const uint32_t other = k % 2 == 0 ? r.parameter + 3 : r.parameter - 3;
    const bool matrixPaired = Paired(el, 36, k);
    const bool sourcePaired = Paired(el, r.elementId == 84 ? 33 : 103, r.channel);
    if (matrixPaired) {
        SetEl(el, r.elementId, r.channel, other, r.value, planes);
        if (sourcePaired) {
            SetEl(el, r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
            SetEl(el, r.elementId, r.channel ^ 1u, other, r.value, planes);
        }
    } else if (sourcePaired && el[r.elementId]->GetMax(r.parameter, r.channel) == 1) {
        SetEl(el, r.elementId, r.channel ^ 1u, r.parameter, r.value, planes);
    }
    return true;
}

// 77, 12: mute masters and the like: every on-state mirror follows.
bool RefreshAll(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    WriteNow(el, r, planes);
    RefreshAllMirrors(el, planes);
    return true;
}

// 81: pan link of a bus pair; switched on, every input's pan to the pair
// takes the input's own pan.
bool PanLink(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    PartnerCopy(el, r, planes);
    if (r.value == 1) {
        const uint32_t pans = r.elementId == 35 ? 67 : 69;
        for (uint32_t c = 0; c < Channels(el, pans); ++c)
            SetEl(el, pans, c, r.channel / 2, Raw(el, 49, c, 1), planes);
    }
    return true;
}

// 82, 83: selection lists whose channel 0 excludes channels 1-13 and 16.
bool SelectionList(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const bool mixes = r.elementId == 166 || r.elementId == 168;
    auto excluded = [](uint32_t c) { return (c >= 1 && c <= 13) || c == 16; };
    if (r.channel == 0 && r.value == 1) {
        for (uint32_t c = 1; c <= 16; ++c)
            if (excluded(c))
                SetEl(el, r.elementId, c, r.parameter, 0, planes);
    } else if (excluded(r.channel) && r.value == 1) {
        SetEl(el, r.elementId, 0, r.parameter, 0, planes);
    }
    if (mixes && r.channel >= 18 && r.channel <= 33 && Paired(el, 33, r.channel - 18))
        SetEl(el, r.elementId, ((r.channel - 18) ^ 1u) + 18, r.parameter, r.value, planes);
    if (r.channel >= 34 && r.channel <= 41 && Paired(el, 36, r.channel - 34))
        SetEl(el, r.elementId, ((r.channel - 34) ^ 1u) + 34, r.parameter, r.value, planes);
    return true;
}

// 90, 110, 91, 111: recall-safe bit masks: bit 0 (all) excludes the single
// bits but bit 10.
int32_t ExclusiveMask(int32_t old, int32_t value) {
    const int32_t added = value & ~old;
    if (added & 1)
        return value & 0x401;
    if (added & ~0x401)
        return value & ~1;
    return value;
}

bool InputMask(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    r.value = ExclusiveMask(Raw(el, r.elementId, r.channel, r.parameter), r.value);
    Link(el, r, planes, CChannelLink::kAlways);
    return true;
}

bool OutputMask(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    r.value = ExclusiveMask(Raw(el, r.elementId, r.channel, r.parameter), r.value);
    const uint32_t kind = r.elementId - (r.elementId >= 261 ? 261 : 7);  // 0 mixes, 1 matrices, 2 stereo
    PairCopy(el, r, planes, kind == 0 ? 33 : kind == 1 ? 36 : 103);
    return true;
}

// 20: DCA faders: the copy, the cue interlock and the fader offset.
bool DcaFader(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    SetEl(el, 426, r.channel, 0, r.value, planes);
    if (el[217] && Raw(el, 217, 0, 13) != 0 && r.value != 0 && Raw(el, 222, r.channel, 0) != 0) {
        el[0]->CallRelatedProc(222, r.channel, 0, 0, planes);
        SetEl(el, 222, r.channel, 0, 0, planes);
    }
    FaderOffset(el, r, planes, 276, 444, false);
    return true;
}

// ---- insert patches ----

// Ports 105-120 are the two sides of the eight racks; a rack takes inserts
// only as a GEQ (mount types 1 and 2).
struct InsertPatch {
    uint32_t patch, insertOn, codeBase;
};
constexpr InsertPatch kInsertPatches[4] = {{139, 45, 79}, {140, 74, 127}, {141, 91, 143}, {142, 105, 151}};

bool RackTakesInserts(CElement* const* el, int32_t port, uint32_t* rack, uint32_t* side) {
    if (port < 105 || port > 120)
        return false;
    *rack = uint32_t(port - 105) / 2;
    *side = 1u - (uint32_t(port) & 1u);
    const int32_t type = Raw(el, 125, *rack, 0);
    return type == 1 || type == 2;
}

// During a bulk write an insert switch whose flag is set keeps its state.
void SetInsertOn(CElement* const* el, uint32_t element, uint32_t channel, int32_t on, uint32_t planes) {
    if (el[0]->GetBulkWriteFlag() && el[element]->GetFlag(channel, 0))
        return;
    SetEl(el, element, channel, 0, on, planes);
}

// Every user of the port loses it, its insert off.
void FreePort(CElement* const* el, int32_t port, uint32_t planes) {
    for (const InsertPatch& ip : kInsertPatches)
        for (uint32_t c = 0; c < Channels(el, ip.patch); ++c)
            if (Raw(el, ip.patch, c, 0) == port) {
                SetEl(el, ip.patch, c, 0, 0, planes);
                SetInsertOn(el, ip.insertOn, c, 0, planes);
            }
    for (uint32_t c = 0; c < Channels(el, 138); ++c)
        if (Raw(el, 138, c, 0) == port)
            SetEl(el, 138, c, 0, 0, planes);
}

// 85: the insert patch of a channel.
bool InsertPatchRule(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const InsertPatch* ip = &kInsertPatches[0];
    for (const InsertPatch& row : kInsertPatches)
        if (row.patch == r.elementId)
            ip = &row;
    uint32_t rack = 0, side = 0;
    if (RackTakesInserts(el, r.value, &rack, &side)) {
        FreePort(el, r.value, planes);
        SetEl(el, 151, rack, side, int32_t(ip->codeBase + r.channel), planes);
        SetInsertOn(el, ip->insertOn, r.channel, 1, planes);
    } else if ((r.value < 105 || r.value > 120) &&
               RackTakesInserts(el, Raw(el, r.elementId, r.channel, 0), &rack, &side)) {
        SetEl(el, 151, rack, side, 0, planes);
        SetInsertOn(el, ip->insertOn, r.channel, 0, planes);
    }
    return true;
}

// 86: the channel a rack side inserts, by channel code (79-153).
bool RackSideRule(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const int32_t port = int32_t(105 + 2 * r.channel + r.parameter);
    uint32_t rack = 0, side = 0;
    if (r.parameter > 1 || !RackTakesInserts(el, port, &rack, &side))
        return true;
    auto channelOf = [](int32_t code, const InsertPatch** ip) -> int32_t {
        for (int i = 3; i >= 0; --i)
            if (code >= int32_t(kInsertPatches[i].codeBase)) {
                *ip = &kInsertPatches[i];
                return code - int32_t(kInsertPatches[i].codeBase);
            }
        return -1;
    };
    const InsertPatch* ip = nullptr;
    if (r.value >= 79 && r.value <= 153) {
        FreePort(el, port, planes);
        const int32_t c = channelOf(r.value, &ip);
        SetEl(el, ip->patch, uint32_t(c), 0, port, planes);
        SetInsertOn(el, ip->insertOn, uint32_t(c), 1, planes);
    } else {
        const int32_t c = channelOf(Raw(el, 151, r.channel, r.parameter), &ip);
        if (ip && c >= 0 && uint32_t(c) < Channels(el, ip->patch) && Raw(el, ip->patch, uint32_t(c), 0) == port) {
            SetEl(el, ip->patch, uint32_t(c), 0, 0, planes);
            SetInsertOn(el, ip->insertOn, uint32_t(c), 0, planes);
        }
    }
    return true;
}

// ---- pairing ----

void CopyChannel(CElement* const* el, uint32_t id, uint32_t from, uint32_t to, uint32_t planes, uint32_t dynamics) {
    if (!el[id] || to >= Channels(el, id))
        return;
    for (uint32_t p = 0; p < el[id]->GetParamCount(); ++p)
        if (!(id == dynamics && (p == 3 || p == 4)))
            SetEl(el, id, to, p, Raw(el, id, from, p), planes);
}

// Copies the send (on, position, level) to bus `from` into the send to bus
// `to` for every source channel of the send element.
void CopySends(CElement* const* el, uint32_t sends, uint32_t from, uint32_t to, uint32_t planes,
               uint32_t sourcePair = 0) {
    for (uint32_t c = 0; c < Channels(el, sends); ++c) {
        // The odd channel of a paired source takes both sends from its partner.
        const bool odd = sourcePair && (c & 1u) && Paired(el, sourcePair, c);
        const uint32_t source = odd ? c ^ 1u : c;
        for (uint32_t j = 0; j < 3; ++j) {
            if (odd)
                SetEl(el, sends, c, 3 * from + 3 + j, Raw(el, sends, source, 3 * from + 3 + j), planes);
            SetEl(el, sends, c, 3 * to + 3 + j, Raw(el, sends, source, 3 * from + 3 + j), planes);
        }
    }
}

void ClearPans(CElement* const* el, std::initializer_list<uint32_t> pans, uint32_t pair, uint32_t planes) {
    for (uint32_t id : pans)
        for (uint32_t c = 0; c < Channels(el, id); ++c)
            SetEl(el, id, c, pair, 0, planes);
}

// 80: pair flags. Pairing a mix or matrix gives the partner the written
// channel's strip; unpairing clears what only a pair has.
bool Pairing(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    const bool mix = r.elementId == 33, matrix = r.elementId == 36;
    const uint32_t e = r.channel & ~1u, o = e + 1, partner = r.channel ^ 1u;
    if (r.parameter == 0 && (mix || matrix) && o < Channels(el, r.elementId)) {
        static constexpr uint32_t kMixElements[] = {70, 71, 72, 73, 74, 75, 76, 77, 78, 81, 82, 83,
                                                    86, 87, 88, 89, 237, 219, 7, 261, 366, 367, 368};
        static constexpr uint32_t kMatrixElements[] = {90, 91, 92, 93, 94, 95, 98, 99, 100,
                                                       101, 102, 238, 220, 8, 262, 369, 370, 371};
        const uint32_t attenuator = mix ? 78 : 95, panLink = mix ? 35 : 38, balance = mix ? 76 : 93;
        if (r.value != 0) {
            if (mix)
                for (uint32_t id : kMixElements)
                    CopyChannel(el, id, r.channel, partner, planes, 81);
            else
                for (uint32_t id : kMatrixElements)
                    CopyChannel(el, id, r.channel, partner, planes, 98);
            const uint32_t bit = mix ? 16u : 0x100000u;
            for (uint32_t g = 0; g < Channels(el, 18); ++g) {
                const uint32_t word = uint32_t(Raw(el, 18, g, 1));
                const uint32_t same = (word & (bit << r.channel)) ? word | (bit << partner) : word & ~(bit << partner);
                SetEl(el, 18, g, 1, int32_t(same), planes);
            }
            RefreshAllMirrors(el, planes);
            if (mix) {
                SetEl(el, 86, e, 2, el[86]->GetMin(2, e), planes);
                SetEl(el, 86, o, 2, el[86]->GetMax(2, o), planes);
                CopySends(el, 66, e, o, planes);
                for (uint32_t j = 0; 2 * j + 1 < Channels(el, 36); ++j) {
                    const bool matricesPaired = Paired(el, 36, 2 * j);
                    for (uint32_t k : {2 * j, 2 * j + 1}) {
                        SetEl(el, 84, o, 3 * k + 3, Raw(el, 84, e, 3 * k + 3), planes);
                        SetEl(el, 84, o, 3 * k + 4, Raw(el, 84, e, 3 * k + 4), planes);
                        if (matricesPaired)
                            SetEl(el, 84, o, 3 * k + 5, Raw(el, 84, e, 3 * k + 5), planes);
                    }
                    if (matricesPaired)
                        SetEl(el, 85, o, j, Raw(el, 85, e, j), planes);
                }
            } else {
                CopySends(el, 68, e, o, planes);
                CopySends(el, 84, e, o, planes, 33);
                CopySends(el, 115, e, o, planes, 103);
            }
            SetEl(el, attenuator, o, 1, Raw(el, attenuator, e, 1), planes);
            SetEl(el, attenuator, e, 0, 1, planes);
            SetEl(el, attenuator, o, 0, 1, planes);
            const uint32_t offset = mix ? 0 : 16;
            SetEl(el, 171, partner + offset, 0, Raw(el, 171, r.channel + offset, 0), planes);
        } else {
            if (mix) {
                ClearPans(el, {67}, r.channel / 2, planes);
                SetEl(el, 86, e, 2, 0, planes);
                SetEl(el, 86, o, 2, 0, planes);
            } else {
                ClearPans(el, {69, 85, 116}, r.channel / 2, planes);
            }
            for (uint32_t c : {e, o}) {
                SetEl(el, balance, c, 0, 0, planes);
                SetEl(el, attenuator, c, 0, 0, planes);
            }
        }
        SetEl(el, panLink, e, 0, 0, planes);
        SetEl(el, panLink, o, 0, 0, planes);
    }
    PartnerCopy(el, r, planes);
    return true;
}

}  // namespace

const RelatedProc* RelatedProcs() {
    static const std::array<RelatedProc, kRelatedProcCount> procs = [] {
        std::array<RelatedProc, kRelatedProcCount> p{};
        p[2] = ExternalUnit;
        p[3] = UnitSlot;
        p[5] = HeadAmpMirror;
        p[10] = p[47] = PartnerInRange<48, 55>;
        p[11] = PartnerInRange<0, 1>;
        p[15] = ModeResetsValues;
        p[16] = Balance;
        p[17] = BusType;
        p[18] = MarkChannel;
        p[20] = DcaFader;
        p[27] = p[48] = LinkOnly<CChannelLink::kAlways>;
        p[28] = OutputPairSetting;
        p[29] = LinkGroup;
        p[9] = p[30] = p[31] = p[32] = p[74] = p[104] = Nothing;
        p[33] = FaderReferenceTrigger;
        p[34] = GroupSettings;
        p[35] = Attenuator;
        p[36] = InputDca;
        p[37] = InputDynamics;
        p[38] = InputEQLinked;
        p[39] = InputFader;
        p[40] = InternalHeadAmp;
        p[41] = LinkOnly<8>;
        p[42] = p[68] = LcrSwitch;
        p[43] = InputOnState<CChannelLink::kAlways>;
        p[44] = InputOnState<16>;
        p[45] = LinkByElement;
        p[46] = InputPan;
        p[49] = SendPan<false>;
        p[51] = SendPan<true>;
        p[50] = InputSend<68>;
        p[52] = InputSend<66>;
        p[56] = p[63] = p[120] = OutputDca;
        p[57] = p[64] = p[121] = OutputDynamics;
        p[58] = p[65] = p[122] = OutputEQ;
        p[59] = p[66] = p[123] = OutputFader;
        p[60] = p[61] = p[67] = p[70] = p[124] = p[125] = OutputOnState;
        p[62] = p[71] = p[126] = OutputPairCopy;
        p[72] = p[127] = SendPanToMatrixPair;
        p[73] = p[128] = OutputToMatrix;
        p[12] = p[77] = RefreshAll;
        p[80] = Pairing;
        p[81] = PanLink;
        p[82] = p[83] = SelectionList;
        p[84] = InputPatch;
        p[85] = InsertPatchRule;
        p[86] = RackSideRule;
        p[90] = p[110] = InputMask;
        p[91] = p[111] = OutputMask;
        p[94] = Exclusive<11>;
        p[95] = Exclusive<12>;
        p[97] = UnitInSlot;
        p[98] = UnitType;
        p[108] = Exclusive<265>;
        p[109] = Exclusive<266>;
        AddConsoleRules(p.data());
        return p;
    }();
    return procs.data();
}

}  // namespace jn8s
