// The packed-image codec: our packer against the decoder, the decoder's
// boundary cases and its output bound.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "LH5Decomp.h"
#include "LH5Encoder.h"

namespace kx3b {
namespace {

std::vector<uint8_t> Unpack(const std::vector<uint8_t>& blob, size_t capacity, int64_t* result)
{
    std::vector<uint8_t> out(capacity, 0xEE);
    CLH5Decomp decoder;
    *result = decoder.Decode(blob.data(), blob.size(), out.data(), out.size());
    return out;
}

std::vector<uint8_t> Sample(size_t size, int kind, std::mt19937& rng)
{
    std::vector<uint8_t> data(size);
    switch (kind) {
    case 0:  // noise
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(rng());
        break;
    case 1:  // few symbols: long matches and skewed codes
        for (uint8_t& b : data)
            b = static_cast<uint8_t>("  \0\1Ab"[rng() % 6]);
        break;
    default:  // record-like: runs of zeros and repeated small structures
        for (size_t i = 0; i < size; ++i)
            data[i] = (i % 97 < 60) ? 0 : static_cast<uint8_t>((i / 7) % 13 + (rng() % 3 == 0 ? rng() % 256 : 0));
        break;
    }
    return data;
}

TEST(Lh5Codec, RandomBuffersRoundTrip)
{
    std::mt19937 rng(14);
    std::vector<size_t> sizes{0, 1, 2, 3, 4, 255, 1023, 1024, 1025, 2048, 4099, 65535, 65536};
    for (int i = 0; i < 12; ++i)
        sizes.push_back(rng() % 65537);
    for (size_t size : sizes) {
        for (int kind = 0; kind < 3; ++kind) {
            const std::vector<uint8_t> data = Sample(size, kind, rng);
            const std::vector<uint8_t> blob = Lh5Encode(data.data(), data.size());
            int64_t result = 0;
            std::vector<uint8_t> out = Unpack(blob, size, &result);
            ASSERT_EQ(result, static_cast<int64_t>(size)) << "size " << size << " kind " << kind;
            ASSERT_EQ(out, data) << "size " << size << " kind " << kind;
        }
    }
}

TEST(Lh5Codec, PackedSizeShrinksRepetitiveData)
{
    std::vector<uint8_t> zeros(15776, 0);
    const std::vector<uint8_t> blob = Lh5Encode(zeros.data(), zeros.size());
    EXPECT_LT(blob.size(), 200u);
    EXPECT_EQ(blob[0], 0);
    EXPECT_EQ(blob[1], 0);
    EXPECT_EQ(blob[2], 0x3D);
    EXPECT_EQ(blob[3], 0xA0);
}

// One block whose tables each name a single symbol: codes then take no bits.
std::vector<uint8_t> SingleSymbolBlob(uint32_t size, uint32_t codes, uint32_t symbol, uint32_t position)
{
    Lh5BitWriter w;
    w.Put(16, size >> 16);
    w.Put(16, size & 0xFFFF);
    w.Put(16, codes);             // block size
    w.Put(CLH5Decomp::kTBit, 0);  // code-length codes: one symbol
    w.Put(CLH5Decomp::kTBit, 0);
    w.Put(CLH5Decomp::kCBit, 0);  // literal/length codes: one symbol
    w.Put(CLH5Decomp::kCBit, symbol);
    w.Put(CLH5Decomp::kPBit, 0);  // position codes: one symbol
    w.Put(CLH5Decomp::kPBit, position);
    return w.Finish();
}

TEST(Lh5Codec, MatchAtDistanceZeroCopiesTheSpaceFilledWindow)
{
    int64_t result = 0;
    const std::vector<uint8_t> out = Unpack(SingleSymbolBlob(3, 1, 256, 0), 3, &result);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(std::string(out.begin(), out.end()), "   ");
}

TEST(Lh5Codec, SingleSymbolBlockConsumesNoBitsPerCode)
{
    const std::vector<uint8_t> blob = SingleSymbolBlob(5, 5, 'A', 0);
    int64_t result = 0;
    const std::vector<uint8_t> out = Unpack(blob, 5, &result);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(std::string(out.begin(), out.end()), "AAAAA");
    // The stream is the block header alone: 16 + 5 + 5 + 9 + 9 + 4 + 4 bits.
    EXPECT_EQ(blob.size(), 4u + 7u);
}

TEST(Lh5Codec, EmptyBlobProducesNothing)
{
    const std::vector<uint8_t> blob{0, 0, 0, 0};
    CLH5Decomp decoder;
    EXPECT_EQ(decoder.Decode(blob.data(), blob.size(), nullptr, 0), 0);
}

TEST(Lh5Codec, ExactWindowIsAppendedOnceOnWrap)
{
    std::vector<uint8_t> data(1024);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    int64_t result = 0;
    std::vector<uint8_t> out = Unpack(Lh5Encode(data.data(), data.size()), 1024, &result);
    EXPECT_EQ(result, 1024);
    EXPECT_EQ(out, data);
}

TEST(Lh5Codec, OutputIsBoundedByTheDestination)
{
    std::vector<uint8_t> data(3000, 'x');
    const std::vector<uint8_t> blob = Lh5Encode(data.data(), data.size());
    int64_t result = 0;
    // Too small a destination: refused and untouched.
    std::vector<uint8_t> out = Unpack(blob, 2999, &result);
    EXPECT_EQ(result, CLH5Decomp::kRefused);
    EXPECT_EQ(out, std::vector<uint8_t>(2999, 0xEE));
    // A match that runs past the declared size writes no byte beyond it.
    const std::vector<uint8_t> overshoot = SingleSymbolBlob(4, 1, 508, 0);  // length 255
    out = Unpack(overshoot, 8, &result);
    EXPECT_EQ(result, 4);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "    ");
    EXPECT_EQ(out[4], 0xEE);
    // Blobs shorter than their size field.
    CLH5Decomp decoder;
    EXPECT_EQ(decoder.Decode(blob.data(), 3, out.data(), out.size()), CLH5Decomp::kRefused);
}

TEST(Lh5Codec, TruncatedStreamReadsZerosPastItsEnd)
{
    std::mt19937 rng(3);
    const std::vector<uint8_t> data = Sample(5000, 0, rng);
    std::vector<uint8_t> blob = Lh5Encode(data.data(), data.size());
    blob.resize(blob.size() / 2);
    CLH5Decomp decoder;
    std::vector<uint8_t> out(5000);
    EXPECT_EQ(decoder.Decode(blob.data(), blob.size(), out.data(), out.size()), 5000);
    EXPECT_GT(decoder.BytesPastEnd(), 0u);
}

TEST(Lh5Codec, OneDecoderServesManyBlobs)
{
    CLH5Decomp decoder;
    for (const char* text : {"Initial Data    ", "Bass Drum 1     Bass Drum 1     ", ""}) {
        const std::string s(text);
        const std::vector<uint8_t> blob = Lh5Encode(reinterpret_cast<const uint8_t*>(s.data()), s.size());
        std::vector<uint8_t> out(s.size() + 1);
        ASSERT_EQ(decoder.Decode(blob.data(), blob.size(), out.data(), out.size()), static_cast<int64_t>(s.size()));
        EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(s.size())), s);
    }
}

} // namespace
} // namespace kx3b
