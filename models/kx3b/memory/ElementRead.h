// The checked read of an element value, built into the callers that read
// every value of a memory.
#pragma once

#include "Element.h"
#include "MixerMemory.h"
#include "RecordLayout.h"

namespace kx3b {

// A parameter the plan covers costs its plan, the context, the alternate
// switch where the element has an alternate set, and the value; everything
// else reads in full.
inline int32_t CElement::ReadChecked(uint32_t c, uint32_t p, bool raw, uint32_t mode) const
{
    if (p >= m_params || c >= m_channels) [[unlikely]]
        return GetValueCheckedFull(c, p, raw, mode);
    const ReadPlan& plan = m_readPlans[p];
    if (!plan.direct) [[unlikely]]
        return GetValueCheckedFull(c, p, raw, mode);
    CMixerMemory& memory = *m_memory;
    const ContextRecord& ctx = memory.Context();
    const bool rawMode = memory.RawMode();
    const bool current = IsCurrentArea();
    const uint8_t* a = plan.values;
    if (m_hasAlt) {
        if (ctx.flags & kCtxPrimaryOnly) [[unlikely]]
            return GetValueCheckedFull(c, p, raw, mode);
        // The set the mode names (ResolveSet), with the switch read here.
        bool alternate = (mode & 1) != 0;
        if (mode == kAutomatic) {
            alternate = false;
            if (!rawMode) {
                const ValuePlace& sw = memory.AlternateSwitchPlace();
                if (sw.values == nullptr) [[unlikely]]
                    return GetValueCheckedFull(c, p, raw, mode);
                const uint8_t* at = sw.followsContext ? sw.values + (ctx.dataBase - memory.PrimaryBase()) : sw.values;
                alternate = vega::ReadStoredValue(at, sw.type, 0) != 0;
            }
        }
        if (alternate) {
            a = plan.altValues;
            if (current)
                a += ctx.altBase - memory.AlternateBase();
        } else if (current) {
            a += ctx.dataBase - memory.PrimaryBase();
        }
    } else if (current) {
        a += ctx.dataBase - memory.PrimaryBase();
    }
    const int32_t v = vega::ReadStoredValue(a, plan.type, c);
    if (raw || rawMode)
        return v;
    const int32_t ordered = int32_t(uint32_t(v) ^ plan.bias);
    if (ordered > plan.high || ordered < plan.low) [[unlikely]]
        return DefaultOutOfLine(c, p);
    return v;
}

} // namespace kx3b
