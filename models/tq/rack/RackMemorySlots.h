// The rack memory callback's operations by slot, the way the rack host
// binding reaches them: every argument a word (an output the address of
// the caller's variable, a text a pointer with its length beside it).
#pragma once

#include <cstdint>

#include <kestrel/Interfaces.h>

#include "RackMemoryCallback.h"

namespace tq::rack {

enum class MemorySlotReach : uint8_t {
    Served,    // the operation runs
    Lifetime,  // the callback is held by shared ownership, not counted by slot
    NotBuilt,  // answers 0x80000000: see the row
};

struct MemorySlotRow {
    int32_t slot;
    const char* name;
    uint32_t words;
    MemorySlotReach reach;
    int32_t (*call)(IRackMemoryCallback& memory, const Kestrel::Word* words);
};
inline constexpr uint32_t kMemorySlotCount = 35;
extern const MemorySlotRow kMemorySlots[kMemorySlotCount];

// One callback operation. A slot outside the table, or fewer words than it
// takes, answers 0x80000002; a row not served here 0x80000000; a closed
// callback 0x80000001.
int32_t memorySlot(IRackMemoryCallback& memory, int32_t slot, const Kestrel::Word* words, uint32_t count);

} // namespace tq::rack
