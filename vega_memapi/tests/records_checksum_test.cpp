#include "RecordChecksum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vega {
namespace {

std::vector<uint8_t> LastWordAfterWrite(std::vector<uint8_t> record)
{
    WriteRecordChecksum(record.data(), record.size());
    return record;
}

TEST(RecordChecksum, KnownRecords)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        std::vector<uint8_t> expected;  // the whole record after the checksum is written
    };
    const Case cases[] = {
        {"eight zero bytes", std::vector<uint8_t>(8, 0), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"first word 1", {0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"sum wraps to 0", {0x80, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0},
         {0x80, 0, 0, 0, 0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        // Bytes past the last whole word are neither summed nor touched.
        {"size 9", {0, 0, 0, 1, 0, 0, 0, 0, 0x77}, {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0x77}},
        {"size 10", {0, 0, 0, 1, 0, 0, 0, 0, 0x77, 0x66}, {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0x77, 0x66}},
        {"size 11", {0, 0, 0, 1, 0, 0, 0, 0, 0x77, 0x66, 0x55},
         {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0x77, 0x66, 0x55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> written = LastWordAfterWrite(c.record);
        EXPECT_EQ(written, c.expected);
        EXPECT_TRUE(IsRecordChecksumValid(written.data(), written.size()));
        // A plain store of CalcRecordChecksum puts the same bytes in place.
        std::vector<uint8_t> stored = c.record;
        uint32_t value = CalcRecordChecksum(stored.data(), stored.size());
        std::memcpy(stored.data() + RecordChecksumOffset(stored.size()), &value, 4);
        EXPECT_EQ(stored, c.expected);
    }
}

TEST(RecordChecksum, DetectsChangedBytesAndSizesWithoutAWord)
{
    std::vector<uint8_t> record(28, 0);
    record[3] = 9;
    WriteRecordChecksum(record.data(), record.size());
    ASSERT_TRUE(IsRecordChecksumValid(record.data(), record.size()));
    record[5] ^= 1;
    EXPECT_FALSE(IsRecordChecksumValid(record.data(), record.size()));

    uint8_t small[3] = {1, 2, 3};
    EXPECT_FALSE(IsRecordChecksumValid(small, sizeof small));
    WriteRecordChecksum(small, sizeof small);
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(small[2], 3);
}

// The checksum of records of every length around the blocks it is summed in,
// of all bytes 0xFF (the largest sums) and of mixed bytes, is the one's
// complement of the wrapping sum of the big-endian words, word by word.
TEST(RecordChecksum, LongRecordsSumWordByWord)
{
    auto wordByWord = [](const std::vector<uint8_t>& record) {
        uint32_t sum = 0;
        for (size_t i = 0; i + 1 < record.size() / 4; ++i)
            sum += LoadBE32(record.data() + 4 * i);
        return ~sum;
    };
    for (size_t words : {size_t(2), size_t(255), size_t(256), size_t(257), size_t(258), size_t(513), size_t(9000)})
        for (size_t tail = 0; tail < 4; ++tail) {
            const size_t size = 4 * words + tail;
            std::vector<uint8_t> full(size, 0xFF);
            std::vector<uint8_t> mixed(size);
            for (size_t k = 0; k < size; ++k)
                mixed[k] = uint8_t((k * 2654435761u) >> 13);
            for (const std::vector<uint8_t>* record : {&full, &mixed}) {
                SCOPED_TRACE("size " + std::to_string(size) + (record == &full ? " all 0xFF" : " mixed"));
                EXPECT_EQ(RecordChecksumValue(record->data(), size), wordByWord(*record));
            }
        }
}

TEST(RecordChecksum, LayoutVersionIsBigEndianAtByte16)
{
    std::vector<uint8_t> record(32, 0);
    SetRecordLayoutVersion(record.data(), 0x0102);
    EXPECT_EQ(record[16], 0x01);
    EXPECT_EQ(record[17], 0x02);
    EXPECT_EQ(GetRecordLayoutVersion(record.data()), 0x0102);
}

} // namespace
} // namespace vega
