// The chunk list of an entry that carries rack data beside its record: a
// "MEMAPI" chunk (the console memory record) and a "MMS" chunk (the rack
// entry). Chunk: 0xFF, byte order 'l' or 'b', two zero bytes, header size
// 20, an 8-byte name, the data length, then the data. Every length read from
// a file is checked against the buffer.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tq {

inline constexpr uint32_t kChunkHeaderSize = 20;
inline constexpr char kRecordChunk[] = "MEMAPI";
inline constexpr char kRackChunk[] = "MMS";

// Writes a chunk header (little-endian) for data of `length` bytes at out;
// kChunkHeaderSize bytes.
void WriteChunkHeader(uint8_t* out, const char* name, uint32_t length);
// Appends a chunk.
void AppendChunk(std::vector<uint8_t>& out, const char* name, std::span<const uint8_t> data);

enum class ChunkSearch { Found, Missing, Damaged };

// Finds a chunk by name. A buffer whose first byte is not 0xFF is one plain
// record: it is the "MEMAPI" data and holds no other chunk.
ChunkSearch FindChunk(std::span<const uint8_t> list, const char* name, std::span<const uint8_t>* data);

} // namespace tq
