// Fader level packets: the parts a unit sends, reading them back, the factor
// rules, and which datagrams the receiving side takes.
#include <gtest/gtest.h>

#include <cstring>

#include "fader_packet.h"

using namespace FaderExchange;

namespace fader_test {

std::array<uint32_t, kCategories> counts(uint32_t inputs) { return {1, inputs, 72, 36, 4, 24, 20}; }

void putLe16(Part& part, uint32_t offset, uint32_t element, uint16_t value)
{
    part.bytes[offset + 2 * element] = uint8_t(value);
    part.bytes[offset + 2 * element + 1] = uint8_t(value >> 8);
}

struct Written {
    uint32_t category, first, count;
    std::vector<int16_t> levels;
    std::vector<uint8_t> factors;
    uint16_t senderFactor;
};

} // namespace fader_test

using namespace fader_test;

TEST(FaderPacket, PartSizesFollowTheInputCount)
{
    std::array<Part, 2> parts;
    ASSERT_EQ(buildParts(counts(144), 0xC0A80001, 5, parts), 0u);
    EXPECT_EQ(parts[0].bytes.size(), 1336u);
    EXPECT_TRUE(parts[1].bytes.empty());
    EXPECT_EQ(std::memcmp(parts[0].bytes.data(), "OFLP\xC0\xA8\x00\x01\0\0\0\0KX40", 16), 0);
    // The last block ends the packet.
    EXPECT_EQ(parts[0].bytes[parts[0].factors[6] - 8], 0x09);
    EXPECT_EQ(parts[0].bytes[parts[0].levels[6] - 8], 0x88);

    ASSERT_EQ(buildParts(counts(288), 0, 5, parts), 0u);
    EXPECT_EQ(parts[0].bytes.size(), 1208u);
    EXPECT_EQ(parts[1].bytes.size(), 744u);
    EXPECT_EQ(parts[0].bytes[parts[0].factors[1] - 8], 0x09);

    // A category without elements has no blocks.
    auto none = counts(144);
    none[4] = 0;
    ASSERT_EQ(buildParts(none, 0, 5, parts), 0u);
    EXPECT_EQ(parts[0].bytes.size(), 1336u - 32u);

    stampSendTime(parts[0], 0x01020304);
    EXPECT_EQ(parts[0].bytes[16], 1);
    EXPECT_EQ(parts[0].bytes[19], 4);
}

TEST(FaderPacket, ReadsBackWhatWasBuilt)
{
    std::array<Part, 2> parts;
    ASSERT_EQ(buildParts(counts(144), 0, 7, parts), 0u);
    Part& p = parts[0];
    putLe16(p, p.levels[2], 3, uint16_t(-1200));
    putLe16(p, p.factors[2], 3, 0x0042);
    putLe16(p, p.levels[5], 23, 100);

    std::array<ReceivedCategory, kCategories> got;
    uint16_t factor = 0;
    ASSERT_EQ(parsePacket(p.bytes.data(), uint32_t(p.bytes.size()), got, factor), 0u);
    EXPECT_EQ(factor, 7);
    EXPECT_EQ(got[1].end, 144u);
    EXPECT_EQ(got[2].levels[3], -1200);
    EXPECT_EQ(got[2].factors[3], 0x42);
    EXPECT_EQ(got[5].levels[23], 100);
    EXPECT_EQ(got[6].end, 20u);

    // Foreign, short and damaged packets.
    std::vector<uint8_t> foreign = p.bytes;
    foreign[0] = 'X';
    EXPECT_EQ(parsePacket(foreign.data(), uint32_t(foreign.size()), got, factor), kErrMalformed);
    EXPECT_EQ(parsePacket(p.bytes.data(), 19, got, factor), kErrShort);
    // A block that claims more values than the packet holds.
    EXPECT_EQ(parsePacket(p.bytes.data(), uint32_t(p.bytes.size() - 1), got, factor), kErrMalformed);
    EXPECT_EQ(got[5].end, 24u);
    EXPECT_EQ(got[6].end, 0u);
}

TEST(FaderPacket, FactorRules)
{
    // Sent: fading on a console unit, the element's own byte, the unit's factor.
    EXPECT_EQ(sentFactor(kUnitConsole, true, 9, 5), kFactorAny);
    EXPECT_EQ(sentFactor(6, true, 9, 5), 9);
    EXPECT_EQ(sentFactor(kUnitConsole, false, 0, 5), 5);
    EXPECT_EQ(sentFactor(kUnitConsole, false, 0xA3, 5), 5);
    EXPECT_EQ(sentFactor(kUnitConsole, false, 0xC3, 5), 0xC3);
    // Received: an unchanged level is always written.
    EXPECT_EQ(receivedFactor(10, 10, 0x0102), kFactorAny);
    EXPECT_EQ(receivedFactor(11, 10, 0x0102), 0x02);

    struct Case {
        uint8_t unit;
        uint8_t factorByte;
        bool accepts;
    };
    const Case cases[] = {
        {kUnitConsole, kFactorAny, true}, {kUnitConsole, 4, false}, {kUnitConsole, 5, true},
        {6, 5, false}, {6, 9, true}, {3, 9, true}, {2, 9, false},
    };
    for (const Case& c : cases) {
        const FaderFactorChecker checker{c.unit, 4, 9};
        EXPECT_EQ(checker.accepts(c.factorByte), c.accepts) << int(c.unit) << " " << int(c.factorByte);
    }
}

TEST(FaderReceiver, TakesOnlyThePeerAndOnlyChanges)
{
    std::array<Part, 2> parts;
    ASSERT_EQ(buildParts(counts(144), 0, 4, parts), 0u);
    Part& p = parts[0];
    putLe16(p, p.levels[3], 0, 300);
    std::vector<Written> written;
    const FaderWriter write = [&](uint32_t c, uint32_t first, const int16_t* l, const uint8_t* f, uint32_t n, uint16_t s) {
        written.push_back({c, first, n, std::vector<int16_t>(l, l + n), std::vector<uint8_t>(f, f + n), s});
    };
    const uint32_t peer = 0x0A000002;
    const uint32_t size = uint32_t(p.bytes.size());

    Receiver r;
    // Not started: nothing is taken.
    EXPECT_EQ(r.take(p.bytes.data(), size, peer, kPort, 1, write), 0u);
    EXPECT_TRUE(written.empty());

    r.start(peer);
    EXPECT_EQ(r.take(p.bytes.data(), size, 0x0A000003, kPort, 1, write), 0u);  // not the peer
    EXPECT_EQ(r.take(p.bytes.data(), size, peer, kPort + 1, 1, write), 0u);    // not the port
    EXPECT_TRUE(written.empty());

    EXPECT_EQ(r.take(p.bytes.data(), size, peer, kPort, 1, write), 0u);
    ASSERT_EQ(written.size(), 5u);  // categories 1-5; the external values are not written
    EXPECT_EQ(written[2].category, 3u);
    EXPECT_EQ(written[2].levels[0], 300);
    EXPECT_EQ(written[2].factors[0], 0);
    EXPECT_EQ(written[2].factors[1], kFactorAny);  // level 0 as before
    EXPECT_EQ(written[2].senderFactor, 4);

    // The same packet again changes nothing; one changed level writes its category once.
    written.clear();
    r.take(p.bytes.data(), size, peer, kPort, 2, write);
    EXPECT_TRUE(written.empty());
    putLe16(p, p.levels[3], 0, 301);
    r.take(p.bytes.data(), size, peer, kPort, 3, write);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].category, 3u);

    // A stop for another address changes nothing; for the peer it clears.
    r.stop(0x0A000009);
    EXPECT_EQ(r.peer(), peer);
    r.stop(peer);
    EXPECT_EQ(r.peer(), 0u);
    EXPECT_EQ(r.record(0).address, 0u);
}

TEST(FaderReceiver, ThirdSenderTakesTheOlderRecord)
{
    Receiver r;
    r.select(1, 100);
    r.select(2, 50);
    EXPECT_EQ(r.select(1, 200).takenMs, 100u);
    SenderRecord& third = r.select(3, 300);
    EXPECT_EQ(&third, &r.record(1));
    EXPECT_EQ(r.record(0).address, 1u);
}
