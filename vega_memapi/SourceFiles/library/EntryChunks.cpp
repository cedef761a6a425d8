#include "EntryChunks.h"

#include <cstring>

namespace vega {

namespace {

uint32_t Word(const uint8_t* p, bool little)
{
    return little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                  : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

bool SameName(const uint8_t* stored, const char* name)
{
    char wanted[8] = {};
    std::strncpy(wanted, name, sizeof wanted);
    return std::memcmp(stored, wanted, sizeof wanted) == 0;
}

// Walks the list; calls visit(name, data, length) per chunk until it returns
// true. False when a header or length does not fit.
template <typename Visit>
bool Walk(const uint8_t* buffer, uint32_t size, Visit&& visit, bool* stopped)
{
    *stopped = false;
    uint32_t at = 0;
    while (at < size) {
        if (size - at < kChunkHeaderBytes) return false;
        const uint8_t* h = buffer + at;
        if (h[0] != kChunkMark || (h[1] != 'l' && h[1] != 'b')) return false;
        const bool little = h[1] == 'l';
        if (Word(h + 4, little) != kChunkHeaderBytes) return false;
        const uint32_t length = Word(h + 16, little);
        if (length > size - at - kChunkHeaderBytes) return false;
        if (visit(h + 8, h + kChunkHeaderBytes, length)) {
            *stopped = true;
            return true;
        }
        at += kChunkHeaderBytes + length;
    }
    return true;
}

}  // namespace

ChunkFind FindChunk(const uint8_t* buffer, uint32_t size, const char* name, ChunkView* out)
{
    *out = {};
    if (!buffer || size == 0) return ChunkFind::Missing;
    if (!IsChunked(buffer, size)) {
        if (std::strcmp(name, kChunkMemApi) != 0) return ChunkFind::Missing;
        *out = {buffer, size};
        return ChunkFind::Found;
    }
    bool stopped = false;
    const bool ok = Walk(
        buffer, size,
        [&](const uint8_t* chunkName, const uint8_t* data, uint32_t length) {
            if (!SameName(chunkName, name)) return false;
            *out = {data, length};
            return true;
        },
        &stopped);
    if (!ok) {
        *out = {};
        return ChunkFind::Damaged;
    }
    return stopped ? ChunkFind::Found : ChunkFind::Missing;
}

ChunkFind FirstChunk(const uint8_t* buffer, uint32_t size, const char* name, ChunkView* out)
{
    *out = {};
    if (!IsChunked(buffer, size)) return FindChunk(buffer, size, name, out);
    bool stopped = false;
    bool named = false;
    const bool ok = Walk(
        buffer, size,
        [&](const uint8_t* chunkName, const uint8_t* data, uint32_t length) {
            named = SameName(chunkName, name);
            if (named) *out = {data, length};
            return true;
        },
        &stopped);
    if (!ok) return ChunkFind::Damaged;
    return named ? ChunkFind::Found : ChunkFind::Missing;
}

bool IsChunkListValid(const uint8_t* buffer, uint32_t size)
{
    bool stopped = false;
    return IsChunked(buffer, size) && Walk(buffer, size, [](const uint8_t*, const uint8_t*, uint32_t) { return false; },
                                           &stopped);
}

uint32_t AppendChunk(uint8_t* buffer, uint32_t size, uint32_t* used, const char* name, const uint8_t* data,
                     uint32_t length)
{
    if (!buffer || !used || *used > size || size - *used < kChunkHeaderBytes ||
        length > size - *used - kChunkHeaderBytes)
        return 0x80000000u;
    uint8_t* h = buffer + *used;
    std::memset(h, 0, kChunkHeaderBytes);
    h[0] = kChunkMark;
    h[1] = 'l';
    h[4] = kChunkHeaderBytes;
    std::strncpy(reinterpret_cast<char*>(h + 8), name, 8);
    h[16] = uint8_t(length);
    h[17] = uint8_t(length >> 8);
    h[18] = uint8_t(length >> 16);
    h[19] = uint8_t(length >> 24);
    if (length) {
        if (data)
            std::memcpy(h + kChunkHeaderBytes, data, length);
        else
            std::memset(h + kChunkHeaderBytes, 0, length);
    }
    *used += kChunkHeaderBytes + length;
    return 0;
}

}  // namespace vega
