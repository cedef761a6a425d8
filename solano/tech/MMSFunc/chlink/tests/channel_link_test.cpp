// The channel link over the KX40 trees: groups, relative and absolute
// links, excluded parameters, isolated members, temporary off, the mix and
// matrix pairing, and the entry point other tasks read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chlink/ChannelLinkAPI.h"
#include "chlink/ChannelLinkManager.h"
#include "contents/Results.h"
#include "../../contents/tests/support.h"

using contents_test::getInt;
using contents_test::kFailed;
using contents_test::put;
using namespace MMSFUNC;

namespace {

constexpr uint32_t kClientA = 0x50006;
constexpr uint32_t kClientB = 0x60006;

struct Linked : ::testing::Test {
    contents_test::Kx40Memories m;
    ChannelLinkManager manager;
    MMS::IField& mixing = *m.mixing;

    void group(const char* kind, std::initializer_list<uint32_t> channels, uint32_t group)
    {
        const std::string path = std::string(kind) + "/ChannelLink/GroupId";
        for (uint32_t ch : channels)
            put(mixing, path.c_str(), {ch, 0, 0}, OVariant(uint32_t(group)));
    }
    void flag(const char* path, uint32_t group, uint32_t sub = 0)
    {
        put(mixing, path, {0, group, sub, 0}, OVariant(uint32_t(1)));
    }
    // A write as a console task makes it: through the field, linked.
    void write(const char* path, std::initializer_list<uint32_t> indices, const OVariant& value)
    {
        put(mixing, path, indices, value);
    }
    void start() { ASSERT_EQ(manager.setup(&m.collection, kClientA, kClientB, true, nullptr, 0), 0u); }
};

TEST_F(Linked, FaderLevelsKeepTheirOffsetsAndOffStaysOff)
{
    group("InputChannel", {1, 2, 3}, 5);
    flag("ChannelLink/Input/Fader", 5);
    write("InputChannel/Fader/Level", {1, 0, 0}, OVariant(int32_t(0)));
    write("InputChannel/Fader/Level", {2, 0, 0}, OVariant(int32_t(600)));
    write("InputChannel/Fader/Level", {3, 0, 0}, OVariant(int32_t(-300)));
    start();
    uint8_t off = 1;
    EXPECT_EQ(manager.getChannelGroup(&off, 0, 2), 5u);
    EXPECT_EQ(off, 0);

    write("InputChannel/Fader/Level", {1, 0, 0}, OVariant(int32_t(-14500)));
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {2, 0, 0}), -13800);
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {3, 0, 0}), -32768);
    write("InputChannel/Fader/Level", {2, 0, 0}, OVariant(int32_t(200)));
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {1, 0, 0}), -400);
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {3, 0, 0}), -700);
    // A channel outside the group is left alone.
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {4, 0, 0}), -32768);
    // The relative values went to the store.
    EXPECT_EQ(getInt(*m.volatileMemory, "ChannelLink/RelativeValue/InputChannel/Fader/Level", {0, 0, 2, 0, 0}), 600);
}

// A relative fader follows with its offset, and a level that lands at or
// below -144 dB is off: the threshold itself included, one step above not.
// The leader's own level counts from -144 dB when it is lower.
TEST(LinkedFaders, TheOffThresholdIsOff)
{
    const struct {
        int32_t leader, plusSix, minusThree;
    } cases[] = {
        {-14100, -13500, -32768}, {-14099, -13499, -14399}, {-14400, -13800, -32768},
        {-14401, -13800, -32768}, {-13800, -13200, -14100},
    };
    for (const auto& c : cases) {
        contents_test::Kx40Memories m;
        MMS::IField& mixing = *m.mixing;
        for (uint32_t ch : {1u, 2u, 3u})
            put(mixing, "InputChannel/ChannelLink/GroupId", {ch, 0, 0}, OVariant(uint32_t(5)));
        put(mixing, "ChannelLink/Input/Fader", {0, 5, 0, 0}, OVariant(uint32_t(1)));
        put(mixing, "InputChannel/Fader/Level", {1, 0, 0}, OVariant(int32_t(0)));
        put(mixing, "InputChannel/Fader/Level", {2, 0, 0}, OVariant(int32_t(600)));
        put(mixing, "InputChannel/Fader/Level", {3, 0, 0}, OVariant(int32_t(-300)));
        ChannelLinkManager manager;
        ASSERT_EQ(manager.setup(&m.collection, kClientA, kClientB, true, nullptr, 0), 0u);
        put(mixing, "InputChannel/Fader/Level", {1, 0, 0}, OVariant(c.leader));
        EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {2, 0, 0}), c.plusSix) << c.leader;
        EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {3, 0, 0}), c.minusThree) << c.leader;
    }
}

TEST_F(Linked, SendsAreLinkedPerBusAndExcludedParametersStayOwn)
{
    group("InputChannel", {10, 11}, 2);
    flag("ChannelLink/Input/MixSend", 2);
    flag("ChannelLink/Input/ToMix/On", 2, 4);
    flag("ChannelLink/Input/PanRouting", 2);
    flag("ChannelLink/Input/Dynamics", 2);
    start();
    write("InputChannel/ToMix/Level", {10, 4, 0}, OVariant(int32_t(-500)));
    write("InputChannel/ToMix/Level", {10, 5, 0}, OVariant(int32_t(-500)));
    EXPECT_EQ(getInt(mixing, "InputChannel/ToMix/Level", {11, 4, 0}), -500);
    EXPECT_EQ(getInt(mixing, "InputChannel/ToMix/Level", {11, 5, 0}), -32768);  // bus 5's flag is off

    write("InputChannel/ToStereo/Pan", {10, 0, 0}, OVariant(int32_t(30)));
    EXPECT_EQ(getInt(mixing, "InputChannel/ToStereo/Pan", {11, 0, 0}), 0);
    write("InputChannel/ToStereo/PanMode", {10, 0, 0}, OVariant("LCR", 16));
    EXPECT_STREQ(contents_test::get(mixing, "InputChannel/ToStereo/PanMode", {11, 0, 0}).getString(), "LCR");

    // The dynamics flag was set for the first dynamics only (sub-index 0).
    write("InputChannel/Dynamics/KeyIn/FilterQ", {10, 0, 0, 0}, OVariant(uint32_t(2000)));
    EXPECT_NE(getInt(mixing, "InputChannel/Dynamics/KeyIn/FilterQ", {11, 0, 0, 0}), 2000);
    write("InputChannel/Dynamics/Select", {10, 0, 0}, OVariant(uint32_t(1)));
    EXPECT_EQ(getInt(mixing, "InputChannel/Dynamics/Select", {11, 0, 0}), 1);
    write("InputChannel/Dynamics/Select", {10, 1, 0}, OVariant(uint32_t(1)));
    EXPECT_EQ(getInt(mixing, "InputChannel/Dynamics/Select", {11, 1, 0}), 0);
}

TEST_F(Linked, RelativeLimitsAndUnsignedOffsets)
{
    group("InputChannel", {20, 21}, 9);
    group("InputChannel", {22, 23}, 10);
    flag("ChannelLink/Input/ChannelGain", 9);
    flag("ChannelLink/Input/ChannelGain", 10);
    flag("ChannelLink/Input/Delay", 9);
    write("InputChannel/Input/Gain", {22, 0, 0}, OVariant(int32_t(-32000)));
    write("InputChannel/Input/Gain", {23, 0, 0}, OVariant(int32_t(-32500)));
    write("InputChannel/Input/Gain", {20, 0, 0}, OVariant(int32_t(32000)));
    write("InputChannel/Input/Gain", {21, 0, 0}, OVariant(int32_t(32500)));
    write("InputChannel/Delay/Time", {20, 0, 0}, OVariant(uint32_t(15)));
    write("InputChannel/Delay/Time", {21, 0, 0}, OVariant(uint32_t(5)));
    start();
    // The member with the least room sets the limit; both keep their offset.
    write("InputChannel/Input/Gain", {20, 0, 0}, OVariant(int32_t(32700)));
    EXPECT_EQ(getInt(mixing, "InputChannel/Input/Gain", {20, 0, 0}), 32267);
    EXPECT_EQ(getInt(mixing, "InputChannel/Input/Gain", {21, 0, 0}), 32767);
    write("InputChannel/Input/Gain", {22, 0, 0}, OVariant(int32_t(-32700)));
    EXPECT_EQ(getInt(mixing, "InputChannel/Input/Gain", {22, 0, 0}), -32268);
    EXPECT_EQ(getInt(mixing, "InputChannel/Input/Gain", {23, 0, 0}), -32768);
    write("InputChannel/Delay/Time", {20, 0, 0}, OVariant(uint32_t(5)));
    EXPECT_EQ(getInt(mixing, "InputChannel/Delay/Time", {21, 0, 0}), 0);
}

TEST_F(Linked, IsolatedMembersAndTemporarilyOffGroups)
{
    group("InputChannel", {30, 31, 32}, 3);
    flag("ChannelLink/Input/Fader", 3);
    flag("ChannelLink/Input/ChannelOn", 3);
    start();
    put(*m.setup, "Isolate/InputChannel", {0, 32}, OVariant(uint32_t(1)));
    EXPECT_EQ(manager.notify(NOTIFY_CHANGES), 0u);
    write("InputChannel/Fader/Level", {30, 0, 0}, OVariant(int32_t(100)));
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {31, 0, 0}), 100);
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {32, 0, 0}), -32768);
    write("InputChannel/Fader/Level", {32, 0, 0}, OVariant(int32_t(500)));
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {30, 0, 0}), 100);

    put(*m.volatileMemory, "ChannelLink/Input/TemporaryOff", {0, 3, 0}, OVariant(uint32_t(1)));
    manager.notify(NOTIFY_CHANGES);
    EXPECT_EQ(manager.temporaryOffCount(), 1u);
    uint8_t off = 0;
    manager.getChannelGroup(&off, 0, 30);
    EXPECT_EQ(off, 1);
    write("InputChannel/Fader/Level", {30, 0, 0}, OVariant(int32_t(-600)));
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/Level", {31, 0, 0}), 100);
    write("InputChannel/Fader/On", {30, 0, 0}, OVariant(uint32_t(0)));
    EXPECT_EQ(getInt(mixing, "InputChannel/Fader/On", {31, 0, 0}), 0);
}

TEST_F(Linked, MixAndMatrixOfOneGroupFollowEachOther)
{
    group("Mix", {1}, 7);
    group("Matrix", {2}, 7);
    put(mixing, "ChannelLink/Output/Fader", {0, 7, 0, 0}, OVariant(uint32_t(1)));
    write("Mix/Fader/Level", {1, 0, 0}, OVariant(int32_t(0)));
    write("Matrix/Fader/Level", {2, 0, 0}, OVariant(int32_t(-1000)));
    start();
    write("Mix/Fader/Level", {1, 0, 0}, OVariant(int32_t(-200)));
    EXPECT_EQ(getInt(mixing, "Matrix/Fader/Level", {2, 0, 0}), -1200);
    write("Matrix/Fader/Level", {2, 0, 0}, OVariant(int32_t(-2000)));
    EXPECT_EQ(getInt(mixing, "Mix/Fader/Level", {1, 0, 0}), -1000);
}

TEST_F(Linked, AChannelJoiningAGroupAdoptsItsLinkedSettings)
{
    group("InputChannel", {40, 41}, 4);
    flag("ChannelLink/Input/DCAAssignment", 4);
    write("InputChannel/DCA/Assign", {40, 0, 6}, OVariant(uint32_t(1)));
    start();
    EXPECT_EQ(getInt(mixing, "InputChannel/DCA/Assign", {41, 0, 6}), 0);  // a rebuild copies nothing
    group("InputChannel", {42}, 4);
    manager.notify(NOTIFY_CHANGES);
    EXPECT_EQ(getInt(mixing, "InputChannel/DCA/Assign", {42, 0, 6}), 1);
    const int32_t* members = manager.getGroupMembers(0, 4);
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members[0], ChannelLink::memberEntry(0, 40, false));
    EXPECT_EQ(members[2], ChannelLink::memberEntry(0, 42, false));
    EXPECT_EQ(members[3], -1);
    // A group number past the table is refused; nothing changes.
    group("InputChannel", {43}, 53);
    manager.notify(NOTIFY_CHANGES);
    EXPECT_EQ(manager.getChannelGroup(nullptr, 0, 43), 0u);
}

TEST_F(Linked, FlagQueriesAndTheStoreFollowTheBinding)
{
    group("InputChannel", {1, 2}, 5);
    flag("ChannelLink/Input/ToMix/On", 5, 3);
    start();
    EXPECT_TRUE(manager.isParameterFlagOn(0, 5, "ChannelLink/Input/ToMix/On", 3));
    EXPECT_FALSE(manager.isParameterFlagOn(0, 5, "ChannelLink/Input/ToMix/On", 4));
    EXPECT_FALSE(manager.isParameterFlagOn(0, 53, "ChannelLink/Input/ToMix/On", 3));
    EXPECT_FALSE(manager.isParameterFlagOn(2, 5, "ChannelLink/Input/ToMix/On", 3));
    EXPECT_TRUE(manager.isParameterFlagOn(0, 5, nullptr, 0));
    // A flag switched on later reaches the snapshot through notify.
    flag("ChannelLink/Input/ToMix/On", 5, 4);
    manager.notify(NOTIFY_CHANGES);
    EXPECT_TRUE(manager.isParameterFlagOn(0, 5, "ChannelLink/Input/ToMix/On", 4));

    ChannelLinkManager preview;
    ASSERT_EQ(preview.setup(&m.collection, 0x30006, 0x40006, false, nullptr, 0), 0u);
    OVariantArray values(OVariant::TYPE_INT, 2, 1);
    const uint32_t from[3] = {}, to[3] = {};
    EXPECT_EQ(preview.emitRelativeValues(values, nullptr, "InputChannel/Fader/Level", from, to, 3, 128), 4u);
    // The preview manager took the roots; rebind gives them back.
    ASSERT_EQ(manager.rebind(nullptr, 0), 0u);
    write("InputChannel/Fader/Level", {1, 0, 0}, OVariant(int32_t(0)));
    preview.clear();
}

// The relative-value store's refusal is the answer of an emit or absorb,
// and every way of processing the relative values passes it on: offsets
// that never reached the store must not read as kept.
TEST_F(Linked, TheRelativeValueStoresRefusalIsReported)
{
    group("InputChannel", {1, 2}, 5);
    flag("ChannelLink/Input/Fader", 5);
    start();
    int16_t level = -700;
    OVariantArray values(&level, OVariant::TYPE_INT, 2, 1);
    const uint32_t one[3] = {1, 0, 0};
    EXPECT_EQ(manager.emitRelativeValues(values, nullptr, "InputChannel/Fader/Level", one, one, 3, 128), 0u);
    EXPECT_EQ(getInt(*m.volatileMemory, "ChannelLink/RelativeValue/InputChannel/Fader/Level", {0, 0, 1, 0, 0}), -700);
    EXPECT_TRUE(isFailed(manager.emitRelativeValues(values, nullptr, "InputChannel/Fader/Loudness", one, one, 3, 128)));
    EXPECT_TRUE(isFailed(manager.absorbRelativeValues(&values, nullptr, "InputChannel/Fader/Loudness", one, one, 3)));
    const uint32_t past[3] = {144, 0, 0};
    EXPECT_TRUE(isFailed(manager.emitRelativeValues(values, nullptr, "InputChannel/Fader/Level", past, past, 3, 128)));

    // A store that has no place for the linked parameters refuses them all.
    MmsRootChannelLinker* linker = manager.linkers().at("Mixing").get();
    m.collection.fields[6] = m.overlay.get();
    write("InputChannel/Fader/Level", {1, 0, 0}, OVariant(int32_t(-500)));
    for (uint32_t mode : {0u, 1u, 2u})
        EXPECT_TRUE(isFailed(linker->processRelativeValues(mode, nullptr, kClientB, nullptr))) << mode;
    m.collection.fields[6] = m.volatileMemory.get();
    EXPECT_EQ(linker->processRelativeValues(2, nullptr, kClientB, nullptr), 0u);
}

TEST_F(Linked, TheEntryPointListsGroupChannels)
{
    group("InputChannel", {5, 6, 7}, 11);
    start();
    put(*m.setup, "Isolate/InputChannel", {0, 6}, OVariant(uint32_t(1)));
    manager.notify(NOTIFY_CHANGES);
    ChannelLinkAPI& api = ChannelLinkAPI::getInstance();
    api.reset();
    uint32_t count = 9;
    EXPECT_EQ(api.getGroupChannels(nullptr, nullptr, &count, 0, 0, 11, false), 0x80000003u);
    EXPECT_EQ(api.initialize(nullptr, &manager, nullptr, nullptr), 0x80000001u);
    ASSERT_EQ(api.initialize(&m.collection, &manager, nullptr, nullptr), 0u);
    EXPECT_EQ(api.initialize(&m.collection, &manager, nullptr, nullptr), 0x80000003u);
    EXPECT_EQ(api.getGroupChannels(nullptr, nullptr, &count, 0, 0, 11, false), 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(api.getGroupChannels(nullptr, nullptr, &count, 0, 0, 11, true), 0u);
    EXPECT_EQ(count, 3u);
    uint32_t channels[2] = {}, kinds[2] = {};
    EXPECT_EQ(api.getGroupChannels(channels, kinds, &count, 2, 0, 11, true), 0x80000002u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(channels[1], 6u);
    EXPECT_EQ(api.getGroupChannels(channels, kinds, &count, 0, 0, 11, true), 0x80000001u);
    EXPECT_EQ(api.getChannelGroup(nullptr, 0, 7), 11u);
    // No secondary collection: the preview switch keeps the primary pair.
    EXPECT_EQ(api.selectPreview(1), 0u);
    EXPECT_EQ(api.getChannelGroup(nullptr, 0, 7), 11u);
    api.releaseLock();
    api.reset();
}

} // namespace

namespace {

// The member list of a group as the memory says it should be: every channel
// of the side whose group id is the group, in kind and channel order, with
// its isolate flag.
std::vector<int32_t> membersFromMemory(contents_test::Kx40Memories& m, uint32_t side, uint32_t group)
{
    static const char* const kKinds[] = {"InputChannel", "Mix", "Matrix"};
    std::vector<int32_t> expected;
    for (uint32_t kind = 0; kind < 3; ++kind) {
        if (ChannelLink::sideOfKind(kind) != side)
            continue;
        uint32_t count = 0;
        EXPECT_FALSE(MMS::isFailure(m.mixing->getArraySize(&count, nullptr, kKinds[kind],
                                                           uint32_t(std::strlen(kKinds[kind]) + 1))));
        const std::string groupPath = std::string(kKinds[kind]) + "/ChannelLink/GroupId";
        const std::string isolatePath = std::string("Isolate/") + kKinds[kind];
        for (uint32_t ch = 0; ch < count && ch < ChannelLink::kChannels; ++ch)
            if (uint32_t(getInt(*m.mixing, groupPath.c_str(), {ch, 0, 0})) == group)
                expected.push_back(
                    ChannelLink::memberEntry(kind, ch, getInt(*m.setup, isolatePath.c_str(), {0, ch}) != 0));
    }
    return expected;
}

std::vector<int32_t> membersOf(const ChannelLinkManager& manager, uint32_t side, uint32_t group)
{
    std::vector<int32_t> got;
    const int32_t* members = manager.getGroupMembers(side, group);
    for (uint32_t i = 0; members && i < ChannelLink::kChannels && members[i] != ChannelLink::kEndOfList; ++i)
        got.push_back(members[i]);
    return got;
}

} // namespace

// The member lists a rebuild makes (channels inserted in ascending order)
// and those changes make (channels joining in the middle, at the front and
// past the end, isolated or not) are the memory's groups, sorted, each
// channel once.
TEST_F(Linked, MemberListsFollowTheGroupsInTheMemory)
{
    group("InputChannel", {143, 0, 70, 71, 72, 5}, 9);
    group("InputChannel", {1, 2, 3}, 52);
    group("Mix", {11, 3}, 9);
    group("Matrix", {0, 7}, 9);
    group("Mix", {4, 5, 6}, 1);
    put(*m.setup, "Isolate/InputChannel", {0, 71}, OVariant(uint32_t(1)));
    put(*m.setup, "Isolate/Matrix", {0, 7}, OVariant(uint32_t(1)));
    start();
    const uint32_t groups[] = {1, 9, 52};
    auto expectAsMemory = [&](const char* when) {
        SCOPED_TRACE(when);
        for (uint32_t side = 0; side < 2; ++side)
            for (uint32_t g : groups)
                EXPECT_EQ(membersOf(manager, side, g), membersFromMemory(m, side, g)) << side << "/" << g;
    };
    expectAsMemory("setup");
    ASSERT_EQ(membersOf(manager, 0, 9).size(), 6u);
    ASSERT_EQ(membersOf(manager, 1, 9).size(), 4u);

    group("InputChannel", {100, 4, 142}, 9);  // middle, front side, before the last
    group("InputChannel", {2}, 0);
    group("Mix", {0}, 9);
    group("Matrix", {8}, 9);
    put(*m.setup, "Isolate/InputChannel", {0, 100}, OVariant(uint32_t(1)));
    put(*m.setup, "Isolate/InputChannel", {0, 71}, OVariant(uint32_t(0)));
    manager.notify(NOTIFY_CHANGES);
    expectAsMemory("changes");

    group("InputChannel", {5, 143}, 52);
    for (E_NOTIFY_MODE mode : {NOTIFY_REBUILD, NOTIFY_REBUILD_RESTORE, NOTIFY_REBUILD_REFRESH}) {
        manager.notify(mode);
        expectAsMemory("rebuild");
    }
}

// Every rebuild takes the link flags afresh, also into the snapshot an
// earlier rebuild gave up: the flag answers follow the memory rebuild after
// rebuild, switched on and off again.
TEST_F(Linked, EachRebuildTakesTheLinkFlagsAfresh)
{
    group("InputChannel", {1, 2}, 5);
    start();
    const uint32_t subs[] = {3, 4, 7};
    for (uint32_t round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        for (uint32_t k = 0; k < std::size(subs); ++k)
            put(mixing, "ChannelLink/Input/ToMix/On", {0, 5, subs[k], 0}, OVariant(uint32_t((round + k) % 2)));
        manager.notify(round % 2 ? NOTIFY_REBUILD_REFRESH : NOTIFY_REBUILD);
        for (uint32_t k = 0; k < std::size(subs); ++k)
            EXPECT_EQ(manager.isParameterFlagOn(0, 5, "ChannelLink/Input/ToMix/On", subs[k]), (round + k) % 2 == 1)
                << subs[k];
    }
}
