// The building blocks the related procedures share.

#include "RelatedProcs.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Jn8sPatch.h"
#include "Jn8sProcs.h"
#include "Jn8sSupport.h"
#include "RelatedBlocks.h"

namespace jn8s {
namespace detail {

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
               const uint32_t* selector, uint32_t reference,
               const CChannelLink::CallbackFrame* frame, uint32_t key) {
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

}  // namespace detail
}  // namespace jn8s
