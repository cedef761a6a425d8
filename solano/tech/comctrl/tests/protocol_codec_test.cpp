// The protocol codec: headers, items, the readers' checks and conversions.
#include <gtest/gtest.h>

#include <vector>

#include "LinearWriteBuffer.h"
#include "comctrl_ConsoleNetworkProtocol.h"
#include "olib_OVariant.h"

using namespace ComControl;
using ComControl::Testing::LinearWriteBuffer;

namespace {

using Bytes = std::vector<uint8_t>;

// A message of the given items (each a kind, a count and raw element bytes)
// with a correct header.
Bytes message(uint32_t command, const std::vector<Bytes>& items, int sizeAdjust = 0)
{
    Bytes m = {CNP_VERSION, 0, 0, 0, 0, uint8_t(command >> 16), uint8_t(command >> 8), uint8_t(command),
               uint8_t(items.size())};
    for (const Bytes& i : items)
        m.insert(m.end(), i.begin(), i.end());
    const uint32_t length = uint32_t(m.size()) - 5 + sizeAdjust;
    putBigEndian(m.data() + 1, 4, length);
    return m;
}

Bytes item(uint8_t kind, uint32_t count, const Bytes& data)
{
    Bytes i = {kind, uint8_t(count >> 24), uint8_t(count >> 16), uint8_t(count >> 8), uint8_t(count)};
    i.insert(i.end(), data.begin(), data.end());
    return i;
}

class TwoWideConverter : public IPacketDataConverter {
public:
    uint32_t getDataSize() override { return 2; }
    uint32_t convert(uint32_t v) override { return v + 1; }
    uint32_t convertIncoming(uint32_t v) override { return v; }
};

} // namespace

TEST(ProtocolCodec, WritesTheItemsOfTheFixtures)
{
    LinearWriteBuffer b(64);
    uint32_t pos = 0;
    ASSERT_EQ(cnpSetHeader(&b, &pos, 0x010501, 1), 0u);
    EXPECT_EQ(pos, 9u);
    ASSERT_EQ(cnpAddData(&b, &pos, CNP_STRING, "abc", 4, nullptr), 0u);
    ASSERT_EQ(cnpSetSize(&b, &pos), 0u);
    const Bytes expected = {0x11, 0, 0, 0, 13, 0x01, 0x05, 0x01, 1, 0x31, 0, 0, 0, 4, 'a', 'b', 'c', 0};
    EXPECT_EQ(b.content(), expected);

    LinearWriteBuffer empty(16);
    pos = 0;
    ASSERT_EQ(cnpSetEmptyMessage(&empty, &pos, 0x010501), 0u);
    EXPECT_EQ(empty.content(), (Bytes{0x11, 0, 0, 0, 4, 0x01, 0x05, 0x01, 0}));
}

TEST(ProtocolCodec, HeaderNeedsNineBytesAndAConverterSetsTheWireWidth)
{
    LinearWriteBuffer eight(8), nine(9);
    uint32_t pos = 0;
    EXPECT_EQ(cnpSetHeader(&eight, &pos, 1, 0), CNP_E_NOROOM);
    EXPECT_EQ(eight.committed(), 0u);
    EXPECT_EQ(cnpSetHeader(&nine, &pos, 1, 0), 0u);

    LinearWriteBuffer b(64);
    pos = 0;
    cnpSetHeader(&b, &pos, 1, 1);
    const uint32_t values[2] = {0x11223344, 7};
    TwoWideConverter two;
    ASSERT_EQ(cnpAddData(&b, &pos, CNP_UINT32, values, 2, &two), 0u);
    cnpSetSize(&b, &pos);
    const Bytes m = b.content();
    EXPECT_EQ(m[9], 0x12);
    EXPECT_EQ(Bytes(m.begin() + 14, m.end()), (Bytes{0x33, 0x45, 0x00, 0x08}));
    EXPECT_EQ(cnpAddData(&b, &pos, 0x18, values, 1, nullptr), CNP_E_ARGUMENT);
}

TEST(ProtocolCodec, CommandAndSizeChecks)
{
    Bytes m = message(0x030101, {});
    uint32_t command = 0;
    uint8_t version = 0;
    EXPECT_EQ(cnpGetCommand(m.data(), uint32_t(m.size()), CNP_VERSION, &command, &version), 0u);
    EXPECT_EQ(command, 0x030101u);
    EXPECT_EQ(cnpGetCommand(m.data(), uint32_t(m.size()) + 1, CNP_VERSION, &command, nullptr), CNP_E_MALFORMED);
    EXPECT_EQ(cnpGetCommand(m.data(), uint32_t(m.size()) - 1, CNP_VERSION, &command, nullptr), CNP_E_MALFORMED);
    m[0] = 0x12;
    EXPECT_EQ(cnpGetCommand(m.data(), uint32_t(m.size()), CNP_VERSION, &command, &version), CNP_E_MALFORMED);
    EXPECT_EQ(version, 0x12);
    // Shorter than its header: refused before the length is read.
    const Bytes shortMessage = {0x11, 0, 0, 0};
    EXPECT_EQ(cnpGetCommand(shortMessage.data(), 4, CNP_VERSION, &command, nullptr), CNP_E_MALFORMED);
    // A length field near the top of the range does not wrap the size check.
    Bytes huge = message(1, {});
    putBigEndian(huge.data() + 1, 4, 0xFFFFFFFC);
    EXPECT_EQ(cnpGetCommand(huge.data(), uint32_t(huge.size()), CNP_VERSION, &command, nullptr), CNP_E_MALFORMED);
    CNP_PARSER p{};
    EXPECT_EQ(cnpStartParser(huge.data(), uint32_t(huge.size()), &p), CNP_E_MALFORMED);
}

TEST(ProtocolCodec, ReaderChecksEveryItem)
{
    struct Case {
        const char* what;
        Bytes message;
        bool stringFlag;
        uint32_t result;
    };
    const Case cases[] = {
        {"string item", message(1, {item(CNP_STRING, 4, {'a', 'b', 'c', 0})}), true, 0},
        {"no terminator", message(1, {item(CNP_STRING, 3, {'a', 'b', 'c'})}), true, CNP_E_MALFORMED},
        {"string flag on a number", message(1, {item(CNP_UINT8, 1, {7})}), true, CNP_E_MALFORMED},
        {"string without the flag", message(1, {item(CNP_STRING, 1, {0})}), false, 0},
        {"unknown kind stepped over", message(1, {item(0x18, 2, Bytes(16, 1))}), false, 0},
        {"count past the end", message(1, {item(CNP_UINT32, 3, Bytes(8, 0))}), false, CNP_E_MALFORMED},
        {"count that wraps", message(1, {item(CNP_UINT32, 0x40000001, Bytes(4, 0))}), false, CNP_E_MALFORMED},
        {"count above the items", message(1, {}), false, CNP_E_MALFORMED},
        {"header cut", Bytes{0x11, 0, 0, 0, 7, 0, 0, 1, 1, 0x11, 0, 0}, false, CNP_E_MALFORMED},
    };
    for (const Case& c : cases) {
        CNP_PARSER p{};
        const uint32_t start = cnpStartParser(c.message.data(), uint32_t(c.message.size()), &p);
        const uint8_t* data = nullptr;
        uint32_t count = 0;
        const uint32_t r = start ? start : cnpGetDataPtr(c.message.data(), &p, c.stringFlag, &data, &count);
        EXPECT_EQ(r, c.result) << c.what;
    }
}

TEST(ProtocolCodec, ValuesConvertBetweenKinds)
{
    Bytes m = message(1, {item(CNP_INT8, 1, {0xFF}), item(CNP_UINT8, 1, {0xFF}), item(CNP_UINT32, 1, {1, 2, 3, 4}),
                          item(CNP_UINT8, 3, {1, 2, 3}), item(CNP_UINT8, 3, {1, 2, 3})});
    CNP_PARSER p{};
    ASSERT_EQ(cnpStartParser(m.data(), uint32_t(m.size()), &p), 0u);
    uint32_t v = 0;
    ASSERT_EQ(cnpGetDataValue(m.data(), &p, CNP_UINT32, &v, 1), 0u);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    ASSERT_EQ(cnpGetDataValue(m.data(), &p, CNP_UINT32, &v, 1), 0u);
    EXPECT_EQ(v, 255u);
    uint16_t s = 0;
    ASSERT_EQ(cnpGetDataValue(m.data(), &p, CNP_UINT16, &s, 1), 0u);
    EXPECT_EQ(s, 0x0304);
    uint8_t wide[16];
    std::memset(wide, 0xAA, sizeof wide);
    ASSERT_EQ(cnpGetDataValue(m.data(), &p, CNP_UINT8, wide, 16), 0u);
    EXPECT_EQ(wide[2], 3);
    EXPECT_EQ(wide[3], 0xAA);
    const CNP_PARSER before = p;
    EXPECT_EQ(cnpGetDataValue(m.data(), &p, CNP_UINT8, wide, 2), CNP_E_MALFORMED);
    EXPECT_EQ(p.cursor, before.cursor);
    EXPECT_EQ(cnpGetDataValue(m.data(), &p, CNP_STRING, wide, 16), CNP_E_ARGUMENT);
}

TEST(ProtocolCodec, SetPrmValueTakesOneElement)
{
    Bytes m = message(1, {item(CNP_INT16, 2, {0, 1, 0, 2}), item(CNP_INT16, 1, {0x80, 0}),
                          item(CNP_STRING, 3, {'h', 'i', 0})});
    CNP_PARSER p{};
    ASSERT_EQ(cnpStartParser(m.data(), uint32_t(m.size()), &p), 0u);
    OVariant value;
    const CNP_PARSER before = p;
    EXPECT_EQ(cnpGetDataValueForSetPrm(m.data(), &p, &value), CNP_E_MALFORMED);
    EXPECT_EQ(p.itemsRead, before.itemsRead);
    // Step over the two-element item, then read the signed one.
    const uint8_t* data = nullptr;
    cnpGetDataPtr(m.data(), &p, false, &data, nullptr);
    ASSERT_EQ(cnpGetDataValueForSetPrm(m.data(), &p, &value), 0u);
    EXPECT_EQ(value.getType(), OVariant::TYPE_INT);
    EXPECT_EQ(int32_t(value.getInteger()), -32768);
    ASSERT_EQ(cnpGetDataValueForSetPrm(m.data(), &p, &value), 0u);
    EXPECT_STREQ(value.getString(), "hi");
}

TEST(ProtocolCodec, VariantsAndResults)
{
    LinearWriteBuffer b(64);
    uint32_t pos = 9;
    EXPECT_EQ(cnpAddVariant(&b, &pos, OVariant(1.5f)), CNP_E_VALUE);
    EXPECT_EQ(pos, 9u);

    struct Row {
        uint32_t in, out;
    };
    const Row rows[] = {{5, 0},           {0x80003002, 0x80003002}, {0x80000002, 0x80000005}, {0x80000003, 0x80000005},
                        {0x80000004, 0x80000001}, {0x80000005, 0x80000002}, {0x80000006, 0x80000003},
                        {0x80000009, 0x80000000}};
    for (const Row& r : rows)
        EXPECT_EQ(cnpConvertResult(r.in), r.out) << std::hex << r.in;
}
