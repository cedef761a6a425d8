// Filter bits, bit ranges, address helpers, type decoding, path names and the
// string memory of a root.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BitField.h"
#include "SharedMemWrapper.h"
#include "StringMemory.h"

namespace {

TEST(FieldsBits, FilterBitSetAndClearAnswers)
{
    uint8_t bitmap[2] = {0, 0};
    EXPECT_EQ(mms_setFilterBit(bitmap, 9, true), 0x100u);
    EXPECT_EQ(bitmap[1], 0x40);
    EXPECT_EQ(mms_setFilterBit(bitmap, 9, true), 0x100u);  // already set: still 0x100
    EXPECT_TRUE(mms_isFilterBitSet(bitmap, 9));
    EXPECT_EQ(mms_setFilterBit(bitmap, 9, false), 0x100u);
    EXPECT_EQ(mms_setFilterBit(bitmap, 9, false), 0u);
    EXPECT_FALSE(mms_isFilterBitSet(nullptr, 0));
    EXPECT_EQ(mms_setFilterBit(nullptr, 3, true), 0u);
}

TEST(FieldsBits, BitRangeSetClearAndCopy)
{
    uint8_t bitmap[3] = {0, 0, 0};
    EXPECT_EQ(mms_setBitRange(bitmap, 6, 12, true), 0x100u);
    EXPECT_EQ(bitmap[0], 0x03);
    EXPECT_EQ(bitmap[1], 0xFF);
    EXPECT_EQ(bitmap[2], 0xC0);
    EXPECT_EQ(mms_setBitRange(bitmap, 6, 12, true), 0u);
    EXPECT_EQ(mms_setBitRange(bitmap, 0, 0, false), 0u);

    // Copy keeps the target's other bits; a null source clears the range.
    uint8_t target[2] = {0x81, 0x81};
    const uint8_t source[1] = {0xF0};
    EXPECT_EQ(mms_copyBitRange(target, 2, source, 0, 5), 0u);
    EXPECT_EQ(target[0], 0xBD);  // bit 0 kept, bits 2-6 copied (11110), bit 7 kept
    EXPECT_EQ(target[1], 0x81);
    EXPECT_EQ(mms_copyBitRange(target, 0, nullptr, 0, 8), 0x100u);
    EXPECT_EQ(target[0], 0x00);
    EXPECT_EQ(mms_copyBitRange(nullptr, 0, source, 0, 8), 0x80000002u);
}

// One bit set at every place of a bitmap is found by exactly the ranges
// that hold it, whatever the range's ends and length (partial bytes at
// either end, whole words, whole bytes after them).
TEST(FieldsBits, AnyBitSetFindsABitOnlyInsideTheRange)
{
    constexpr uint32_t kBits = 40 * 8;
    uint8_t bitmap[kBits / 8] = {};
    EXPECT_FALSE(mms_isAnyBitSet(nullptr, 0, 8));
    for (uint32_t bit = 0; bit < kBits; ++bit) {
        mms_setFilterBit(bitmap, bit, true);
        for (uint32_t first = 0; first < 20; ++first)
            for (uint32_t count : {0u, 1u, 5u, 8u, 9u, 63u, 64u, 65u, 130u, 200u, kBits - first}) {
                if (first + count > kBits)
                    continue;
                EXPECT_EQ(mms_isAnyBitSet(bitmap, first, count), bit >= first && bit < first + count)
                    << "bit " << bit << " range " << first << "+" << count;
            }
        mms_setFilterBit(bitmap, bit, false);
    }
}

TEST(FieldsBits, RangeCountAndTypeDecoding)
{
    const uint32_t from[] = {1, 0};
    const uint32_t to[] = {2, 3};
    EXPECT_EQ(mms_rangeElementCount(from, to, 2), 8u);
    EXPECT_EQ(mms_rangeElementCount(nullptr, to, 2), 12u);
    const uint32_t reversed[] = {0, 3};
    EXPECT_EQ(mms_rangeElementCount(from, reversed, 2), 0u);
    EXPECT_EQ(mms_rangeElementCount(from, to, 0), 0u);
    EXPECT_EQ(mms_rangeElementCount(from, nullptr, 2), 0u);

    struct Case {
        uint32_t code, textSize, kind, size;
    } cases[] = {
        {258, 0, 1, 2}, {513, 32, 2, 32}, {772, 0, 3, 4}, {256, 0, 1, 1}, {1, 0, 0, 1}, {0x0904, 0, 5, 4},
    };
    for (const Case& c : cases) {
        uint32_t kind = 99, size = 99;
        EXPECT_EQ(mms_decodePrmType(&kind, &size, c.code, c.textSize), 0u);
        EXPECT_EQ(kind, c.kind) << c.code;
        EXPECT_EQ(size, c.size) << c.code;
    }
}

TEST(FieldsBits, SwapAndAddresses)
{
    uint8_t v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    mms_swapBytes(v, 4);
    EXPECT_EQ(std::memcmp(v, "\x04\x03\x02\x01\x05\x06\x07\x08", 8), 0);
    mms_swapBytes(v, 3);  // other widths are left alone
    EXPECT_EQ(v[0], 4);
    uint8_t block[64];
    EXPECT_EQ(mms_elementAddress(block, 4, 6, 3), block + 22);
    EXPECT_EQ(mms_strideAddress({block, 10}, 5), block + 50);
}

TEST(FieldsBits, TagNamesAndPathText)
{
    char name[24];
    EXPECT_EQ(mms_copyTagName(name, "abcdefghijklmnopqrstuvw"), 0u);  // 23 characters
    EXPECT_STREQ(name, "abcdefghijklmnopqrstuvw");
    EXPECT_EQ(mms_copyTagName(name, "abcdefghijklmnopqrstuvwx"), 0x80000002u);
    EXPECT_EQ(mms_copyTagName(name, ""), 0x80000002u);

    char buffer[16] = {};
    EXPECT_EQ(mms_appendPathName(buffer, sizeof buffer, "Mixing", true), 0u);
    EXPECT_EQ(mms_appendPathName(buffer, sizeof buffer, "In", false), 0u);
    EXPECT_STREQ(buffer, "/Mixing/In");
    // "/Mixing/In/Label" plus its terminator needs 17 bytes.
    EXPECT_EQ(mms_appendPathName(buffer, sizeof buffer, "Label", false), 0x80000002u);
    EXPECT_STREQ(buffer, "/Mixing/In");

    uint32_t length = 0;
    mms_addPathNameLength(&length, "A", false);
    mms_addPathNameLength(&length, "BC", false);
    EXPECT_EQ(length, 4u);  // "A/BC"
    length = 0;
    mms_addPathNameLength(&length, "A", true);
    EXPECT_EQ(length, 2u);  // "/A"
}

TEST(FieldsBits, ChainCursorWalksUntilZero)
{
    uint8_t block[32] = {};
    const uint32_t second = 12, third = 20, end = 0;
    std::memcpy(block + 4, &second, 4);
    std::memcpy(block + 12, &third, 4);
    std::memcpy(block + 20, &end, 4);
    MmsChainCursor cursor{block, 4};
    EXPECT_EQ(mms_nextChainEntry(&cursor), block + 4);
    EXPECT_EQ(mms_nextChainEntry(&cursor), block + 12);
    EXPECT_EQ(mms_nextChainEntry(&cursor), block + 20);
    EXPECT_EQ(mms_nextChainEntry(&cursor), nullptr);
}

TEST(FieldsStringMemory, AllocStringSizes)
{
    MMS::SharedMemWrapper heap;
    MMS::StringMemoryFactory strings;
    ASSERT_EQ(strings.create(&heap, 32), 0u);
    EXPECT_EQ(strings.create(&heap, 32), 0x80000002u);  // already holds memory

    uint32_t offset = 99, size = 99;
    EXPECT_EQ(strings.allocString(&offset, &size, "hello", 16, false), 0u);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 6u);
    EXPECT_STREQ(reinterpret_cast<const char*>(strings.base()), "hello");
    EXPECT_EQ(strings.allocString(&offset, &size, "hello", 5, false), 0u);
    EXPECT_EQ(offset, 6u);
    EXPECT_EQ(size, 5u);  // as long as the maximum: no terminator
    EXPECT_EQ(strings.allocString(&offset, &size, "", 8, true), 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(strings.used(), 11u);
    EXPECT_EQ(strings.allocString(&offset, &size, nullptr, 22, false), 0x80000002u);  // 11 + 22 > 32
    EXPECT_EQ(strings.used(), 11u);
    EXPECT_EQ(strings.allocString(&offset, &size, nullptr, 0, false), 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(strings.adopt(strings.base(), 4), 0x80000001u);  // owns memory
    EXPECT_EQ(strings.release(&heap), 0u);
    EXPECT_EQ(strings.base(), nullptr);

    char borrowed[8] = "abc";
    EXPECT_EQ(strings.adopt(borrowed, 8), 0u);
    EXPECT_EQ(strings.used(), 8u);
    EXPECT_EQ(strings.allocString(&offset, &size, "x", 4, false), 0x80000002u);  // full
}

TEST(FieldsStringMemory, WrapperAllocationAndReallocate)
{
    EXPECT_EQ(mms_wrapAlloc(0), nullptr);
    MMS::SharedMemWrapper heap;
    auto* p = static_cast<uint8_t*>(heap.allocate(8));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abcdefgh", 8);
    auto* q = static_cast<uint8_t*>(heap.reallocate(p, 8, 4));  // shrinking keeps what fits
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::memcmp(q, "abcd", 4), 0);
    auto* r = static_cast<uint8_t*>(heap.reallocate(q, 4, 8));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::memcmp(r, "abcd\0\0\0\0", 8), 0);
    EXPECT_EQ(heap.reallocate(r, 8, 0), nullptr);

    char hex[33] = {};
    mms_digestHex(hex, "abc", 3);
    EXPECT_STREQ(hex, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(mms_findChar("a/b/c", '/', 2, 5), 3u);
    EXPECT_EQ(mms_findChar("abc", '/', 0, 3), 0x80000004u);
    EXPECT_EQ(mms_findChar("abc", '/', 3, 3), 0x80000003u);
    EXPECT_DOUBLE_EQ(mms_fmod(7.5, 2.0), 1.5);
    EXPECT_DOUBLE_EQ(mms_fmod(-7.5, 2.0), -1.5);
}

} // namespace
