#include "SharedMemWrapper.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "olib_heap.h"
#include "olib_log.h"
#include "olib_md5.h"
#include "olib_string.h"

namespace {
constexpr const char* kWrapTag = "MMS Wrap";
}

void* mms_wrapAlloc(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    OLIB::IHeapManager* heap = olib_getHeapManager(0);
    if (!heap)
        return nullptr;
    void* p = heap->allocate(bytes, olib_isHeapTraceOn(0), kWrapTag);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

uint32_t mms_wrapFree(void* address)
{
    if (address) {
        if (OLIB::IHeapManager* heap = olib_getHeapManager(0))
            heap->release(address, olib_isHeapTraceOn(0));
    }
    return 0;
}

void* mms_operatorNew(size_t bytes)
{
    return mms_wrapAlloc(bytes ? bytes : 1);
}

void mms_operatorDelete(void* address)
{
    mms_wrapFree(address);
}

void mms_log(const char* format, ...)
{
    char line[256] = {};
    va_list args;
    va_start(args, format);
    uint32_t written = 0;
    olib_vsnprintf(line, sizeof line, &written, format, args);
    va_end(args);
    olib_logText(line);
}

uint32_t mms_findChar(const char* text, char c, uint32_t start, uint32_t length)
{
    if (!text || start >= length)
        return MMS::kErrNoMemory;
    for (uint32_t i = start; i < length; ++i) {
        if (text[i] == c)
            return i;
    }
    return MMS::kErrState;
}

double mms_fmod(double a, double b)
{
    return a - b * std::trunc(a / b);
}

namespace MMS {

void* SharedMemWrapper::allocate(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    if (allocator_)
        return allocator_->allocate(bytes);
    return mms_wrapAlloc(bytes);
}

void SharedMemWrapper::release(void* address)
{
    if (!address)
        return;
    if (allocator_)
        allocator_->release(address);
    else
        mms_wrapFree(address);
}

void* SharedMemWrapper::reallocate(void* old, size_t oldSize, size_t newSize)
{
    if (newSize == 0) {
        release(old);
        return nullptr;
    }
    void* fresh = allocate(newSize);
    if (!fresh)
        return nullptr;
    std::memset(fresh, 0, newSize);
    if (old && oldSize)
        std::memcpy(fresh, old, oldSize < newSize ? oldSize : newSize);
    release(old);
    return fresh;
}

} // namespace MMS

void mms_digestHex(char* out32, const void* data, size_t length)
{
    if (!out32)
        return;
    OLIB_MD5_CTX context;
    olib_md5Init(&context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0 && bytes) {
        const uint32_t chunk = length > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(length);
        olib_md5Update(&context, bytes, chunk);
        bytes += chunk;
        length -= chunk;
    }
    uint8_t digest[16];
    olib_md5Final(digest, &context);
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out32[2 * i] = hex[digest[i] >> 4];
        out32[2 * i + 1] = hex[digest[i] & 0x0F];
    }
}

uint32_t mms_memset(void* buffer, int value, uint32_t n) { return olib_memset(buffer, value, n); }
uint32_t mms_memcpy(void* destination, const void* source, uint32_t n) { return olib_memcpy(destination, source, n); }
uint32_t mms_memcmp(const void* a, const void* b, uint32_t n) { return olib_memcmp(a, b, n); }
uint32_t mms_strncmp(const char* a, const char* b, uint32_t n) { return olib_strncmp(a, b, n); }
uint32_t mms_strncpy(char* destination, const char* source, uint32_t n) { return olib_strncpy(destination, source, n); }
