// Related procedures: the rules that keep parameters consistent when one of
// them is written. The model carries the rules of channel balance, bus type,
// EQ flat commands, fader copies and exclusive switches; the rules that need
// the channel link, cue system or racks are not carried.

#include "RelatedProcs.h"

#include <algorithm>
#include <array>
#include <vector>

#include "DescParsers.h"
#include "Jn8sSupport.h"

namespace jn8s {
namespace {

bool Paired(CElement* const* el, uint32_t pairElement, uint32_t channel) {
    CElement* pair = el[pairElement];
    return pair && (channel & ~1u) < pair->GetChannelCount() && pair->GetRawValue(channel, 0) != 0;
}

uint32_t PairElementOf(uint32_t element) {
    switch (element) {
    case 76:
    case 83:
    case 34:
        return 33;  // mixes
    case 93:
    case 100:
    case 37:
        return 36;  // matrices
    default:
        return 103;  // stereo
    }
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

template <uint32_t Copy>
bool FaderCopy(CElement* const* el, ChangeRecord& r, uint32_t planes) {
    if (el[Copy])
        el[0]->SetElementValue(Copy, r.channel, 0, r.value, planes);
    return true;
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

// The indexes the model gives to the elements of its rules.
struct Assignment {
    uint32_t element;
    uint16_t index;
};
constexpr Assignment kAssignments[] = {
    {76, 16}, {93, 16}, {107, 16}, {34, 17}, {37, 17}, {60, 38}, {100, 58}, {83, 65}, {114, 122},
    {50, 39}, {121, 20}, {12, 94}, {11, 95}, {266, 108}, {265, 109}, {421, 5},
};

}  // namespace

const RelatedProc* RelatedProcs() {
    static const std::array<RelatedProc, kRelatedProcCount> procs = [] {
        std::array<RelatedProc, kRelatedProcCount> p{};
        p[5] = HeadAmpMirror;
        p[16] = Balance;
        p[17] = BusType;
        p[20] = FaderCopy<426>;
        p[38] = InputEQ;
        p[39] = FaderCopy<422>;
        p[58] = p[65] = p[122] = OutputEQ;
        p[94] = Exclusive<11>;
        p[95] = Exclusive<12>;
        p[108] = Exclusive<265>;
        p[109] = Exclusive<266>;
        return p;
    }();
    return procs.data();
}

const uint32_t* ElementDescTableWithRelatedProcs(const uint32_t* table) {
    static const std::vector<uint32_t> patched = [table] {
        const vega::CElementDescParser parser(table);
        const uint32_t* last = parser.GetEntry(parser.GetCount() - 1);
        // The last row ends the table: its head, then one word a parameter.
        std::vector<uint32_t> words(table, last + vega::kElementDescHeadWords + (last[2] & 0xFFFF));
        for (const Assignment& a : kAssignments) {
            if (a.element >= parser.GetCount())
                continue;
            const std::size_t at = std::size_t(parser.GetEntry(a.element) - table) + 1;
            words[at] = (words[at] & 0xFFFF) | (uint32_t(a.index) << 16);
        }
        return words;
    }();
    return patched.data();
}

}  // namespace jn8s
