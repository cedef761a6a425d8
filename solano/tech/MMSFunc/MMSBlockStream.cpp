#include "MMSBlockStream.h"

#include "ZStream.h"

#include <zlib.h>

#include <new>

namespace MMSFUNC {

uint32_t inflateStored(std::vector<uint8_t>* out, uint32_t size, uint32_t storedLength, const ChunkSource& source)
{
    if (!out || size == 0 || size > kMMSPartLimit)
        return 0x80000003u;
    try {
        out->assign(size, 0);
    } catch (const std::bad_alloc&) {
        return 0x80000005u;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0x80000003u;
    uint8_t input[kStreamChunk];
    uint8_t scratch[4];
    uint32_t remaining = storedLength;
    z.next_out = out->data();
    z.avail_out = size;
    uint32_t result = 0x80000003u;
    for (;;) {
        if (z.avail_in == 0) {
            if (remaining == 0)
                break;  // the stored bytes ended before the stream did
            uint32_t got = 0;
            const uint32_t want = remaining < kStreamChunk ? remaining : kStreamChunk;
            const uint32_t r = source(input, want, &got);
            if ((r & 0x80000000u) || got == 0 || got > want) {
                result = (r & 0x80000000u) ? r : 0x80000003u;
                break;
            }
            remaining -= got;
            z.next_in = input;
            z.avail_in = got;
        }
        const bool full = z.avail_out == 0;
        if (full) {
            // A stream longer than announced never writes past the buffer.
            z.next_out = scratch;
            z.avail_out = sizeof scratch;
        }
        const int r = inflate(&z, Z_SYNC_FLUSH);
        if (full && z.avail_out != sizeof scratch)
            break;  // more bytes than announced
        if (r == Z_STREAM_END) {
            const bool exact = z.total_out == size && z.avail_in == 0 && remaining == 0;
            result = exact ? 0 : 0x80000003u;
            break;
        }
        if (r != Z_OK && !(r == Z_BUF_ERROR && z.avail_in == 0))
            break;
    }
    inflateEnd(&z);
    if (result != 0)
        out->clear();
    return result;
}

uint32_t deflateToSink(const uint8_t* bytes, uint32_t length, int level, const ChunkSink& sink, uint32_t* written)
{
    if (written)
        *written = 0;
    if (!bytes && length)
        return 0x80000001u;
    // This thread's kept compressor, reset: the same bytes as a fresh one.
    uint32_t total = 0;
    const FILECACHE::Result r = FILECACHE::deflateBuffer(bytes, length, level, [&](const uint8_t* b, uint32_t n) {
        const uint32_t s = sink(b, n);
        if (s & 0x80000000u)
            return FILECACHE::Result(s);
        total += n;
        return FILECACHE::kOk;
    });
    if (written)
        *written = total;
    return r;
}

} // namespace MMSFUNC
