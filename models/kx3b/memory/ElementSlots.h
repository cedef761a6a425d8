// The operations of a KX3B element in the console software's slot order.
// Callers that name an operation by its slot (the console's own tools, the
// model's rules) find here which operation of CElement it is, and for an
// operation that is not served, the status it answers and why.
#pragma once

#include <cstdint>

#include "Kx3bTypes.h"

namespace kx3b {

struct ElementSlot {
    uint32_t slot;         // 1-based
    const char* name;      // the CElement operation
    Status refusal;        // kOk: served
    const char* reason;    // why a slot is not served; null when it is
};

inline constexpr uint32_t kElementSlotCount = 128;
extern const ElementSlot kElementSlots[kElementSlotCount];

} // namespace kx3b
