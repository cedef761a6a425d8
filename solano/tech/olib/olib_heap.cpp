// Heap registry, the global heap manager and tagged allocations.
#include "olib_heap.h"

#include "olib_log.h"
#include "olib_string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct HeapEntry {
    OLIB::IHeapManager* manager = nullptr;
    bool trace = false;
};

struct HeapRegistry {
    HeapEntry entries[OLIB_HEAP_COUNT];
};

// Set up once, whichever thread comes first; never destroyed, so console
// threads that still allocate while the process exits find it intact.
HeapRegistry& registry()
{
    static std::once_flag once;
    static HeapRegistry* reg = nullptr;
    std::call_once(once, [] {
        reg = new HeapRegistry;
        reg->entries[0].manager = new OLIB::GlobalHeapManager;
    });
    return *reg;
}

}  // namespace

namespace OLIB {

void* GlobalHeapManager::allocate(size_t size, bool trace, const char* tag)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (trace) {
        const char* t = tag != nullptr ? tag : "????";
        if (p != nullptr)
            print("     %s::new    > 0x%08X%08X (%12d) = %s\n", getName(),
                  unsigned(uint64_t(reinterpret_cast<uintptr_t>(p)) >> 32),
                  unsigned(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu), int(size), t);
        else
            print("[NG] %s::new    > NULL       (%12d) = %s\n", getName(), int(size), t);
    }
    return p;
}

uint32_t GlobalHeapManager::release(void* p, bool trace)
{
    if (p == nullptr)
        return 0x80000000;
    if (trace)
        print("     %s::delete > 0x%08X%08X\n", getName(),
              unsigned(uint64_t(reinterpret_cast<uintptr_t>(p)) >> 32),
              unsigned(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu));
    std::free(p);
    return 0;
}

void GlobalHeapManager::print(const char* format, ...)
{
    std::lock_guard<std::mutex> guard(m_lock);
    va_list args;
    va_start(args, format);
    olib_vsnprintf(m_line, sizeof m_line, nullptr, format, args);
    va_end(args);
    olib_logText(m_line);
}

}  // namespace OLIB

OLIB::IHeapManager* olib_getHeapManager(uint32_t heapId)
{
    const uint32_t id = heapId & 0xFF;
    if (id >= OLIB_HEAP_COUNT)
        return nullptr;
    return registry().entries[id].manager;
}

bool olib_isHeapTraceOn(uint32_t heapId)
{
    const uint32_t id = heapId & 0xFF;
    if (id >= OLIB_HEAP_COUNT)
        return false;
    const HeapEntry& e = registry().entries[id];
    return e.manager != nullptr && e.trace;
}

void* olib_allocTagged(uint32_t heapId, const char* tag, uint32_t size)
{
    if (size == 0 || size > OLIB_TAGGED_MAX)
        return nullptr;
    const uint32_t id = heapId & 0xFF;
    OLIB::IHeapManager* heap = olib_getHeapManager(id);
    if (heap == nullptr)
        return nullptr;
    auto* block = static_cast<uint8_t*>(heap->allocate(size_t(size) + OLIB_TAGGED_HEADER, olib_isHeapTraceOn(id), tag));
    if (block == nullptr)
        return nullptr;
    block[0] = static_cast<uint8_t>(id);
    block[1] = static_cast<uint8_t>(size >> 16);
    block[2] = static_cast<uint8_t>(size >> 8);
    block[3] = static_cast<uint8_t>(size);
    std::memset(block + 4, 0, 4 + size_t(size));
    return block + OLIB_TAGGED_HEADER;
}

uint32_t olib_freeTagged(void* payload)
{
    if (payload == nullptr)
        return 0x80000000;
    auto* block = static_cast<uint8_t*>(payload) - OLIB_TAGGED_HEADER;
    OLIB::IHeapManager* heap = olib_getHeapManager(block[0]);
    if (heap == nullptr)
        return 0x80000000;
    return heap->release(block, olib_isHeapTraceOn(block[0])) == 0 ? 0 : 0x80000000;
}
