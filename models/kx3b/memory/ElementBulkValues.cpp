#include "Element.h"
#include "ElementRead.h"

#include <algorithm>
#include <cstring>

#include "ElementInternal.h"
#include "LibraryBase.h"
#include "MixerMemory.h"
#include "RecordLayout.h"

namespace kx3b {

using detail::kAreaCurrent;
using detail::kEventValueWritten;

// ---- bulk values ----

uint32_t CElement::GetParamArraySize(uint32_t p) const
{
    if (p >= m_params)
        return 0;
    const uint32_t w = GetValueSize(p);
    if (w == 0)
        return ((m_channels - 1) >> 3) + 1;
    return (w == 2 || w == 4) ? w * m_channels : m_channels;
}

Status CElement::CopyParamArrayOut(uint32_t p, uint8_t* buffer, uint32_t size, uint32_t mode) const
{
    if (p >= m_params)
        return kOutOfRange;
    const uint32_t bytes = GetParamArraySize(p);
    if (size < bytes)
        return kBufferTooSmall;
    const uint32_t set = ResolveSet(mode);
    const uint8_t* a = set == kAlternate ? m_altValues[p] : m_values[p];
    if (a == nullptr)
        return kNotAvailable;
    std::memcpy(buffer, a, bytes);
    return kOk;
}

Status CElement::GetBytes(uint32_t c, uint32_t first, uint32_t last, uint8_t* out) const
{
    if (c >= m_channels || first > last || last >= m_params)
        return kOutOfRange;
    const uint32_t set = ResolveSet(kAutomatic);
    for (uint32_t p = first; p <= last; ++p) {
        const uint32_t w = GetValueSize(p);
        const uint8_t* a = Array(p, set);
        if (w == 0 || a == nullptr)
            continue;
        std::memcpy(out, a + c * w, w);
        out += w;
    }
    *out = 0;
    return kOk;
}

Status CElement::SetBytes(uint32_t c, uint32_t first, uint32_t last, const uint8_t* bytes, uint32_t planes)
{
    if (c >= m_channels || first > last || last >= m_params)
        return kOutOfRange;
    if (m_memory->Context().flags & kCtxRelatedOn) {
        for (uint32_t p = first; p <= last; ++p) {
            if (ExceptionProc proc = m_memory->Table().exceptions.At(Info(p).exceptionProc)) {
                ValueRecord r{m_id, c, p, 0};
                if (const Status s = proc(m_memory->Elements(), &r, planes) & 0xFFFF)
                    return s;
            }
        }
    }
    const uint32_t set = ResolveSet(kAutomatic);
    for (uint32_t p = first; p <= last; ++p) {
        const uint32_t w = GetValueSize(p);
        uint8_t* a = Array(p, set);
        if (w == 0 || a == nullptr)
            continue;
        if (std::memcmp(a + c * w, bytes, w) != 0) {
            std::memcpy(a + c * w, bytes, w);
            Post(kAllPlanes, kEventValueWritten, {uint32_t(GetValue(c, p, kAutomatic)), m_id, p, c});
            MarkPlanes(c, p, planes, set);
            NotifyDirty(c, p);
        }
        bytes += w;
    }
    return kOk;
}

Status CElement::GetValueOffset(uint32_t c, uint32_t p, uint32_t* offset, uint32_t* size, uint32_t* bit) const
{
    *offset = *size = *bit = 0;
    if (GetAreaCode() != kAreaCurrent || c >= m_channels || p >= m_params || m_values[p] == nullptr)
        return kOutOfRange;
    *offset = uint32_t(m_values[p] - m_memory->PrimaryBase()) + Within(c, p, size, bit);
    return kOk;
}

uint32_t CElement::Within(uint32_t c, uint32_t p, uint32_t* size, uint32_t* bit) const
{
    const uint32_t w = GetValueSize(p);
    *size = w;
    *bit = w == 0 ? c % 8 : 0;
    return w == 0 ? c / 8 : c * w;
}

Status CElement::CopyToAlternate()
{
    if (!m_hasAlt)
        return kNotAvailable;
    for (uint32_t p = 0; p < m_params; ++p)
        if (m_values[p] && m_altValues[p])
            std::memcpy(m_altValues[p], m_values[p], GetParamArraySize(p));
    return kOk;
}

void CElement::ResetToDefaults()
{
    for (uint32_t p = 0; p < m_params; ++p) {
        uint8_t* a = m_values[p];
        if (a == nullptr)
            continue;
        const data::ParamInfoRow& info = Info(p);
        if ((info.valueType & 0x7F) == 0) {
            const uint32_t bytes = GetParamArraySize(p);
            std::memset(a, info.defaultValue ? 0xFF : 0, bytes);
            if (info.defaultValue && m_channels % 8)
                a[bytes - 1] = uint8_t(0xFF >> (8 - m_channels % 8));
        } else {
            for (uint32_t c = 0; c < m_channels; ++c)
                WriteStored(a, info.valueType, c, info.defaultValue);
        }
    }
}

} // namespace kx3b
