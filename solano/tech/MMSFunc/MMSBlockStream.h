// zlib streams of the MMS blocks, through a 1024-byte working buffer. A
// stream must decode to exactly the announced size and end where the stored
// bytes end; anything else is damaged data.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace MMSFUNC {

inline constexpr uint32_t kStreamChunk = 1024;
inline constexpr uint32_t kMMSPartLimit = 0xA00000;

// Supplies the next stored bytes: at most max bytes into buffer, their
// count out; a failure code ends the decoding.
using ChunkSource = std::function<uint32_t(uint8_t* buffer, uint32_t max, uint32_t* count)>;
// Takes produced bytes; a failure code ends the encoding.
using ChunkSink = std::function<uint32_t(const uint8_t* bytes, uint32_t count)>;

// 0, 0x80000003 for a stream that does not decode to exactly size bytes,
// 0x80000005 without memory, or the source's failure.
uint32_t inflateStored(std::vector<uint8_t>* out, uint32_t size, uint32_t storedLength, const ChunkSource& source);
// Deflates bytes at level (0..9) into the sink; written receives the count.
uint32_t deflateToSink(const uint8_t* bytes, uint32_t length, int level, const ChunkSink& sink, uint32_t* written);

} // namespace MMSFUNC
