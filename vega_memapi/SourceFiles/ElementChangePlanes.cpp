// The change planes of an element: marking, testing, clearing and merging
// what changed, per channel and parameter.
#include "Element.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "ElementDetail.h"
#include "MixerMemory.h"

namespace vega {

using namespace element_detail;

// ---------------------------------------------------------------- change planes

uint32_t CElement::PlaneBitCount(uint32_t plane) const
{
    return desc_.head.channelCount * (plane == 0 ? desc_.head.groupBitCount : desc_.head.paramCount);
}

uint32_t CElement::PlaneBit(uint32_t plane, uint32_t ch, uint32_t prm) const
{
    if (plane == 0) return ch * desc_.head.groupBitCount + desc_.Param(prm).groupBit;
    return ch * desc_.head.paramCount + prm;
}

uint32_t CElement::SummaryBit(uint32_t plane, uint32_t prm) const
{
    return plane == 0 ? desc_.Param(prm).groupBit : prm;
}

void CElement::SetChangedWord(uint32_t word)
{
    changedPlanes_ = word;
    if (changedPlanesCopy_) std::memcpy(changedPlanesCopy_, &word, 4);
}

void CElement::SetPendingWord(uint32_t word)
{
    pendingPlanes_ = word;
    if (pendingPlanesCopy_) std::memcpy(pendingPlanesCopy_, &word, 4);
}

uint32_t CElement::FirstKeptPlane(uint32_t planes) const
{
    const uint32_t both = planes & keptPlanes_;
    for (uint32_t p = 0; p < kPlaneCount; ++p)
        if (both & (1u << p)) return p;
    return kPlaneCount;
}

MemStatus CElement::MarkChangedCore(uint32_t ch, uint32_t prm, uint32_t planes, bool notify, bool post)
{
    if (keptPlanes_ == 0) return kMemOk;
    // The context is selected once for the home check and the bulk-write flag below.
    const ElementContext& ctx = Context();
    if (ctx.data != block_->homeData) return kMemOk;
    if (ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) return kMemOutOfRange;
    uint32_t word = GetChangedPlanesWord();
    // Every write marks its value: only the planes asked for and kept are visited.
    // The bit of the value is the same in every plane but the group plane
    // (plane 0), so both are worked out once, before the bytes are written.
    const uint32_t groupBit = desc_.Param(prm).groupBit;
    const bool grouped = groupBit < desc_.head.groupBitCount;
    const uint32_t groupPlaneBit = ch * desc_.head.groupBitCount + groupBit;
    const uint32_t valueBit = ch * desc_.head.paramCount + prm;
    uint32_t marks = planes & keptPlanes_ & ((1u << kPlaneCount) - 1);
    if (marks & 1u) {
        marks &= ~1u;
        if (grouped) {
            SetBit(planes_[0], groupPlaneBit);
            word |= 1u;
            if (uint8_t* summary = summaries_[0]) SetBit(summary, groupBit);
        }
    }
    // The other planes share the byte and bit of the value and of its summary.
    word |= marks;
    const uint32_t valueByte = valueBit >> 3;
    const uint8_t valueMask = uint8_t(1u << (valueBit & 7));
    const uint32_t summaryByte = prm >> 3;
    const uint8_t summaryMask = uint8_t(1u << (prm & 7));
    for (; marks != 0; marks &= marks - 1) {
        const uint32_t p = uint32_t(std::countr_zero(marks));
        planes_[p][valueByte] |= valueMask;
        if (uint8_t* summary = summaries_[p]) summary[summaryByte] |= summaryMask;
    }
    SetChangedWord(word);
    if (notify && post && IsActiveForEvents() && !ctx.bulkWrite) {
        if (uint32_t marked = planes & keptPlanes_)
            PostEvent(memory_->Revision().valueChangedEvent, marked, prm, ch, marked);
    }
    return kMemOk;
}

MemStatus CElement::MarkChanged(uint32_t ch, uint32_t prm, uint32_t planes, bool post)
{
    MemLockGuard guard(Lock());
    if (keptPlanes_ != 0 && (planes == 0 || ch >= desc_.head.channelCount || prm >= desc_.head.paramCount))
        return kMemOutOfRange;
    if ((planes & keptPlanes_) == 0) return kMemOk;
    MarkChangedCore(ch, prm, planes, true, post);
    if (post && IsActiveForEvents()) PostEvent(kEventChangeMarked, planes & keptPlanes_, prm, ch, planes & keptPlanes_);
    return kMemOk;
}

bool CElement::IsChanged(uint32_t ch, uint32_t prm, uint32_t planes)
{
    MemLockGuard guard(Lock());
    return TestAndClearChanged(ch, prm, planes, false);
}

bool CElement::TestAndClearChanged(uint32_t ch, uint32_t prm, uint32_t planes, bool clear)
{
    MemLockGuard guard(Lock());
    if (ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) return false;
    const uint32_t p = FirstKeptPlane(planes);
    if (p == kPlaneCount) return false;
    if (p == 0 && desc_.Param(prm).groupBit >= desc_.head.groupBitCount) return false;
    const bool set = TestBit(planes_[p], PlaneBit(p, ch, prm));
    if (set && clear) ClearPlaneBit(p, ch, prm);
    return set;
}

void CElement::ClearPlaneBit(uint32_t plane, uint32_t ch, uint32_t prm)
{
    uint8_t* bits = planes_[plane];
    ClearBit(bits, PlaneBit(plane, ch, prm));
    const uint32_t bytes = plane == 0 ? plane0Bytes_ : planeBytes_;
    bool empty = true;
    for (uint32_t i = 0; i < bytes && empty; ++i) empty = bits[i] == 0;
    uint8_t* summary = summaries_[plane];
    if (empty) {
        SetChangedWord(GetChangedPlanesWord() & ~(1u << plane));
        if (summary)
            std::memset(summary, 0, BitBytes(plane == 0 ? desc_.head.groupBitCount : desc_.head.paramCount));
        return;
    }
    if (!summary) return;
    for (uint32_t c = 0; c < desc_.head.channelCount; ++c)
        if (TestBit(bits, PlaneBit(plane, c, prm))) return;
    ClearBit(summary, SummaryBit(plane, prm));
}

MemStatus CElement::ClearChanged(uint32_t ch, uint32_t prm, uint32_t planes)
{
    MemLockGuard guard(Lock());
    if (keptPlanes_ == 0) return kMemOk;
    if (planes == 0 || ch >= desc_.head.channelCount || prm >= desc_.head.paramCount) return kMemOutOfRange;
    for (uint32_t p = 0; p < kPlaneCount; ++p) {
        if (!(planes & keptPlanes_ & (1u << p))) continue;
        if (p == 0 && desc_.Param(prm).groupBit >= desc_.head.groupBitCount) continue;
        ClearPlaneBit(p, ch, prm);
    }
    return kMemOk;
}

MemStatus CElement::ClearAllChanged(uint32_t planes)
{
    MemLockGuard guard(Lock());
    if (planes == 0) return kMemOutOfRange;
    uint32_t word = GetChangedPlanesWord();
    for (uint32_t p = 0; p < kPlaneCount; ++p) {
        if (!(planes & keptPlanes_ & (1u << p))) continue;
        std::memset(planes_[p], 0, p == 0 ? plane0Bytes_ : planeBytes_);
        word &= ~(1u << p);
        if (summaries_[p])
            std::memset(summaries_[p], 0, BitBytes(p == 0 ? desc_.head.groupBitCount : desc_.head.paramCount));
    }
    SetChangedWord(word);
    return kMemOk;
}

void CElement::MarkAllChanged(uint32_t planes)
{
    MemLockGuard guard(Lock());
    uint32_t word = GetChangedPlanesWord();
    for (uint32_t p = 0; p < kPlaneCount; ++p) {
        if (!(planes & keptPlanes_ & (1u << p))) continue;
        SetBitRange(planes_[p], PlaneBitCount(p));
        word |= 1u << p;
        if (summaries_[p]) SetBitRange(summaries_[p], p == 0 ? desc_.head.groupBitCount : desc_.head.paramCount);
    }
    SetChangedWord(word);
}

MemStatus CElement::MarkAllIfKept(uint32_t planes)
{
    if (keptPlanes_ == 0) return kMemOk;
    if (planes == 0) return kMemOutOfRange;
    if (planes & keptPlanes_) MarkAllChanged(planes);
    return kMemOk;
}

bool CElement::IsAnyChanged(uint32_t planes)
{
    MemLockGuard guard(Lock());
    return IsAnyChangedNoLock(planes);
}

bool CElement::IsAnyChangedNoLock(uint32_t planes) const
{
    return (GetChangedPlanesWord() & planes) != 0;
}

bool CElement::IsParamChanged(uint32_t prm, uint32_t planes)
{
    MemLockGuard guard(Lock());
    if (prm >= desc_.head.paramCount) return false;
    if (desc_.head.channelCount == 1) return IsChanged(0, prm, planes);
    const uint32_t p = FirstKeptPlane(planes);
    if (p == kPlaneCount || !summaries_[p]) return false;
    if (p == 0 && desc_.Param(prm).groupBit >= desc_.head.groupBitCount) return false;
    return TestBit(summaries_[p], SummaryBit(p, prm));
}

void CElement::MergeChanges(CElement* other, uint32_t planes, bool clearSource, bool copy)
{
    if (!other || other == this) return;
    uint32_t otherWord = other->GetChangedPlanesWord();
    for (uint32_t p = 0; p < kPlaneCount; ++p) {
        const uint32_t bit = 1u << p;
        if (!(planes & keptPlanes_ & other->keptPlanes_ & bit)) continue;
        const uint32_t bytes = p == 0 ? plane0Bytes_ : planeBytes_;
        if (bytes != (p == 0 ? other->plane0Bytes_ : other->planeBytes_)) continue;
        const uint32_t summaryBytes = BitBytes(p == 0 ? desc_.head.groupBitCount : desc_.head.paramCount);
        if (copy) {
            std::memcpy(other->planes_[p], planes_[p], bytes);
            otherWord = GetChangedPlanesWord();
            if (summaries_[p] && other->summaries_[p]) std::memcpy(other->summaries_[p], summaries_[p], summaryBytes);
        } else {
            for (uint32_t i = 0; i < bytes; ++i) other->planes_[p][i] |= planes_[p][i];
            otherWord |= bit;
            if (summaries_[p] && other->summaries_[p])
                for (uint32_t i = 0; i < summaryBytes; ++i) other->summaries_[p][i] |= summaries_[p][i];
        }
        if (clearSource) {
            std::memset(planes_[p], 0, bytes);
            SetChangedWord(GetChangedPlanesWord() & ~bit);
            if (summaries_[p]) std::memset(summaries_[p], 0, summaryBytes);
        }
    }
    other->SetChangedWord(otherWord);
}

void CElement::CopyValueBlock(CElement* other) const
{
    if (!other || !values_ || !other->values_ || desc_.head.paramCount == 0) return;
    if (values_[0] == other->values_[0]) return;
    std::memcpy(other->values_[0], values_[0], std::min(valueBytes_, other->valueBytes_));
}

MemStatus CElement::MarkPending(uint32_t, uint32_t)
{
    SetPendingWord(keptPlanes_);
    return kMemOk;
}

MemStatus CElement::AddPending(uint32_t, uint32_t, uint32_t planes)
{
    SetPendingWord(GetPendingPlanesWord() | planes);
    return kMemOk;
}

bool CElement::TestPending(uint32_t planes, bool clear)
{
    const uint32_t word = GetPendingPlanesWord();
    const bool any = (word & planes) != 0;
    if (any && clear) SetPendingWord(word & ~planes);
    return any;
}

}  // namespace vega
