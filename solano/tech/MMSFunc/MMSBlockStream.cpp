#include "MMSBlockStream.h"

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
    z_stream z{};
    if (deflateInit(&z, level < 0 ? 0 : (level > 9 ? 9 : level)) != Z_OK)
        return 0x80000003u;
    z.next_in = const_cast<uint8_t*>(bytes);
    z.avail_in = length;
    uint8_t output[kStreamChunk];
    uint32_t total = 0;
    uint32_t result = 0;
    for (;;) {
        z.next_out = output;
        z.avail_out = sizeof output;
        const int r = deflate(&z, Z_FINISH);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
            result = 0x80000003u;
            break;
        }
        const uint32_t produced = uint32_t(sizeof output - z.avail_out);
        if (produced) {
            const uint32_t s = sink(output, produced);
            if (s & 0x80000000u) {
                result = s;
                break;
            }
            total += produced;
        }
        if (r == Z_STREAM_END)
            break;
    }
    deflateEnd(&z);
    if (written)
        *written = total;
    return result;
}

} // namespace MMSFUNC
