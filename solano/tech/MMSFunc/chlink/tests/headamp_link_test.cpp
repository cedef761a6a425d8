// The head-amp link of an input link group over the KX40 trees: each
// member's head amp is the one of the port its selected patch bank feeds it
// from, on an I/O rack, a console I/O unit or a remote Dante unit.
#include <gtest/gtest.h>

#include "chlink/ChannelLinkManager.h"
#include "../../contents/tests/support.h"

using contents_test::get;
using contents_test::getInt;
using contents_test::loadField;
using contents_test::put;
using namespace MMSFUNC;

namespace {

uint32_t linkRackPort(uint32_t network, uint32_t rack, uint32_t port)
{
    return (1u << 30) | ((network + 1) << 21) | (rack << 12) | port;
}
uint32_t linkIoPort(uint32_t kind, uint32_t slot, uint32_t subSlot, uint32_t port)
{
    return (kind << 21) | (slot << 15) | (subSlot << 12) | port;
}

struct HeadAmpLink : ::testing::Test {
    contents_test::Kx40Memories m;
    std::unique_ptr<MMS::Field> rack1 = loadField(KX40_DESCRIPTORS, "TarnProcessing.xml", "Processing");
    std::unique_ptr<MMS::Field> rack2 = loadField(KX40_DESCRIPTORS, "TarnProcessing.xml", "Processing");
    std::unique_ptr<MMS::Field> unit1 = loadField(KX40_DESCRIPTORS, "LocalIOProcessing.xml", "Processing");
    ChannelLinkManager manager;

    HeadAmpLink()
    {
        m.collection.fields[19] = rack1.get();
        m.collection.fields[20] = rack2.get();
        m.collection.fields[139] = unit1.get();
    }
    void patch(uint32_t channel, uint32_t code, uint32_t bank = 1)
    {
        put(*m.mixing, "InputChannel/InPatch/Select", {channel, 0, 0}, OVariant(uint32_t(bank)));
        put(*m.mixing, "InputChannel/InPatch/Bank/Source", {channel, 0, bank, 0}, OVariant(uint32_t(code)));
    }
    // Dante card slot 1, port 4 carries port 3 of remote rack 5 (or the
    // one given), which unit 6 of the remote control serves.
    void remote(const char* product, uint32_t rack = 5)
    {
        put(*m.setup, "DanteNetwork/InputPort/Patch/Source", {1, 4, 0, 0},
            OVariant(uint32_t((1u << 30) | (3u << 21) | (rack << 12) | 3)));
        put(*m.setup, "DanteRemoteControl/IOUnit/TargetSlot", {0, 6, 0}, OVariant(uint32_t((2u << 16) | (rack << 8))));
        put(*m.setup, "DanteRemoteControl/IOUnit/ProductName", {0, 6, 0}, OVariant(product, 16));
    }
    void group(std::initializer_list<uint32_t> channels, uint32_t g)
    {
        for (uint32_t ch : channels)
            put(*m.mixing, "InputChannel/ChannelLink/GroupId", {ch, 0, 0}, OVariant(uint32_t(g)));
    }
    void linkSwitch(const char* path, uint32_t g) { put(*m.mixing, path, {0, g, 0, 0}, OVariant(uint32_t(1))); }
    void start() { ASSERT_EQ(manager.setup(&m.collection, 0x50006, 0x60006, true, nullptr, 0), 0u); }

    // Member 1: rack 1 row 1 input 5; member 2: rack 2 row 0 input 2;
    // member 3: the first console unit's Trestle slot 3 input 6; member 4:
    // a remote unit's input 3; member 7: a PX input of rack 1.
    void standardGroup(const char* product = "Trn48E3 ")
    {
        patch(1, linkRackPort(0, 1, 32 + 16 + 5));
        patch(2, linkRackPort(0, 2, 32 + 2), 0);
        patch(3, linkIoPort(10, 3, 1, 6));
        patch(4, linkIoPort(21, 1, 0, 4));
        patch(7, linkRackPort(0, 1, 20));
        remote(product);
        group({1, 2, 3, 4, 7}, 5);
    }
    std::string type(MMS::IField& f, uint32_t slot, uint32_t port)
    {
        return get(f, "Trestle/InputPort/Sheen/Type", {slot, port, 0, 0}).getString();
    }
    int32_t texture(MMS::IField& f, uint32_t slot, uint32_t port)
    {
        return getInt(f, "Trestle/InputPort/Sheen/Texture", {slot, port, 0, 0});
    }
    int32_t compensation(MMS::IField& f, uint32_t slot, uint32_t port)
    {
        return getInt(f, "Trestle/InputPort/HeadAmp/Compensation/On", {slot, port, 0, 0, 0});
    }
    int32_t remoteCompensation()
    {
        return getInt(*m.mixing, "DanteRemoteControl/IOUnit/InputPort/HeadAmp/CompensationOn", {0, 6, 3, 0, 0});
    }
};

TEST_F(HeadAmpLink, TheChangedMembersHeadAmpReachesThePortsOfTheOthers)
{
    standardGroup();
    linkSwitch("ChannelLink/Input/HeadAmp/Sheen", 5);
    linkSwitch("ChannelLink/Input/HeadAmp/Gain", 5);
    start();
    put(*rack1, "Trestle/InputPort/Sheen/Texture", {1, 5, 0, 0}, OVariant(uint32_t(77)));
    put(*rack1, "Trestle/InputPort/Sheen/On", {1, 5, 0, 0}, OVariant(uint32_t(1)));
    put(*rack1, "Trestle/InputPort/Sheen/Type", {1, 5, 0, 0}, OVariant("Blue", 16));
    put(*rack1, "Trestle/InputPort/HeadAmp/Compensation/On", {1, 5, 0, 0, 0}, OVariant(uint32_t(1)));
    put(*rack1, "Trestle/InputPort/HeadAmp/48V", {1, 5, 0, 0}, OVariant(uint32_t(1)));
    const int32_t pxPhase = getInt(*rack1, "PX/InputPort/Phase", {1, 4, 0});

    EXPECT_EQ(manager.linkHeadAmp(0, 5, 1, nullptr, true), 0u);
    EXPECT_EQ(texture(*rack2, 0, 2), 77);
    EXPECT_EQ(getInt(*rack2, "Trestle/InputPort/Sheen/On", {0, 2, 0, 0}), 1);
    EXPECT_EQ(type(*rack2, 0, 2), "Blue");
    EXPECT_EQ(compensation(*rack2, 0, 2), 1);
    // The console unit links its Sheen but not its gain compensation; the
    // remote unit the other way round.
    EXPECT_EQ(texture(*unit1, 3, 6), 77);
    EXPECT_EQ(type(*unit1, 3, 6), "Blue");
    EXPECT_EQ(compensation(*unit1, 3, 6), 0);
    EXPECT_EQ(remoteCompensation(), 1);
    EXPECT_EQ(getInt(*rack1, "PX/InputPort/Phase", {1, 4, 0}), pxPhase);
    // Phantom power has no link switch: each port keeps its own, on a rack
    // as on a remote unit.
    EXPECT_EQ(getInt(*rack2, "Trestle/InputPort/HeadAmp/48V", {0, 2, 0, 0}), 0);
    EXPECT_EQ(getInt(*unit1, "Trestle/InputPort/HeadAmp/48V", {3, 6, 0, 0}), 0);
    EXPECT_EQ(getInt(*m.mixing, "DanteRemoteControl/IOUnit/InputPort/HeadAmp/48V", {0, 6, 3, 0, 0}), 0);

    // Another member changes: it is the source now.
    put(*unit1, "Trestle/InputPort/Sheen/Texture", {3, 6, 0, 0}, OVariant(uint32_t(12)));
    EXPECT_EQ(manager.linkHeadAmp(0, 5, 3, "ChannelLink/Input/HeadAmp/Sheen", false), 0u);
    EXPECT_EQ(texture(*rack1, 1, 5), 12);
    EXPECT_EQ(texture(*rack2, 0, 2), 12);
}

TEST_F(HeadAmpLink, SwitchesSidesAndGroupsLimitTheLink)
{
    standardGroup();
    linkSwitch("ChannelLink/Input/HeadAmp/Gain", 5);
    start();
    put(*rack1, "Trestle/InputPort/Sheen/Texture", {1, 5, 0, 0}, OVariant(uint32_t(40)));
    put(*rack1, "Trestle/InputPort/HeadAmp/Compensation/On", {1, 5, 0, 0, 0}, OVariant(uint32_t(1)));
    const struct {
        const char* name;
        uint32_t side;
        uint32_t group;
        uint32_t answer;
        int32_t compensation;
    } rows[] = {
        {"output side", 1, 5, 0, 0},
        {"group 0", 0, 0, 0, 0},
        {"group 53", 0, 53, 0, 0},
        {"a group without members", 0, 6, 0, 0},
        {"the group", 0, 5, 0, 1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(manager.linkHeadAmp(row.side, row.group, 1, nullptr, false), row.answer) << row.name;
        EXPECT_EQ(compensation(*rack2, 0, 2), row.compensation) << row.name;
    }
    // The Sheen switch is off: the texture stays each port's own.
    EXPECT_EQ(texture(*rack2, 0, 2), 0);
    // A group whose head amps change before the first read of the patch.
    ChannelLinkManager fresh;
    EXPECT_EQ(fresh.linkHeadAmp(0, 5, 1, nullptr, false), 0x80000004u);
}

TEST_F(HeadAmpLink, ARemoteUnitTakesPartOnlyWhenTheConsoleKnowsIt)
{
    const struct {
        const char* name;
        const char* product;
        uint32_t rack;
        int32_t compensation;
    } rows[] = {
        {"a known unit", "Trn24E3 ", 5, 1},
        {"an unknown product", "XYZ", 5, 0},
        {"unit number 0", "Trn24E3 ", 0, 0},
        {"unit number 25", "Trn24E3 ", 25, 0},
    };
    for (const auto& row : rows) {
        HeadAmpLink* self = this;
        put(*m.mixing, "DanteRemoteControl/IOUnit/InputPort/HeadAmp/CompensationOn", {0, 6, 3, 0, 0},
            OVariant(uint32_t(0)));
        self->standardGroup(row.product);
        self->remote(row.product, row.rack);
        linkSwitch("ChannelLink/Input/HeadAmp/Gain", 5);
        ChannelLinkManager local;
        ASSERT_EQ(local.setup(&m.collection, 0x50006, 0x60006, true, nullptr, 0), 0u);
        put(*rack1, "Trestle/InputPort/HeadAmp/Compensation/On", {1, 5, 0, 0, 0}, OVariant(uint32_t(1)));
        local.linkHeadAmp(0, 5, 1, nullptr, true);
        EXPECT_EQ(remoteCompensation(), row.compensation) << row.name;
    }
}

TEST_F(HeadAmpLink, TheGroupIsRepresentedByAMemberWhoseHeadAmpTheLinkReaches)
{
    standardGroup();
    patch(8, linkRackPort(0, 1, 140));  // beyond the rack's inputs
    patch(9, linkRackPort(0, 1, 32 + 3));
    patch(10, linkIoPort(20, 1, 1, 2));
    start();
    ASSERT_EQ(manager.refreshInputPatch(0), 0u);
    const struct {
        const char* name;
        std::vector<int32_t> members;
        uint32_t start;
        uint32_t position;
    } rows[] = {
        {"a PX input and a rack port past the inputs come first", {7, 8, 9, -1}, 0, 2},
        {"an isolated member is passed over", {7, int32_t(0x80000009u), 3, -1}, 0, 2},
        {"the search starts at the position", {1, 7, 2, -1}, 1, 2},
        {"a console unit's Trestle input", {7, 3, -1}, 0, 1},
        {"a console unit's PX input", {7, 10, -1}, 0, 0},
        {"a remote unit's input", {7, 4, -1}, 0, 1},
        {"none qualifies", {7, 8, -1}, 0, 0},
    };
    for (const auto& row : rows) {
        uint32_t position = row.start;
        EXPECT_EQ(manager.findHeadAmpChannel(&position, 0, row.members.data(),
                                                    uint32_t(row.members.size())),
                  0u);
        EXPECT_EQ(position, row.position) << row.name;
    }
    uint32_t position = 0;
    const int32_t list[] = {7, 9, -1};
    manager.findHeadAmpChannel(&position, 1, list, 3);
    EXPECT_EQ(position, 0u);
}

} // namespace
