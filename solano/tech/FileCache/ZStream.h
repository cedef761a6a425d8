// zlib-format streams moved through 1024-byte working buffers, for the
// compressed parts of blocks. Levels 1 to 9 go to zlib unchanged; level 10,
// the console's "slowest and best", is zlib's best (9).
#pragma once

#include <cstdint>
#include <functional>

#include "FileCacheResult.h"

namespace FILECACHE {

inline constexpr uint32_t kChunkSize = 1024;

// Fills buffer with up to capacity bytes; *got 0 means no more input.
using ByteSource = std::function<Result(uint8_t* buffer, uint32_t capacity, uint32_t* got)>;
using ByteSink = std::function<Result(const uint8_t* bytes, uint32_t count)>;

int zlibLevel(int level);

// Deflates everything the source gives into one zlib stream. The source's
// failure is answered as it is; a deflate failure gives kCorrupt; a sink
// failure is answered as it is.
Result deflateStream(const ByteSource& source, int level, const ByteSink& sink);

// Deflates the bytes, all given at once, into one zlib stream: the same
// bytes as a fresh compressor fed them with one finishing call. Null bytes
// with a length, or a deflate failure, give kCorrupt; a sink failure is
// answered as it is.
Result deflateBuffer(const uint8_t* bytes, uint32_t length, int level, const ByteSink& sink);

// Inflates exactly storedLength bytes drawn from the source into output
// pieces of at most outputSize bytes. The stream must end (its Adler-32
// checked by zlib) exactly where the stored bytes end, and produce at most
// outputLimit bytes; otherwise kCorrupt. A source that cannot give the
// stored bytes fails with kIoError.
Result inflateStream(const ByteSource& source, uint64_t storedLength, uint32_t outputSize, uint64_t outputLimit,
                     const ByteSink& sink);

}  // namespace FILECACHE
