// The TQ rack binding's operations by position, the way the TQ library's
// callers address them: one row per position with the words it takes, its
// form (how it reaches the plug-in registry, the slot table or the rack
// memory) and its barrier code. Every argument travels as a word; an output
// is the address of the caller's variable.
#pragma once

#include <cstdint>

#include <kestrel/Interfaces.h>

#include "RackHostBinding.h"

namespace KestrelHost {

enum class BindingForm : uint8_t {
    Registry,         // the registry's operation k, the words as they came
    Memory,           // the rack memory callback's slot k
    MemoryUnlocked,   // a take-changed forward, without the host lock
    RackNumber,       // the registry's operation k with the rack number first
    Instance,         // the registry's operation k on the instance of (rack, slot)
    Side,             // as Instance, with (side, index) made the plug-in's absolute index
    Source,           // byte `source` picks the running instance (row x) or the memory (slot k)
    Own,              // steps of its own
    Lifetime,         // made, opened and closed by the rack's start-up, not by position
    NotBuilt,         // what it reaches does not exist in this program
};

struct BindingOperationRow {
    int32_t position;
    const char* name;
    uint32_t words;
    BindingForm form;
    int32_t k = 0;        // the operation or slot reached
    int32_t x = 0;        // Source: the own row for source 0
    int32_t source = 0;   // Source: the word holding the source byte
    uint32_t barrier = 0; // what an exception answers
    int32_t (*call)(CKestrelHostVega& host, const Kestrel::Word* words) = nullptr;
};
inline constexpr uint32_t kBindingOperationCount = 168;
using BindingOperations = BindingOperationRow[kBindingOperationCount];
const BindingOperations& bindingOperations();

// One binding operation. A position outside the table, or fewer words than
// it takes, answers 0x80000002 and nothing runs; a row not served here
// 0x80000000; a host that is not open 0x80000001 (the mount lock's two rows
// excepted). Every served row but 123 answers an exception with its barrier
// code; all but 67 to 75 and 141 run under the host lock.
int32_t bindingOperation(CKestrelHostVega& host, int32_t position, const Kestrel::Word* words, uint32_t count);

} // namespace KestrelHost
