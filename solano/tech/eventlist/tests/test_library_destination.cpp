// Library recall destinations: the packed destination id and its round trip,
// the address forms, and the event-list library kind map.
#include <gtest/gtest.h>

#include "LibraryRecallDestination.h"

namespace destination_test {

struct OtherDestination : EventList::AbstractLibraryRecallDestination {
    uint32_t getDestinationId() const override { return 0x01200005; }
    uint32_t setDestinationId(uint32_t) override { return 0; }
};

} // namespace destination_test

TEST(LibraryRecallDestination, IdsRoundTripWithTheDynamicsPosition)
{
    struct Case {
        uint32_t type, index;
        uint8_t position, readBack;
        uint32_t id;
    };
    const Case cases[] = {
        {KX40LibraryRecallDestination::InputChannel, 5, 1, 1, 0x01200005},
        {KX40LibraryRecallDestination::InputChannel, 7, 0, 0, 0x01000007},
        // Without a position the id carries 7, read back as none.
        {KX40LibraryRecallDestination::Mix, 3, 255, 255, 0x08E00003},
        {KX40LibraryRecallDestination::Cue, 0, 255, 255, 0x14E00000},
    };
    for (const Case& c : cases) {
        KX40LibraryRecallDestination d;
        ASSERT_EQ(d.setChannel(c.type, c.index), 0u);
        d.setPosition(c.position);
        EXPECT_EQ(d.getDestinationId(), c.id) << std::hex << c.id;

        KX40LibraryRecallDestination back;
        ASSERT_EQ(back.setDestinationId(c.id), 0u);
        uint32_t type = 99, index = 99;
        uint8_t position = 0;
        EXPECT_EQ(back.getChannel(&type, &index), 0u);
        back.getPosition(&position);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(position, c.readBack);
        EXPECT_EQ(back.getDestinationId(), c.id);
        // The position is not left behind in the address.
        LibraryRecallAddress address;
        uint32_t packed = 0;
        back.getAddress(&address);
        address.pack(&packed);
        EXPECT_EQ(packed, c.id & ~0x00E00000u);
    }
}

// Bits 21-23 carry the dynamics position only for the six channel kinds
// with a destination type: 0 and 1 are read back, any other value as none
// (packed again as 7). Every other kind keeps those bits in its group: a
// plug-in slot of 8 or more, a GEQ side, a channel kind without a type.
TEST(LibraryRecallDestination, PositionBitsBelongToTheTypedChannelKindsOnly)
{
    constexpr uint8_t kNone = KX40LibraryRecallDestination::kNoPosition;
    const struct {
        uint32_t id;
        uint8_t position;
        uint32_t packed;
    } cases[] = {
        {0x01000005, 0, 0x01000005},    {0x01200005, 1, 0x01200005},    {0x01400005, kNone, 0x01E00005},
        {0x01E00005, kNone, 0x01E00005}, {0x08C00003, kNone, 0x08E00003}, {0x09200002, 1, 0x09200002},
        {0x0A200000, 1, 0x0A200000},    {0x12200001, 1, 0x12200001},    {0x14000000, 0, 0x14000000},
        {0x19200003, kNone, 0x19200003}, // plug-in slot 8
        {0x18E00001, kNone, 0x18E00001}, // GEQ side 0xE0
        {0x02E00004, kNone, 0x02E00004}, {0x10200000, kNone, 0x10200000}, {0x13600007, kNone, 0x13600007},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.id);
        KX40LibraryRecallDestination d;
        ASSERT_EQ(d.setDestinationId(c.id), 0u);
        uint8_t position = 42;
        d.getPosition(&position);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(d.getDestinationId(), c.packed);
    }
    KX40LibraryRecallDestination plugin;
    plugin.setDestinationId(0x19200003);
    uint32_t rack = 0, slot = 0, sub = 0;
    ASSERT_EQ(plugin.getPlugin(&rack, &slot, &sub), 0u);
    EXPECT_EQ(slot, 8u);
}

TEST(LibraryRecallDestination, RackDestinationsAndRefusals)
{
    KX40LibraryRecallDestination geq;
    geq.setGeq(2, 1);
    EXPECT_EQ(geq.getDestinationId(), 0x18010002u);
    EXPECT_STREQ(geq.getTypeName(), "GEQ");
    uint32_t type = 0, index = 42;
    EXPECT_EQ(geq.getChannel(&type, &index), 0x80000000u);
    EXPECT_EQ(type, uint32_t(KX40LibraryRecallDestination::Geq));
    EXPECT_EQ(index, 42u);

    KX40LibraryRecallDestination plugin;
    plugin.setPlugin(3, 2, 1);
    EXPECT_EQ(plugin.getDestinationId(), 0x19090003u);
    KX40LibraryRecallDestination read;
    read.setDestinationId(0x19090003);
    uint32_t rack = 0, slot = 0, sub = 0;
    ASSERT_EQ(read.getPlugin(&rack, &slot, &sub), 0u);
    EXPECT_EQ(rack, 3u);
    EXPECT_EQ(slot, 2u);
    EXPECT_EQ(sub, 1u);
    EXPECT_EQ(read.getGeq(&rack, &slot), 0x80000000u);
    uint8_t position = 0;
    read.getPosition(&position);
    EXPECT_EQ(position, 255);

    KX40LibraryRecallDestination refused;
    EXPECT_EQ(refused.setChannel(6, 0), 0x80000000u);
    EXPECT_EQ(refused.getDestinationId(), 0u);
    LibraryRecallAddress address;
    EXPECT_EQ(address.setChannel(24, 1), 0x80000000u);
    EXPECT_EQ(address.getKind(), 0u);
}

TEST(LibraryRecallDestination, CopiesOnlyItsOwnClass)
{
    KX40LibraryRecallDestination input;
    input.setChannel(KX40LibraryRecallDestination::InputChannel, 5);
    input.setPosition(1);
    const KX40LibraryRecallDestination copy(static_cast<const EventList::AbstractLibraryRecallDestination&>(input));
    EXPECT_EQ(copy.getDestinationId(), 0x01200005u);

    const destination_test::OtherDestination other;
    const KX40LibraryRecallDestination empty(other);
    uint8_t position = 0;
    empty.getPosition(&position);
    EXPECT_EQ(position, 255);
    EXPECT_EQ(empty.getDestinationId(), 0u);
    EXPECT_EQ(KX40LibraryRecallDestination::cast(&other), nullptr);
}

TEST(LibraryRecallDestination, EventListKindsMapToLibraryKinds)
{
    using KX40EventListLibraryRecallUtility::eventListKindToLibraryKind;
    const std::pair<int32_t, int32_t> cases[] = {{0, 6}, {2, 0}, {6, 25}, {12, 32}, {19, 76}, {58, 57}, {59, -1}, {-1, -1}};
    for (const auto& [kind, library] : cases)
        EXPECT_EQ(eventListKindToLibraryKind(kind), library) << kind;
}
