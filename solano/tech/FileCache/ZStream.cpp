#include "ZStream.h"

#include <algorithm>
#include <new>
#include <vector>
#include <zlib.h>

namespace FILECACHE {

int zlibLevel(int level)
{
    return std::clamp(level, 0, 9);
}

namespace {

// One compressor per level and thread, made on first use and reset before
// each stream: a reset compressor writes the same bytes as a fresh one, and
// the many small blocks of a conversion no longer pay for setting up and
// freeing zlib's window and tables each time. Nothing is shared between
// threads.
class Deflater {
public:
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() { end(); }

    // The stream ready for a new block at the level; null when zlib cannot
    // make one.
    z_stream* start(int level)
    {
        if (ready_ && deflateReset(&z_) == Z_OK)
            return &z_;
        end();
        z_ = z_stream{};
        if (deflateInit(&z_, level) != Z_OK)
            return nullptr;
        ready_ = true;
        return &z_;
    }
    // After a failure the stream is not trusted again.
    void end()
    {
        if (ready_)
            deflateEnd(&z_);
        ready_ = false;
    }
    bool busy = false;

private:
    z_stream z_{};
    bool ready_ = false;
};

constexpr int kLevels = 10;

Result deflateWith(z_stream& z, const ByteSource& source, const ByteSink& sink)
{
    uint8_t in[kChunkSize];
    uint8_t out[kChunkSize];
    Result result = kOk;
    bool finishing = false;
    int r = Z_OK;
    z.next_out = out;
    z.avail_out = kChunkSize;
    while (r != Z_STREAM_END) {
        if (z.avail_in == 0 && !finishing) {
            uint32_t got = 0;
            result = source(in, kChunkSize, &got);
            if (result != kOk)
                break;
            z.next_in = in;
            z.avail_in = got;
            finishing = got == 0;
        }
        r = deflate(&z, finishing ? Z_FINISH : Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
            result = kCorrupt;
            break;
        }
        if (z.avail_out == 0 || r == Z_STREAM_END) {
            result = sink(out, kChunkSize - z.avail_out);
            if (result != kOk)
                break;
            z.next_out = out;
            z.avail_out = kChunkSize;
        }
    }
    // The stream must not keep pointers into this frame.
    z.next_in = nullptr;
    z.avail_in = 0;
    z.next_out = nullptr;
    z.avail_out = 0;
    return result;
}

// Runs work with this thread's compressor for the level, reset; a nested
// call at the same level (a source or sink that itself deflates) gets a
// compressor of its own. A compressor that failed is not used again.
template <typename Work>
Result withDeflater(int level, Work work)
{
    const int zlevel = zlibLevel(level);
    thread_local Deflater deflaters[kLevels];
    Deflater& own = deflaters[zlevel];
    if (own.busy) {
        Deflater fresh;
        z_stream* z = fresh.start(zlevel);
        return z != nullptr ? work(*z) : kCorrupt;
    }
    z_stream* z = own.start(zlevel);
    if (z == nullptr)
        return kCorrupt;
    own.busy = true;
    struct Release {
        Deflater& d;
        ~Release() { d.busy = false; }
    } release{own};
    const Result result = work(*z);
    if (result == kCorrupt)
        own.end();
    return result;
}

}  // namespace

Result deflateStream(const ByteSource& source, int level, const ByteSink& sink)
{
    return withDeflater(level, [&](z_stream& z) { return deflateWith(z, source, sink); });
}

Result deflateBuffer(const uint8_t* bytes, uint32_t length, int level, const ByteSink& sink)
{
    if (bytes == nullptr && length != 0)
        return kCorrupt;
    return withDeflater(level, [&](z_stream& z) {
        uint8_t out[kChunkSize];
        z.next_in = const_cast<uint8_t*>(bytes);
        z.avail_in = length;
        Result result = kOk;
        for (;;) {
            z.next_out = out;
            z.avail_out = kChunkSize;
            const int r = deflate(&z, Z_FINISH);
            const uint32_t produced = kChunkSize - z.avail_out;
            // With room for output and the input all given, a pass that
            // makes nothing can make nothing later either.
            if ((r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) || (r == Z_BUF_ERROR && produced == 0)) {
                result = kCorrupt;
                break;
            }
            if (produced != 0) {
                result = sink(out, produced);
                if (result != kOk)
                    break;
            }
            if (r == Z_STREAM_END)
                break;
        }
        z.next_in = nullptr;
        z.avail_in = 0;
        z.next_out = nullptr;
        z.avail_out = 0;
        return result;
    });
}

Result inflateStream(const ByteSource& source, uint64_t storedLength, uint32_t outputSize, uint64_t outputLimit,
                     const ByteSink& sink)
{
    if (outputSize == 0)
        outputSize = kChunkSize;
    std::vector<uint8_t> out;
    try {
        out.resize(outputSize);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return kCorrupt;
    uint8_t in[kChunkSize];
    uint64_t remaining = storedLength;
    uint64_t produced = 0;
    Result result = kOk;
    bool ended = false;
    while (!ended) {
        if (z.avail_in == 0) {
            if (remaining == 0) {
                result = kCorrupt;  // the stored bytes end before the stream does
                break;
            }
            const auto want = uint32_t(std::min<uint64_t>(kChunkSize, remaining));
            uint32_t got = 0;
            result = source(in, want, &got);
            if (result == kOk && got != want)
                result = kIoError;
            if (result != kOk)
                break;
            remaining -= want;
            z.next_in = in;
            z.avail_in = want;
        }
        const uInt availBefore = z.avail_in;
        z.next_out = out.data();
        z.avail_out = outputSize;
        const int r = inflate(&z, Z_SYNC_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
            result = kCorrupt;
            break;
        }
        const uint32_t made = outputSize - z.avail_out;
        if (made == 0 && z.avail_in == availBefore && r != Z_STREAM_END) {
            result = kCorrupt;  // no progress possible
            break;
        }
        ended = r == Z_STREAM_END;
        produced += made;
        if (produced > outputLimit) {
            result = kCorrupt;
            break;
        }
        if (made > 0 && (result = sink(out.data(), made)) != kOk)
            break;
    }
    // Bytes stored after the stream's end mean the part is not what it claims.
    if (result == kOk && (z.avail_in != 0 || remaining != 0))
        result = kCorrupt;
    inflateEnd(&z);
    return result;
}

}  // namespace FILECACHE
