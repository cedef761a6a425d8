#include "Element.h"
#include "ElementRead.h"

#include <algorithm>
#include <cstring>

#include "ElementInternal.h"
#include "LibraryBase.h"
#include "MixerMemory.h"
#include "RecordLayout.h"

namespace kx3b {

using detail::GetBit;

namespace {

constexpr uint32_t kEventMarked = 27;

void PutBit(uint8_t* bits, uint32_t i, bool on)
{
    if (on)
        bits[i / 8] |= uint8_t(1u << (i % 8));
    else
        bits[i / 8] &= uint8_t(~(1u << (i % 8)));
}

bool PlaneEmpty(const uint8_t* plane, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; ++i)
        if (plane[i])
            return false;
    return true;
}

} // namespace

// ---- change planes ----

uint8_t* CElement::Plane(uint32_t k, uint32_t set) const
{
    return set == kAlternate ? m_altPlanes[k] : m_planes[k];
}

Status CElement::MarkPlanes(uint32_t c, uint32_t p, uint32_t planes, uint32_t mode)
{
    const uint32_t set = ResolveSet(mode);
    if (set == kAlternate)
        planes &= m_memory->Context().altPlaneMask;
    if (m_planeMask == 0 || !IsSetAtBase(set))
        return kOk;
    for (uint32_t k = 0; k < 13; ++k) {
        uint8_t* plane = Plane(k, set);
        if (!(planes & (1u << k)) || plane == nullptr)
            continue;
        PutBit(plane, PlaneBit(k, c, p), true);
        if (m_summaries[k] != nullptr)
            PutBit(m_summaries[k], SummaryBit(k, p), true);
        m_changedSummary |= 1u << k;
    }
    Post(planes, kEventMarked, {planes & m_planeMask, m_id, p, c});
    return kOk;
}

Status CElement::MarkChanged(uint32_t c, uint32_t p, uint32_t planes)
{
    if (m_planeMask == 0)
        return kOk;
    if (!m_unchecked) {
        if (planes == 0 || c >= m_channels || p >= m_params)
            return kOutOfRange;
        if ((planes & m_planeMask) == 0)
            return kOk;
    }
    if (!(m_memory->Context().flags & kCtxQuiet) && IsLocked(c, p))
        planes &= ~4u;
    return MarkPlanes(c, p, planes, kAutomatic);
}

void CElement::SetAllChanged(uint32_t planes)
{
    const uint32_t set = ResolveSet(kAutomatic);
    for (uint32_t k = 0; k < 13; ++k) {
        uint8_t* plane = Plane(k, set);
        if (!(planes & (1u << k)) || plane == nullptr)
            continue;
        const uint32_t bytes = k == 0 ? m_groupPlaneBytes : m_planeBytes;
        const uint32_t bits = (k == 0 ? m_groups : m_params) * m_channels;
        if (bytes == 0)
            continue;
        std::memset(plane, 0xFF, bytes);
        if (bits % 8 != 0)
            plane[bytes - 1] = uint8_t((1u << (bits % 8)) - 1);
        if (m_summaries[k] != nullptr)
            for (uint32_t i = 0; i < (k == 0 ? m_groups : m_params); ++i)
                PutBit(m_summaries[k], i, true);
        m_changedSummary |= 1u << k;
    }
}

Status CElement::MarkAllChanged(uint32_t planes)
{
    if (m_planeMask == 0)
        return kOk;
    if (planes == 0)
        return kOutOfRange;
    if (planes & m_planeMask)
        SetAllChanged(planes);
    return kOk;
}

bool CElement::IsPlaneBitSet(uint32_t c, uint32_t p, uint32_t k) const
{
    const uint8_t* plane = k < 13 ? Plane(k, ResolveSet(kAutomatic)) : nullptr;
    if (plane == nullptr || c >= m_channels || p >= m_params)
        return false;
    return GetBit(plane, PlaneBit(k, c, p));
}

uint32_t CElement::PlaneBit(uint32_t k, uint32_t c, uint32_t p) const
{
    return k == 0 ? c * m_groups + GetParamGroup(p) : c * m_params + p;
}

void CElement::AfterClear(uint32_t k, uint32_t set, uint32_t p)
{
    const uint8_t* plane = Plane(k, set);
    uint8_t* summary = m_summaries[k];
    if (PlaneEmpty(plane, k == 0 ? m_groupPlaneBytes : m_planeBytes)) {
        m_changedSummary &= ~(1u << k);
        if (summary != nullptr)
            std::memset(summary, 0, ((k == 0 ? m_groups : m_params) + 7) >> 3);
        return;
    }
    if (summary == nullptr)
        return;
    for (uint32_t c = 0; c < m_channels; ++c)
        if (GetBit(plane, PlaneBit(k, c, p)))
            return;
    PutBit(summary, SummaryBit(k, p), false);
}

bool CElement::TestAndClearChanged(uint32_t c, uint32_t p, uint32_t planes, bool clear)
{
    if (m_planeMask == 0 || planes == 0 || c >= m_channels || p >= m_params || (planes & m_planeMask) == 0)
        return false;
    const uint32_t set = ResolveSet(kAutomatic);
    uint32_t k = 13;
    if ((planes & 1) && Plane(0, set))
        k = 0;
    else
        for (uint32_t i = 1; i < 13 && k == 13; ++i)
            if ((planes & (1u << i)) && Plane(i, set))
                k = i;
    if (k == 13)
        return false;
    uint8_t* plane = Plane(k, set);
    const uint32_t bit = PlaneBit(k, c, p);
    if (!GetBit(plane, bit))
        return false;
    if (!clear)
        return true;
    PutBit(plane, bit, false);
    AfterClear(k, set, p);
    return true;
}

Status CElement::ClearChanged(uint32_t c, uint32_t p, uint32_t planes)
{
    if (m_planeMask == 0)
        return kOk;
    if (planes == 0 || c >= m_channels || p >= m_params)
        return kOutOfRange;
    if ((planes & m_planeMask) == 0)
        return kOk;
    const uint32_t set = ResolveSet(kAutomatic);
    for (uint32_t k = 0; k < 13; ++k) {
        uint8_t* plane = Plane(k, set);
        if (!(planes & (1u << k)) || plane == nullptr)
            continue;
        PutBit(plane, PlaneBit(k, c, p), false);
        AfterClear(k, set, p);
    }
    return kOk;
}

Status CElement::ClearAllChanged(uint32_t planes)
{
    if (m_planeMask == 0)
        return kOk;
    if (planes == 0)
        return kOutOfRange;
    const uint32_t set = ResolveSet(kAutomatic);
    for (uint32_t k = 0; k < 13; ++k) {
        uint8_t* plane = Plane(k, set);
        if (!(planes & (1u << k)) || plane == nullptr)
            continue;
        std::memset(plane, 0, k == 0 ? m_groupPlaneBytes : m_planeBytes);
        if (m_summaries[k] != nullptr)
            std::memset(m_summaries[k], 0, ((k == 0 ? m_groups : m_params) + 7) >> 3);
        m_changedSummary &= ~(1u << k);
    }
    return kOk;
}

bool CElement::IsAnyChanged(uint32_t planes) const
{
    const uint32_t set = ResolveSet(kAutomatic);
    for (uint32_t k = 0; k < 13; ++k)
        if ((planes & (1u << k)) && Plane(k, set))
            return m_changedSummary & (1u << k);
    return false;
}

bool CElement::IsParamChanged(uint32_t p, uint32_t planes)
{
    if (m_channels == 1)
        return TestAndClearChanged(0, p, planes, false);
    if (m_planeMask == 0 || planes == 0 || p >= m_params || (planes & m_planeMask) == 0)
        return false;
    if (std::none_of(std::begin(m_summaries), std::end(m_summaries), [](const uint8_t* s) { return s != nullptr; }))
        return true;
    if ((planes & 1) && m_summaries[0] != nullptr)
        return GetBit(m_summaries[0], GetParamGroup(p));
    for (uint32_t k = 1; k < 13; ++k)
        if (planes & (1u << k))
            return m_summaries[k] != nullptr && GetBit(m_summaries[k], p);
    return false;
}

Status CElement::SetLockBit(uint32_t c, uint32_t p, bool on)
{
    if (m_lockBits == nullptr || c >= m_channels || p >= m_params)
        return kOutOfRange;
    PutBit(m_lockBits, c * m_params + p, on);
    return kOk;
}

bool CElement::IsLocked(uint32_t c, uint32_t p) const
{
    return m_lockBits != nullptr && c < m_channels && p < m_params && GetBit(m_lockBits, c * m_params + p);
}

bool CElement::IsChanged(uint32_t c, uint32_t p) const
{
    return m_flagPlane != nullptr && c < m_channels && p < m_params && GetBit(m_flagPlane, c * m_params + p);
}

void CElement::SetChangedBit(uint32_t c, uint32_t p, bool on)
{
    if (m_flagPlane != nullptr && c < m_channels && p < m_params)
        PutBit(m_flagPlane, c * m_params + p, on);
}

void CElement::ClearEveryChangedBit()
{
    if (m_flagPlane == nullptr)
        return;
    const uint32_t bits = m_channels * m_params;
    std::memset(m_flagPlane, 0, bits / 8);
    if (bits % 8)
        m_flagPlane[bits / 8] &= uint8_t(~((1u << (bits % 8)) - 1));
}

} // namespace kx3b
