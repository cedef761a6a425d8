// A bump allocator for the texts of one root (defaults, nominals, units and
// name formats). Callers keep offsets, never pointers, so the block may be
// copied or mapped elsewhere.
#pragma once
#include <cstdint>

#include "MmsResult.h"

namespace MMS {

class SharedMemWrapper;

class StringMemoryFactory {
public:
    StringMemoryFactory() = default;
    virtual ~StringMemoryFactory() = default;  // owned memory goes back only through release()
    StringMemoryFactory(const StringMemoryFactory&) = delete;
    StringMemoryFactory& operator=(const StringMemoryFactory&) = delete;

    // Takes size zeroed bytes and owns them. 0x80000002 when memory is held
    // already, 0x80000001 without wrapper, 0x80000003 when none is left;
    // size 0 does nothing.
    Result create(SharedMemWrapper* wrapper, uint32_t size);
    // create(), then copies the source in and counts it all as used.
    Result createCopy(SharedMemWrapper* wrapper, const void* source, uint32_t size);
    // Uses caller memory as full (used = capacity = size), not owned.
    // 0x80000001 while owning memory.
    Result adopt(void* memory, uint32_t size);
    // Returns owned memory to the wrapper and empties the factory.
    Result release(SharedMemWrapper* wrapper);
    // Reserves room for one text of at most maximum bytes (a text as long as
    // the maximum is kept without terminator). Without text the size is the
    // maximum. 0x80000002 when it does not fit: nothing is reserved.
    Result allocString(uint32_t* offset, uint32_t* size, const char* text, uint32_t maximum,
                       bool skipEmpty);

    uint8_t* base() const { return base_; }
    uint32_t capacity() const { return capacity_; }
    uint32_t used() const { return used_; }
    bool owned() const { return owned_; }

private:
    bool owned_ = false;
    uint8_t* base_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t used_ = 0;
};

} // namespace MMS
