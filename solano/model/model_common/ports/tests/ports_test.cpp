// Channel ids and port codes: the table counts and the listed cases of the
// ids, the encoder and the decoders.
#include <gtest/gtest.h>

#include "ChannelIds.h"
#include "PortTables.h"

using namespace DeviceControl;
using namespace ParameterUtil;

TEST(ChannelIds, BuildSplitAndName)
{
    uint32_t id = 0;
    channelIdFromIndex(&id, 0x02000000, 30, 12);
    EXPECT_EQ(id, 0x02020006u);
    EXPECT_EQ(channelIdToIndex(id), 30u);
    channelIdFromIndex(&id, 0x02000000, 30, 0);
    EXPECT_EQ(id, 0u);
    makeChannelIdForKind(&id, 0x08000000, 1, 2);
    EXPECT_EQ(id, 0x08000005u);
    makeChannelIdForKind(&id, 0x08000000, 2, 2);
    EXPECT_EQ(id, 0u);
    makeChannelIdForKind(&id, 0x08000001, 1, 2);
    EXPECT_EQ(id, 0u);
    uint32_t stereo3 = 0, partner = 0;
    channelIdFromIndex(&stereo3, 0x05000000, 3, 12);
    stereoPartnerChannelId(&partner, stereo3);
    EXPECT_EQ(channelIdToIndex(partner), 2u);
    stereoPartnerChannelId(&partner, 0x01000003);
    EXPECT_EQ(partner, 0u);
    pairedChannelId(&partner, 0x01000003, 0);
    EXPECT_EQ(partner, 0u);
    pairedChannelId(&partner, 0x01000003, 128);
    EXPECT_EQ(partner, 0x01000004u);
    EXPECT_EQ(channelKindName(0x09000000), "");
    EXPECT_EQ(channelKindName(0x0D000001), "SurroundMonitor");
    EXPECT_TRUE(isChannelKind(0x01000002, 0x01000000));
    EXPECT_FALSE(isChannelKind(0x01000002, 0x01000001));
}

TEST(PortCodes, EncodeDecodeAndTests)
{
    EXPECT_EQ(encodePortCode(1, 2, 5, 0, 40, 0), 0x40405028u);
    EXPECT_EQ(encodePortCode(1, 2, 5, 0, 40, 0x20100000), 0x40405028u | 0x20100000u);
    // Class 0 keeps the old flags only when a kind is given.
    EXPECT_EQ(encodePortCode(0, 30, 1, 2, 5, 0x20100000), 0x03C0A005u | 0x20100000u);
    EXPECT_EQ(encodePortCode(0, 0, 1, 2, 5, 0x20100000), 0x0000A005u);
    EXPECT_EQ(encodePortCode(3, 9, 9, 9, 9, 0), 0xC0000000u);

    uint8_t kindFlag = 9, number = 9, group = 9, row = 9, column = 9;
    // Racks 1 to 12 of each network; there is no rack 0.
    EXPECT_FALSE(decodeRackPortCode(encodePortCode(1, 1, 13, 0, 5, 0), &kindFlag, &number, &group, &row, &column));
    EXPECT_FALSE(decodeRackPortCode(encodePortCode(1, 1, 0, 0, 5, 0), &kindFlag, &number, &group, &row, &column));
    ASSERT_TRUE(decodeRackPortCode(encodePortCode(1, 1, 12, 0, 5, 0), &kindFlag, &number, &group, &row, &column));
    EXPECT_EQ(number, 12);
    ASSERT_TRUE(decodeRackPortCode(encodePortCode(1, 2, 3, 0, 200, 0), &kindFlag, &number, &group, &row, &column));
    EXPECT_EQ(kindFlag, 1);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(group, 2);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 72);
    EXPECT_FALSE(isKnownDeviceModelName("WB9", 3));
    EXPECT_TRUE(isKnownDeviceModelName("WB9     ", 8));
    EXPECT_TRUE(isPortCodeAnyMarker(0x5FEFFFFF));

    // Bus ports: a stereo port walks two buses per 16 ports; grids by row and column.
    struct Case {
        uint32_t code;
        uint32_t id;
    } cases[] = {
        {encodePortCode(0, 158, 0, 0, 30, 0), 0x01020006},
        {encodePortCode(0, 161, 0, 0, 17, 0), 0x05000003},
        {encodePortCode(0, 169, 0, 0, 0x12, 0), 0x08000005},
        {encodePortCode(0, 169, 0, 0, 0x22, 0), 0},
        {encodePortCode(0, 162, 0, 0, 1, 0), 0},
    };
    for (const Case& c : cases) {
        uint32_t id = 7;
        uint8_t slot = 0, sub = 0;
        ASSERT_TRUE(busPortCodeToChannelId(c.code, &id, &slot, &sub)) << std::hex << c.code;
        EXPECT_EQ(id, c.id) << std::hex << c.code;
    }
    uint32_t id = 0;
    uint8_t slot = 0, sub = 0, category = 0;
    uint16_t port = 0;
    EXPECT_FALSE(busPortCodeToChannelId(encodePortCode(0, 157, 0, 0, 1, 0), &id, &slot, &sub));
    ASSERT_TRUE(decodeIOPortCodeSub0(encodePortCode(0, 20, 3, 0, 7, 0), &sub, &category, &slot, &port));
    EXPECT_EQ(category, 0);
    EXPECT_FALSE(decodeIOPortCodeSub0(encodePortCode(0, 20, 8, 0, 7, 0), &sub, &category, &slot, &port));
    EXPECT_FALSE(decodeIOPortCodeSub1Or2(encodePortCode(0, 10, 0, 0, 7, 0), &sub, &category, &slot, &port));
    uint32_t k = 0, second = 0, p = 0;
    ASSERT_TRUE(decodeLocalPortCode(encodePortCode(0, 33, 0, 0, 0x23, 0), &k, &second, &p));
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(p, 3u);
    EXPECT_FALSE(decodeLocalPortCode(encodePortCode(0, 30, 2, 0, 1, 0), &k, &second, &p));
    uint32_t rk = 0, rn = 0, rp = 0;
    EXPECT_EQ(decodeRackPortCode1Based(encodePortCode(0, 10, 0, 0, 1, 0), &rk, &rn, &rp), 0x80000000u);
    EXPECT_EQ(decodeRackPortCode1Based(encodePortCode(1, 1, 25, 0, 40, 0), &rk, &rn, &rp), 0u);
    EXPECT_EQ(decodeRackPortCodeToGrid(encodePortCode(1, 2, 24, 0, 127, 0), &rk, &rn, &rp, &k), 1u);
    EXPECT_EQ(rk, 1u);
    EXPECT_EQ(rn, 23u);
    EXPECT_EQ(rp, 5u);
    EXPECT_EQ(k, 15u);
}

// The rack ports at the edges of their groups: ports 0-31 are the rack's
// first group, 32-127 its grid of six rows of 16, 128-255 the last group.
// The grid decoders take ports 32 to 127 alone.
TEST(PortCodes, RackPortsAtTheEdgesOfTheirGroups)
{
    const struct {
        uint32_t port;
        uint8_t group, row, column;  // decodeRackPortCode
        bool onGrid;
        uint32_t gridRow, gridColumn;  // decodeRackPortCodeToGrid
    } cases[] = {
        {31, 1, 1, 15, false, 0, 0},
        {32, 0, 0, 0, true, 0, 0},
        {127, 0, 5, 15, true, 5, 15},
        {128, 2, 1, 0, false, 0, 0},
        {255, 2, 1, 127, false, 0, 0},
    };
    for (const auto& c : cases) {
        const uint32_t code = encodePortCode(1, 2, 7, 0, c.port, 0);
        uint8_t kindFlag = 9, number = 9, group = 9, row = 9, column = 9;
        ASSERT_TRUE(decodeRackPortCode(code, &kindFlag, &number, &group, &row, &column)) << c.port;
        EXPECT_EQ(kindFlag, 1) << c.port;
        EXPECT_EQ(number, 7) << c.port;
        EXPECT_EQ(group, c.group) << c.port;
        EXPECT_EQ(row, c.row) << c.port;
        EXPECT_EQ(column, c.column) << c.port;

        EXPECT_EQ(isKind10OrRackPortCode(code), c.onGrid) << c.port;
        uint32_t kind = 9, rack = 9, gridRow = 9, gridColumn = 9;
        const uint32_t r = decodeRackPortCodeToGrid(code, &kind, &rack, &gridRow, &gridColumn);
        EXPECT_EQ(r, c.onGrid ? 1u : 0u) << c.port;
        if (c.onGrid) {
            EXPECT_EQ(kind, 1u) << c.port;
            EXPECT_EQ(rack, 6u) << c.port;
            EXPECT_EQ(gridRow, c.gridRow) << c.port;
            EXPECT_EQ(gridColumn, c.gridColumn) << c.port;
        }
    }
}
