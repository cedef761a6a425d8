// Tagged heap, buffers, versions, MD5, ring buffer and Base64 bits.
#include "olib_heap.h"
#include "olib_makeVersion.h"
#include "olib_md5.h"
#include "olib_ring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(OlibHeap, TaggedBlocks)
{
    EXPECT_EQ(olib_allocTagged(0, "t", 0), nullptr);
    EXPECT_EQ(olib_allocTagged(0, "t", 0x1000000), nullptr);
    EXPECT_EQ(olib_allocTagged(1, "t", 8), nullptr);   // no manager under id 1
    EXPECT_EQ(olib_allocTagged(40, "t", 8), nullptr);

    auto* p = static_cast<uint8_t*>(olib_allocTagged(0, "t", 300));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p - 8, "\x00\x00\x01\x2C\x00\x00\x00\x00", 8), 0);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(p[i], 0);
    EXPECT_EQ(olib_freeTagged(p), 0u);
    EXPECT_EQ(olib_freeTagged(nullptr), 0x80000000u);

    void* max = olib_allocTagged(0, "t", 0xFFFFFF);
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(olib_freeTagged(max), 0u);

    ASSERT_NE(olib_getHeapManager(0x100), nullptr);  // the low 8 bits name the heap
    EXPECT_STREQ(olib_getHeapManager(0)->getName(), "GlobalHeapManager");
    EXPECT_FALSE(olib_isHeapTraceOn(0));
}

TEST(OlibHeap, Buffers)
{
    OLIB::OBuffer<unsigned char> b(0, 1024, "stream");
    ASSERT_NE(b.data(), nullptr);
    EXPECT_EQ(b.size(), 1024u);
    OLIB::OBuffer<char> none(7, 1024, "stream");
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.size(), 0u);
}

TEST(OlibVersion, MakeSplitFormat)
{
    uint32_t v = 1;
    EXPECT_EQ(olib_makeVersion(&v, 1, 1, 2, 3, 'A'), 0u);
    EXPECT_EQ(v, 0x56011700u);
    char text[16];
    EXPECT_EQ(olib_formatVersion(text, sizeof text, v), 0u);
    EXPECT_STREQ(text, "V1.23");
    EXPECT_EQ(olib_makeVersion(&v, 0, 255, 9, 9, 'c'), 0u);
    EXPECT_EQ(olib_formatVersion(text, sizeof text, v), 0u);
    EXPECT_STREQ(text, "R255.99c");
    EXPECT_EQ(olib_formatVersion(text, sizeof text, 0x58011700u), 0x80000000u);
    EXPECT_STREQ(text, "V?.???");

    struct Bad {
        uint32_t kind, major, m1, m2;
        char letter;
    } bad[] = {{2, 1, 0, 0, 'a'}, {1, 256, 0, 0, 'a'}, {1, 1, 10, 0, 'a'}, {1, 1, 0, 10, 'a'}, {1, 1, 0, 0, '1'}};
    for (const Bad& b : bad) {
        v = 1;
        EXPECT_EQ(olib_makeVersion(&v, b.kind, b.major, b.m1, b.m2, b.letter), 0x80000000u);
        EXPECT_EQ(v, 0u);
    }
    EXPECT_EQ(olib_makeVersion(nullptr, 1, 1, 0, 0, 'a'), 0x80000000u);

    bool isV = false;
    uint32_t major = 0, m1 = 0, m2 = 0;
    char letter = 0;
    EXPECT_EQ(olib_splitVersion(&isV, &major, &m1, &m2, &letter, 0x52030102u), 0u);
    EXPECT_FALSE(isV);
    EXPECT_EQ(major, 3u);
    EXPECT_EQ(m1 * 10 + m2, 1u);
    EXPECT_EQ(letter, 'c');
    EXPECT_EQ(olib_splitVersion(nullptr, nullptr, nullptr, nullptr, nullptr, 0x56016400u), 0x80000000u);
    EXPECT_EQ(olib_splitVersion(nullptr, nullptr, nullptr, nullptr, nullptr, 0x5601001Au), 0x80000000u);
}

TEST(OlibMd5, ReferenceVectors)
{
    struct Case {
        std::string input;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        // Fed in uneven pieces to cross the 64-byte block boundary mid-update.
        OLIB_MD5_CTX ctx;
        olib_md5Init(&ctx);
        size_t at = 0, step = 1;
        while (at < c.input.size()) {
            const size_t n = std::min(step, c.input.size() - at);
            olib_md5Update(&ctx, c.input.data() + at, uint32_t(n));
            at += n;
            step += 7;
        }
        uint8_t digest[16];
        olib_md5Final(digest, &ctx);
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_STREQ(hex, c.hex) << c.input;
        EXPECT_EQ(ctx.state[0], 0u);  // cleared
    }
}

TEST(OlibRing, CountsWrapsAndErrors)
{
    uint16_t store[4];
    OLIB_RING ring;
    EXPECT_EQ(olib_ringInit(3, 4, store, &ring), 0x80000001u);
    EXPECT_EQ(olib_ringInit(2, 0x1000001, store, &ring), 0x80000001u);
    ASSERT_EQ(olib_ringInit(2, 4, store, &ring), 0u);

    const uint16_t in[6] = {1, 2, 3, 4, 5, 6};
    uint16_t out[6] = {};
    uint32_t n = 99;
    EXPECT_EQ(olib_ringWrite(6, in, &n, &ring), 0x80000002u);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(olib_ringGetSpace(&ring), 0u);
    EXPECT_EQ(olib_ringRead(2, out, &n, &ring), 4u);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(olib_ringWrite(1, in + 4, &n, &ring), 0u);  // wraps into the next lap
    EXPECT_EQ(olib_ringGetCount(&ring), 3u);
    EXPECT_EQ(olib_ringRead(5, out, &n, &ring), 0u);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 4);
    EXPECT_EQ(out[2], 5);
    EXPECT_EQ(olib_ringRead(1, out, &n, &ring), 0x80000003u);
    EXPECT_EQ(n, 0u);

    // Positions more than one lap apart are inconsistent.
    ring.writePos = 2u << 24;
    ring.readPos = 0;
    EXPECT_EQ(olib_ringGetCount(&ring), 0x80000005u);
    EXPECT_EQ(olib_ringClear(&ring), 0u);
    EXPECT_EQ(olib_ringGetCount(&ring), 0u);
}

TEST(OlibBase64, BitsIntoCallerBuffer)
{
    uint8_t buf[4] = {};
    uint32_t count = 99;
    EXPECT_EQ(olib_decodeBase64Bits(buf, &count, sizeof buf, "//==", 4), 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(buf[1], 0xF0);

    uint8_t three[3] = {};
    EXPECT_EQ(olib_decodeBase64Bits(three, &count, sizeof three, "AAAA", 4), 0x80000003u);
    uint8_t four[4] = {};
    EXPECT_EQ(olib_decodeBase64Bits(four, &count, sizeof four, "TWFu", 4), 0u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::memcmp(four, "Man", 3), 0);

    EXPECT_EQ(olib_decodeBase64Bits(four, &count, sizeof four, "A*", 2), 0x80000002u);
    EXPECT_EQ(olib_decodeBase64Bits(four, &count, sizeof four, nullptr, 2), 0x80000001u);
    EXPECT_EQ(olib_decodeBase64Bits(four, &count, sizeof four, nullptr, 0), 0u);
    EXPECT_EQ(count, 0u);
}
