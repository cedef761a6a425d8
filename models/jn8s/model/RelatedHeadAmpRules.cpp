// Related procedures of the head amps: the per-input head-amp mirror, the
// console's own head amps, the external A/D units and the input patch.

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
using detail::WriteNow;

namespace {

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

}  // namespace

namespace detail {

void AddHeadAmpRules(RelatedProc* p) {
    p[2] = ExternalUnit;
    p[5] = HeadAmpMirror;
    p[40] = InternalHeadAmp;
    p[84] = InputPatch;
    p[97] = UnitInSlot;
    p[98] = UnitType;
}

}  // namespace detail
}  // namespace jn8s
