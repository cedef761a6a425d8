#include "olib_ring.h"

#include <cstring>

namespace {

constexpr uint32_t kIndexMask = 0xFFFFFF;

uint32_t advance(uint32_t pos, uint32_t capacity)
{
    uint32_t index = (pos & kIndexMask) + 1;
    uint32_t lap = pos >> 24;
    if (index >= capacity) {
        index = 0;
        lap = (lap + 1) & 0xFF;
    }
    return (lap << 24) | index;
}

bool countOf(const OLIB_RING* ring, uint32_t* count)
{
    const uint32_t lapDiff = ((ring->writePos >> 24) - (ring->readPos >> 24)) & 0xFF;
    if (lapDiff > 1)
        return false;
    const int64_t c = int64_t(ring->writePos & kIndexMask) + (lapDiff ? ring->capacity : 0) - (ring->readPos & kIndexMask);
    if (c < 0 || c > int64_t(ring->capacity))
        return false;
    *count = static_cast<uint32_t>(c);
    return true;
}

}  // namespace

uint32_t olib_ringInit(uint32_t elementSize, uint32_t capacity, void* data, OLIB_RING* ring)
{
    if (ring == nullptr || (elementSize != 1 && elementSize != 2 && elementSize != 4) || capacity > OLIB_RING_MAX_CAPACITY)
        return 0x80000001;
    ring->elementSize = static_cast<uint16_t>(elementSize);
    ring->capacity = capacity;
    ring->data = data;
    ring->writePos = 0;
    ring->readPos = 0;
    return 0;
}

uint32_t olib_ringClear(OLIB_RING* ring)
{
    ring->writePos = 0;
    ring->readPos = 0;
    return 0;
}

uint32_t olib_ringGetCount(const OLIB_RING* ring)
{
    uint32_t count = 0;
    return countOf(ring, &count) ? count : 0x80000005;
}

uint32_t olib_ringGetSpace(const OLIB_RING* ring)
{
    uint32_t count = 0;
    return countOf(ring, &count) ? ring->capacity - count : 0x80000005;
}

uint32_t olib_ringWrite(uint32_t n, const void* source, uint32_t* written, OLIB_RING* ring)
{
    uint32_t count = 0;
    if (!countOf(ring, &count)) {
        if (written != nullptr)
            *written = 0;
        return 0x80000005;
    }
    const uint32_t space = ring->capacity - count;
    const uint32_t take = n < space ? n : space;
    const auto* src = static_cast<const uint8_t*>(source);
    auto* dst = static_cast<uint8_t*>(ring->data);
    for (uint32_t i = 0; i < take; ++i) {
        std::memcpy(dst + size_t(ring->writePos & kIndexMask) * ring->elementSize, src + size_t(i) * ring->elementSize,
                    ring->elementSize);
        ring->writePos = advance(ring->writePos, ring->capacity);
    }
    if (written != nullptr)
        *written = take;
    return take < n ? 0x80000002 : 0;
}

uint32_t olib_ringRead(uint32_t n, void* destination, uint32_t* read, OLIB_RING* ring)
{
    uint32_t count = 0;
    if (!countOf(ring, &count)) {
        if (read != nullptr)
            *read = 0;
        return 0x80000005;
    }
    if (count == 0) {
        if (read != nullptr)
            *read = 0;
        return 0x80000003;
    }
    const uint32_t take = n < count ? n : count;
    auto* dst = static_cast<uint8_t*>(destination);
    const auto* src = static_cast<const uint8_t*>(ring->data);
    for (uint32_t i = 0; i < take; ++i) {
        std::memcpy(dst + size_t(i) * ring->elementSize, src + size_t(ring->readPos & kIndexMask) * ring->elementSize,
                    ring->elementSize);
        ring->readPos = advance(ring->readPos, ring->capacity);
    }
    if (read != nullptr)
        *read = take;
    return count > n ? 4 : 0;
}

uint32_t olib_decodeBase64Bits(uint8_t* buffer, uint32_t* byteCount, uint32_t capacity, const char* text, uint32_t length)
{
    if (text == nullptr && length > 0)
        return 0x80000001;
    if (byteCount != nullptr)
        *byteCount = 0;
    if (length == 0)
        return 0;
    uint64_t bit = 0;
    for (uint32_t k = 0; k < length; ++k) {
        const char c = text[k];
        if (c == '=')
            break;
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            return 0x80000002;
        for (int b = 5; b >= 0; --b) {
            if (bit / 8 >= capacity)
                return 0x80000003;
            if ((v >> b) & 1)
                buffer[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
            ++bit;
            if (bit / 8 >= capacity)
                return 0x80000003;
        }
    }
    if (byteCount != nullptr)
        *byteCount = static_cast<uint32_t>((bit + 7) / 8);
    return 0;
}
