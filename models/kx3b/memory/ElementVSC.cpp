#include "Element.h"
#include "ElementRead.h"

#include <algorithm>
#include <cstring>

#include "ElementInternal.h"
#include "LibraryBase.h"
#include "MixerMemory.h"
#include "RecordLayout.h"

namespace kx3b {

using detail::kEventValueWritten;

namespace {

constexpr uint32_t kAreaShadow = AreaCode(16);

} // namespace

// ---- VSC elements ----

void CElementVSC::Init(const uint32_t* descriptor, CMixerMemory* memory, uint32_t id)
{
    CElement::Init(descriptor, memory, id);
    m_shadow.assign(m_params, nullptr);
    m_shadowAlt.assign(m_params, nullptr);
    m_memory->AllocateInArea(m_params, 4, kAreaShadow);
    m_memory->AllocateInArea(m_params, 4, kAreaShadow);
    for (uint32_t p = 0; p < m_params; ++p) {
        m_shadow[p] = m_memory->AllocateInArea(m_channels, 1, kAreaShadow);
        m_shadowAlt[p] = m_memory->AllocateInArea(m_channels, 1, kAreaShadow);
    }
}

bool CElementVSC::ShadowActive(bool forWrite) const
{
    const CElement* sw = m_memory->Element(271);
    if (sw == nullptr || sw->GetValueChecked(0, 0, false, kAutomatic) == 0)
        return false;
    return forWrite ? !m_writeBypass : !(m_readBypass || m_writeBypass);
}

int32_t CElementVSC::GetValue(uint32_t c, uint32_t p, uint32_t mode) const
{
    if (!ShadowActive(false))
        return CElement::GetValue(c, p, mode);
    return (ResolveSet(mode) == kAlternate ? m_shadowAlt : m_shadow)[p][c];
}

const uint8_t* CElementVSC::ValuesReadBy(uint32_t p, uint32_t mode) const
{
    return ShadowActive(false) ? nullptr : CElement::ValuesReadBy(p, mode);
}

Status CElementVSC::WriteRawValue(uint32_t c, uint32_t p, int32_t v, uint32_t mode)
{
    if (!ShadowActive(true))
        return CElement::WriteRawValue(c, p, v, mode);
    (ResolveSet(mode) == kAlternate ? m_shadowAlt : m_shadow)[p][c] = uint8_t(v);
    Post(kAllPlanes, kEventValueWritten, {uint32_t(v), m_id, p, c});
    return kOk;
}

Status CElementVSC::WriteRawValueIfChanged(uint32_t c, uint32_t p, int32_t v)
{
    if (!ShadowActive(true))
        return CElement::WriteRawValueIfChanged(c, p, v);
    uint8_t& t = (IsAlternateActive() ? m_shadowAlt : m_shadow)[p][c];
    if (t == uint8_t(v))
        return kUnchanged;
    t = uint8_t(v);
    Post(kAllPlanes, kEventValueWritten, {uint32_t(v), m_id, p, c});
    return kOk;
}

void CElementVSC::SetReadBypass(bool on)
{
    if (!(m_memory->Context().flags & kCtxQuiet))
        m_readBypass = on;
}

void CElementVSC::SyncShadow(uint32_t planes)
{
    const CElement* sw = m_memory->Element(271);
    const int32_t s = sw ? sw->GetValueChecked(0, 0, false, kAutomatic) : 0;
    const CElement* table = m_memory->Element(272);
    const bool alt = IsAlternateActive();
    for (uint32_t p = 0; p < m_params; ++p) {
        const uint8_t* ordinary = alt ? m_altValues[p] : m_values[p];
        uint8_t* shadow = alt ? m_shadowAlt[p] : m_shadow[p];
        if (ordinary == nullptr)
            continue;
        for (uint32_t c = 0; c < m_channels; ++c) {
            const uint8_t v = ordinary[c];
            if (table != nullptr && v < table->ChannelCount()) {
                const uint8_t u = uint8_t(table->GetValue(v, 0, kAutomatic));
                if (s == 1) {
                    if (u != shadow[c])
                        MarkPlanes(c, p, planes, kAutomatic);
                    shadow[c] = u;
                }
                if (v != shadow[c])
                    MarkPlanes(c, p, planes, kAutomatic);
            } else {
                if (v != shadow[c])
                    MarkPlanes(c, p, planes, kAutomatic);
                shadow[c] = v;
            }
        }
    }
}

} // namespace kx3b
