// How roots take and return memory: from a caller's allocator (for example
// shared memory) or, without one, from the subsystem's heap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "MmsResult.h"

namespace MMS {

// The allocator object a field may be given for each of its memory areas.
class IMemAllocator {
public:
    virtual void* allocate(size_t bytes) = 0;   // null when none is left
    virtual void release(void* address) = 0;
    virtual ~IMemAllocator() = default;
};

class SharedMemWrapper {
public:
    explicit SharedMemWrapper(IMemAllocator* allocator = nullptr) : allocator_(allocator) {}
    virtual ~SharedMemWrapper() = default;
    SharedMemWrapper(const SharedMemWrapper&) = delete;
    SharedMemWrapper& operator=(const SharedMemWrapper&) = delete;

    // Null for 0 bytes or when no memory is left. The heap fallback hands
    // out zero-filled blocks.
    void* allocate(size_t bytes);
    void release(void* address);
    // New size 0 releases the old block and gives null; otherwise a new
    // zero-filled block takes min(old, new) bytes of the old one, which is
    // released. Null when no memory is left (the old block then stays).
    void* reallocate(void* old, size_t oldSize, size_t newSize);

    IMemAllocator* allocator() const { return allocator_; }

private:
    IMemAllocator* allocator_;
};

} // namespace MMS

// The subsystem's own thin layer over the base library.
void* mms_wrapAlloc(size_t bytes);          // zero-filled; null for 0 bytes
uint32_t mms_wrapFree(void* address);       // 0 always
void* mms_operatorNew(size_t bytes);
void mms_operatorDelete(void* address);

// MD5 of the data as 32 lowercase hexadecimal digits; no terminator written.
void mms_digestHex(char* out32, const void* data, size_t length);
// Formats into 256 bytes for the console software's log sink (silent unless
// the program attached one).
void mms_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Position (from the text's start) of the first occurrence of c between start
// and length; 0x80000004 when absent, 0x80000003 for no text or start >= length.
uint32_t mms_findChar(const char* text, char c, uint32_t start, uint32_t length);
// a - b * trunc(a / b)
double mms_fmod(double a, double b);

// Descriptor files: flags bit 0 and bit 1 both ask to read an existing file.
struct MmsFile;
uint32_t mms_fileOpen(MmsFile** handle, const char* path, uint32_t flags);
uint32_t mms_fileRead(void* buffer, uint32_t* count, uint32_t size, MmsFile* handle);
uint32_t mms_fileClose(MmsFile* handle);

// The base library's byte and text routines under the subsystem's names.
uint32_t mms_memset(void* buffer, int value, uint32_t n);
uint32_t mms_memcpy(void* destination, const void* source, uint32_t n);
uint32_t mms_memcmp(const void* a, const void* b, uint32_t n);
uint32_t mms_strncmp(const char* a, const char* b, uint32_t n);
uint32_t mms_strncpy(char* destination, const char* source, uint32_t n);
