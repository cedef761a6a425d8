// Small helpers shared by the JN8S memory's translation units.
#pragma once

#include <cstdint>

#include "Jn8sMemory.h"

namespace jn8s {

constexpr uint32_t kRecordHeaderBytes = 28;

// The value as the stored type keeps it (truncated and sign- or zero-extended).
inline int32_t NormalizeToType(uint8_t type, int32_t v)
{
    switch (type) {
    case vega::kTypeBit: return v & 1;
    case vega::kTypeU8: return uint8_t(v);
    case vega::kTypeS8: return int8_t(v);
    case vega::kTypeU16: return uint16_t(v);
    case vega::kTypeS16: return int16_t(v);
    default: return v;
    }
}

bool InRange(CElement& e, uint32_t prm, uint32_t ch, int32_t v);
int32_t GetCheckedValueOf(CElement& e, uint32_t ch, uint32_t prm, int32_t stored);

// Shortcuts over the element table for the memory rules.
inline int32_t Raw(CElement* const* el, uint32_t id, uint32_t ch, uint32_t prm)
{
    return el[id]->GetRawValue(ch, prm);
}
inline MemStatus Forced(CElement* const* el, uint32_t id, uint32_t ch, uint32_t prm, int32_t v, uint32_t planes)
{
    return el[id]->SetValueForced(ch, prm, v, planes, 0);
}
inline MemStatus SetEl(CElement* const* el, uint32_t id, uint32_t ch, uint32_t prm, int32_t v, uint32_t planes)
{
    return el[0]->SetElementValue(id, ch, prm, v, planes);
}

}  // namespace jn8s
