// Heap managers and tagged allocations of the console software's base
// library. Heap id 0 is the global heap (malloc/free); ids up to 31 may carry
// other managers. A tagged block carries an 8-byte header in front of the
// caller's bytes: heap id, 24-bit big-endian payload size, four zero bytes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace OLIB {

class IHeapManager {
public:
    virtual const char* getName() const = 0;
    virtual int reserved() { return -1; }
    // size bytes, or null; trace prints a line per allocation.
    virtual void* allocate(size_t size, bool trace, const char* tag) = 0;
    // 0, or 0x80000000 for a null pointer.
    virtual uint32_t release(void* p, bool trace) = 0;
    virtual ~IHeapManager() = default;
};

class GlobalHeapManagerBase {
protected:
    ~GlobalHeapManagerBase() = default;
};

class GlobalHeapManager : public GlobalHeapManagerBase, public IHeapManager {
public:
    const char* getName() const override { return "GlobalHeapManager"; }
    void* allocate(size_t size, bool trace, const char* tag) override;
    uint32_t release(void* p, bool trace) override;
    // Formats one trace line (at most 255 characters) and writes it to
    // standard output.
    void print(const char* format, ...);

private:
    std::mutex m_lock;
    char m_line[256] = {};
};

// A byte buffer taken straight from a heap manager (no tagged header). On a
// failed allocation, or a heap id without a manager, data is null, size 0.
template <typename T>
class OBuffer {
public:
    OBuffer(uint32_t heapId, uint32_t size, const char* tag);
    virtual ~OBuffer();
    OBuffer(const OBuffer&) = delete;
    OBuffer& operator=(const OBuffer&) = delete;

    T* data() const { return m_data; }
    uint32_t size() const { return m_size; }

private:
    uint32_t m_heapId;
    const char* m_tag;
    T* m_data = nullptr;
    uint32_t m_size = 0;
};

}  // namespace OLIB

constexpr uint32_t OLIB_HEAP_COUNT = 32;
constexpr uint32_t OLIB_TAGGED_HEADER = 8;
constexpr uint32_t OLIB_TAGGED_MAX = 0xFFFFFF;

// The manager registered under the low 8 bits of heapId; null above 31 or
// when none is registered. The first call sets up the registry (heap 0).
OLIB::IHeapManager* olib_getHeapManager(uint32_t heapId);
bool olib_isHeapTraceOn(uint32_t heapId);
// Zeroed payload of size bytes (1 .. 0xFFFFFF) behind a tagged header; null
// when the heap has no manager, the size is out of range or memory is short.
void* olib_allocTagged(uint32_t heapId, const char* tag, uint32_t size);
// 0, or 0x80000000 for null, an unknown heap id or a failed release.
uint32_t olib_freeTagged(void* payload);

namespace OLIB {

template <typename T>
OBuffer<T>::OBuffer(uint32_t heapId, uint32_t size, const char* tag) : m_heapId(heapId), m_tag(tag)
{
    IHeapManager* heap = olib_getHeapManager(heapId);
    if (heap == nullptr || size == 0)
        return;
    void* p = heap->allocate(size_t(size) * sizeof(T), olib_isHeapTraceOn(heapId), tag);
    if (p != nullptr) {
        m_data = static_cast<T*>(p);
        m_size = size;
    }
}

template <typename T>
OBuffer<T>::~OBuffer()
{
    if (m_data != nullptr) {
        if (IHeapManager* heap = olib_getHeapManager(m_heapId))
            heap->release(m_data, olib_isHeapTraceOn(m_heapId));
    }
    m_data = nullptr;
    m_size = 0;
}

}  // namespace OLIB
