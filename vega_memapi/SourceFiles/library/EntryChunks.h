// Chunk lists of library entries that carry a framework record and rack data
// side by side: each chunk is a 20-byte header (mark 0xFF, byte order 'l' or
// 'b', two zero bytes, header size 20, an eight-character name, the data
// length) followed by its data. A buffer that does not start with the mark is
// one plain record, read as the "MEMAPI" chunk alone.
#pragma once

#include <cstdint>

namespace vega {

constexpr uint32_t kChunkHeaderBytes = 20;
constexpr uint8_t kChunkMark = 0xFF;
inline constexpr char kChunkMemApi[] = "MEMAPI";
inline constexpr char kChunkRack[] = "MMS";

struct ChunkView {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    bool found() const { return data != nullptr; }
};

enum class ChunkFind {
    Found,
    Missing,  // a well-formed list without that chunk
    Damaged,  // a header or length that does not fit the buffer
};

// Finds a chunk by name (compared over eight characters). Every header and
// length is checked against the buffer before it is used.
ChunkFind FindChunk(const uint8_t* buffer, uint32_t size, const char* name, ChunkView* out);

// Looks at the first chunk only: Found when it has that name (a plain buffer
// is the "MEMAPI" chunk), Missing when it has another, Damaged when its header
// or length does not fit.
ChunkFind FirstChunk(const uint8_t* buffer, uint32_t size, const char* name, ChunkView* out);

// Whether the whole list is well formed (every chunk inside the buffer, the
// last one ending exactly at its end).
bool IsChunkListValid(const uint8_t* buffer, uint32_t size);

inline bool IsChunked(const uint8_t* buffer, uint32_t size) { return size != 0 && buffer && buffer[0] == kChunkMark; }

// Appends a chunk (byte order 'l') at *used; 0x80000000 when it would not fit.
uint32_t AppendChunk(uint8_t* buffer, uint32_t size, uint32_t* used, const char* name, const uint8_t* data,
                     uint32_t length);

}  // namespace vega
