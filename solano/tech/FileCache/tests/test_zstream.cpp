// Compressed streams: the compressor a thread keeps per level writes the
// bytes a compressor made for the one stream writes, whatever streams went
// before it (other sizes, other levels, one abandoned half-way, one made
// inside another) and on whichever thread.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ZStream.h"

using namespace FILECACHE;

namespace {

using Bytes = std::vector<uint8_t>;

ByteSource sourceOf(const Bytes& plain, size_t& at)
{
    return [&plain, &at](uint8_t* buffer, uint32_t capacity, uint32_t* got) {
        *got = uint32_t(std::min<size_t>(capacity, plain.size() - at));
        std::copy_n(plain.begin() + std::ptrdiff_t(at), *got, buffer);
        at += *got;
        return kOk;
    };
}

// What a compressor set up for this stream alone writes, fed as deflateStream
// feeds it.
Bytes freshlyDeflated(const Bytes& plain, int level)
{
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, zlibLevel(level)), Z_OK);
    Bytes result;
    uint8_t in[kChunkSize];
    uint8_t out[kChunkSize];
    size_t at = 0;
    bool finishing = false;
    int r = Z_OK;
    z.next_out = out;
    z.avail_out = kChunkSize;
    while (r != Z_STREAM_END) {
        if (z.avail_in == 0 && !finishing) {
            const auto got = uint32_t(std::min<size_t>(kChunkSize, plain.size() - at));
            std::copy_n(plain.begin() + std::ptrdiff_t(at), got, in);
            at += got;
            z.next_in = in;
            z.avail_in = got;
            finishing = got == 0;
        }
        r = deflate(&z, finishing ? Z_FINISH : Z_NO_FLUSH);
        EXPECT_TRUE(r == Z_OK || r == Z_STREAM_END || r == Z_BUF_ERROR) << r;
        if (z.avail_out == 0 || r == Z_STREAM_END) {
            result.insert(result.end(), out, out + (kChunkSize - z.avail_out));
            z.next_out = out;
            z.avail_out = kChunkSize;
        }
    }
    deflateEnd(&z);
    return result;
}

Bytes deflated(const Bytes& plain, int level)
{
    size_t at = 0;
    Bytes result;
    const Result r = deflateStream(sourceOf(plain, at), level, [&](const uint8_t* bytes, uint32_t count) {
        result.insert(result.end(), bytes, bytes + count);
        return kOk;
    });
    EXPECT_EQ(r, kOk);
    return result;
}

std::vector<Bytes> inputs()
{
    Bytes text;
    const std::string line = "EQInput/Info/FileName 0 0 3 Vocal 2 -250 800 ";
    for (int i = 0; i < 40; ++i)
        text.insert(text.end(), line.begin(), line.end());
    Bytes large(300 * 1024);
    uint32_t seed = 12345;
    for (size_t i = 0; i < large.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        large[i] = (i / 512) % 2 ? uint8_t(seed >> 24) : uint8_t(i % 7);
    }
    return {Bytes{}, Bytes{0x42}, text, Bytes(kChunkSize, 0), Bytes(kChunkSize + 1, 7), large, text, Bytes{}};
}

}  // namespace

TEST(ZStreams, EachStreamIsTheBytesOfAFreshCompressor)
{
    const std::vector<Bytes> cases = inputs();
    // Every level, each after streams of other sizes and levels on this thread.
    for (int round = 0; round < 2; ++round)
        for (int level = 0; level <= 10; ++level)
            for (size_t i = 0; i < cases.size(); ++i)
                EXPECT_EQ(deflated(cases[i], level), freshlyDeflated(cases[i], level))
                    << "level " << level << " input " << i << " round " << round;
}

TEST(ZStreams, AnAbandonedOrNestedStreamLeavesTheNextOneWhole)
{
    const std::vector<Bytes> cases = inputs();
    const Bytes& large = cases[5];
    const Bytes& text = cases[2];
    // A source that fails half-way: its stream ends there, the next is whole.
    size_t at = 0;
    int calls = 0;
    const ByteSource failing = [&](uint8_t* buffer, uint32_t capacity, uint32_t* got) {
        if (++calls > 3)
            return kIoError;
        return sourceOf(large, at)(buffer, capacity, got);
    };
    EXPECT_EQ(deflateStream(failing, 6, [](const uint8_t*, uint32_t) { return kOk; }), kIoError);
    EXPECT_EQ(deflated(text, 6), freshlyDeflated(text, 6));
    // A sink that refuses ends the stream with its answer.
    at = 0;
    EXPECT_EQ(deflateStream(sourceOf(large, at), 6, [](const uint8_t*, uint32_t) { return kIoError; }), kIoError);
    EXPECT_EQ(deflated(large, 6), freshlyDeflated(large, 6));

    // A stream made while another of the same level is under way.
    at = 0;
    Bytes outer, inner;
    const Result r = deflateStream(sourceOf(large, at), 6, [&](const uint8_t* bytes, uint32_t count) {
        if (inner.empty())
            inner = deflated(text, 6);
        outer.insert(outer.end(), bytes, bytes + count);
        return kOk;
    });
    EXPECT_EQ(r, kOk);
    EXPECT_EQ(outer, freshlyDeflated(large, 6));
    EXPECT_EQ(inner, freshlyDeflated(text, 6));
}

TEST(ZStreams, ThreadsCompressSideBySide)
{
    const std::vector<Bytes> cases = inputs();
    std::vector<Bytes> expected;
    for (const Bytes& input : cases)
        expected.push_back(freshlyDeflated(input, 6));
    std::vector<int> mismatches(3, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round)
                for (size_t i = 0; i < cases.size(); ++i)
                    mismatches[size_t(t)] += deflated(cases[i], 6) != expected[i];
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches, (std::vector<int>{0, 0, 0}));
}

// A buffer given whole is compressed with one finishing call: the bytes of a
// compressor made for it alone, whatever streams this thread ran before.
TEST(ZStreams, AWholeBufferIsTheBytesOfAFreshCompressor)
{
    // Output taken in working-buffer pieces: a stored (level 0) stream's
    // blocks follow the room given for output.
    const auto freshWhole = [](const Bytes& plain, int level) {
        z_stream z{};
        EXPECT_EQ(deflateInit(&z, zlibLevel(level)), Z_OK);
        Bytes result;
        uint8_t out[kChunkSize];
        z.next_in = const_cast<uint8_t*>(plain.data());
        z.avail_in = uInt(plain.size());
        int r = Z_OK;
        while (r != Z_STREAM_END) {
            z.next_out = out;
            z.avail_out = kChunkSize;
            r = deflate(&z, Z_FINISH);
            EXPECT_TRUE(r == Z_OK || r == Z_STREAM_END || r == Z_BUF_ERROR) << r;
            result.insert(result.end(), out, out + (kChunkSize - z.avail_out));
        }
        deflateEnd(&z);
        return result;
    };
    const auto whole = [](const Bytes& plain, int level) {
        Bytes result;
        const Result r = deflateBuffer(plain.data(), uint32_t(plain.size()), level,
                                       [&](const uint8_t* bytes, uint32_t count) {
                                           result.insert(result.end(), bytes, bytes + count);
                                           return kOk;
                                       });
        EXPECT_EQ(r, kOk);
        return result;
    };
    const std::vector<Bytes> cases = inputs();
    for (int round = 0; round < 2; ++round)
        for (int level = 0; level <= 10; ++level)
            for (size_t i = 0; i < cases.size(); ++i) {
                EXPECT_EQ(whole(cases[i], level), freshWhole(cases[i], level))
                    << "level " << level << " input " << i << " round " << round;
                deflated(cases[(i + 3) % cases.size()], (level + 4) % 11);
            }
    // A refusing sink's answer comes back; null bytes with a length are refused.
    EXPECT_EQ(deflateBuffer(cases[5].data(), uint32_t(cases[5].size()), 6,
                            [](const uint8_t*, uint32_t) { return kIoError; }),
              kIoError);
    EXPECT_EQ(deflateBuffer(nullptr, 4, 6, [](const uint8_t*, uint32_t) { return kOk; }), kCorrupt);
    EXPECT_EQ(whole(cases[2], 6), freshWhole(cases[2], 6));
}
