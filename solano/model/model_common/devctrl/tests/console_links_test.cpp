// The parameter links of a booted console, reached the way every task
// reaches them: through its facades of the published memories.
#include <gtest/gtest.h>

#include "Broker.h"
#include "ConsoleLinks.h"
#include "DevCtrlAbstractTask.h"
#include "FieldTables.h"
#include "MBDF.h"
#include "MBDFMMSBlocks.h"
#include "MMSStLinkInfo.h"
#include "ProxySceneListForNimbusConsole.h"
#include "SceneListFunc.h"
#include "chlink/ChannelLinkAPI.h"
#include "console_harness.h"
#include "filters/AbstractFilter.h"
#include "krnl.h"
#include "snapshot_api.h"
#include "systemlog.h"

#include <cstring>
#include <thread>
#include <vector>

using namespace devctrl_test;

namespace {
constexpr const char* kMixing = "Engine00/Mixing";
} // namespace

TEST(ConsoleLinks, FacadeWritesGoThroughTheLinksOfTheirUnit)
{
    ConsoleHarness console("links");
    ASSERT_TRUE(console.boot());

    // Two channels that differ in everything, none of it a default.
    ASSERT_EQ(console.write(kMixing, "InputChannel/Fader/Level", {4}, OVariant(-1200)), 0u);
    ASSERT_EQ(console.write(kMixing, "InputChannel/Fader/Level", {5}, OVariant(-300)), 0u);
    ASSERT_EQ(console.write(kMixing, "InputChannel/Input/Gain", {4}, OVariant(600)), 0u);
    ASSERT_EQ(console.write(kMixing, "InputChannel/Input/Gain", {5}, OVariant(-400)), 0u);

    // The memory's link plug-ins: relation 128 on input 4 links 4 and 5.
    ASSERT_EQ(console.write(kMixing, "InputChannel/Signal/Relation", {4}, OVariant(128)), 0u);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Signal/Relation", {5}), 1);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/GainGang", {4}), 1);
    EXPECT_EQ(console.readText(kMixing, "InputChannel/ToStereo/PanType", {5}), "BALANCE");
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Fader/Level", {5}), -1200);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Input/Gain", {5}), -400);

    // The engine's framework: its gain gang moves the pair by the same step.
    ASSERT_EQ(console.write(kMixing, "InputChannel/Input/Gain", {4}, OVariant(900)), 0u);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Input/Gain", {4}), 900);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Input/Gain", {5}), -100);
    // With the gang off each channel keeps its own.
    ASSERT_EQ(console.write(kMixing, "InputChannel/GainGang", {4}, OVariant(0)), 0u);
    ASSERT_EQ(console.write(kMixing, "InputChannel/Input/Gain", {4}, OVariant(0)), 0u);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Input/Gain", {5}), -100);
    EXPECT_TRUE(console.shutdown());
}

namespace {

// The stereo-link state a relation stands for: 1 the first of a pair, 2
// its partner, 0 unlinked.
uint32_t stateOfRelation(int32_t relation)
{
    return relation == 128 ? 1u : relation == 1 ? 2u : 0u;
}

struct ChannelPair {
    const char* path;
    int32_t left, right;
};

} // namespace

// A stereo input pair of another console's show whose two channels hold
// different gains, delays and levels (none a default of either console),
// written into the console the way a conversion does.
TEST(ConsoleLinks, AConversionKeepsEachChannelOfAPairAndTheLinksFollowTheRelationsAfterwards)
{
    ConsoleHarness console("conversion");
    ASSERT_TRUE(console.boot());
    DeviceControl::Broker& broker = DeviceControl::Broker::getInstance();
    void* object = nullptr;
    ASSERT_EQ(broker.acquireObject(&object, DeviceControl::kParameterLinksItem), 0u);
    auto* links = static_cast<ParameterLink::ConsoleLinks*>(object);
    ASSERT_NE(links, nullptr);
    ParameterLink::MMSStLinkInfo* info = links->manager().mainInfo();
    ASSERT_NE(info, nullptr);

    const ChannelPair pair[] = {
        {"InputChannel/Input/Gain", 650, -350},
        {"InputChannel/Delay/Time", 125, 410},
        {"InputChannel/Fader/Level", -1150, -420},
    };
    const struct {
        const char* path;
        uint32_t kind, first;
    } relations[] = {
        {"InputChannel/Signal/Relation", 0, 10},
        {"Mix/Signal/Relation", 1, 2},
        {"Matrix/Signal/Relation", 2, 6},
    };
    {
        ParameterLink::ConversionWrites writes(*links);
        for (const auto& r : relations) {
            ASSERT_EQ(console.write(kMixing, r.path, {r.first}, OVariant(128)), 0u);
            ASSERT_EQ(console.write(kMixing, r.path, {r.first + 1}, OVariant(1)), 0u);
        }
        for (const ChannelPair& v : pair) {
            ASSERT_EQ(console.write(kMixing, v.path, {10}, OVariant(v.left)), 0u);
            ASSERT_EQ(console.write(kMixing, v.path, {11}, OVariant(v.right)), 0u);
        }
        // The show's pair has its gain gang on (the stereo link does not set it meanwhile).
        ASSERT_EQ(console.write(kMixing, "InputChannel/GainGang", {10}, OVariant(1)), 0u);
        EXPECT_EQ(info->getState(0, 10), 0u);  // no link acts meanwhile
    }
    // Read back, each channel holds what was written.
    for (const ChannelPair& v : pair) {
        EXPECT_EQ(console.readInt(kMixing, v.path, {10}), v.left) << v.path;
        EXPECT_EQ(console.readInt(kMixing, v.path, {11}), v.right) << v.path;
    }
    for (const auto& r : relations) {
        EXPECT_EQ(info->getState(r.kind, r.first), 1u) << r.path;
        EXPECT_EQ(info->getState(r.kind, r.first + 1), 2u) << r.path;
    }
    // Afterwards the console links again: the gain gang moves the pair by one step.
    ASSERT_EQ(console.write(kMixing, "InputChannel/Input/Gain", {10}, OVariant(750)), 0u);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Input/Gain", {11}), -250);

    // A show-file load puts relations in without the links; after it the
    // states of every channel, mix and matrix follow what was loaded.
    ASSERT_EQ(console.saveFile(console.showFolder(), "pair.KX40ALL"), 0u);
    for (const auto& r : relations) {
        ASSERT_EQ(console.write(kMixing, r.path, {r.first}, OVariant(0)), 0u);
        ASSERT_EQ(console.write(kMixing, r.path, {r.first + 1}, OVariant(0)), 0u);
    }
    ASSERT_EQ(console.write(kMixing, "InputChannel/Signal/Relation", {40}, OVariant(128)), 0u);
    EXPECT_EQ(info->getState(0, 10), 0u);
    EXPECT_EQ(info->getState(0, 40), 1u);
    ASSERT_EQ(console.loadFile(console.showFolder(), "pair.KX40ALL"), 0u);
    const struct {
        const char* path;
        uint32_t kind, count;
    } tables[] = {{"InputChannel/Signal/Relation", 0, 144}, {"Mix/Signal/Relation", 1, 72},
                  {"Matrix/Signal/Relation", 2, 36}};
    for (const auto& t : tables)
        for (uint32_t ch = 0; ch < t.count; ++ch)
            EXPECT_EQ(info->getState(t.kind, ch), stateOfRelation(console.readInt(kMixing, t.path, {ch})))
                << t.path << " " << ch;
    EXPECT_EQ(info->getState(0, 10), 1u);
    EXPECT_EQ(info->getState(0, 40), 0u);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Input/Gain", {10}), 750);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Input/Gain", {11}), -250);
    EXPECT_EQ(console.readInt(kMixing, "InputChannel/Delay/Time", {11}), 410);

    ASSERT_EQ(broker.releaseObject(&object, DeviceControl::kParameterLinksItem), 0u);
    EXPECT_TRUE(console.shutdown());
}

// Tasks write the console at the same time: each request through a unit's
// links completes whole, so every pair moves by exactly its own steps.
TEST(ConsoleLinks, WritesFromSeveralTasksAtOnceEachMoveTheirOwnPair)
{
    ConsoleHarness console("concurrent");
    ASSERT_TRUE(console.boot());
    constexpr uint32_t kTasks = 4, kSteps = 20;
    for (uint32_t t = 0; t < kTasks; ++t) {
        const uint32_t ch = 20 + 2 * t;
        ASSERT_EQ(console.write(kMixing, "InputChannel/Signal/Relation", {ch}, OVariant(128)), 0u);
        ASSERT_EQ(console.readInt(kMixing, "InputChannel/GainGang", {ch}), 1);
        ASSERT_EQ(console.write(kMixing, "InputChannel/GainGang", {ch}, OVariant(0)), 0u);
        ASSERT_EQ(console.write(kMixing, "InputChannel/Input/Gain", {ch}, OVariant(0)), 0u);
        ASSERT_EQ(console.write(kMixing, "InputChannel/Input/Gain", {ch + 1}, OVariant(-1000)), 0u);
        ASSERT_EQ(console.write(kMixing, "InputChannel/GainGang", {ch}, OVariant(1)), 0u);
    }
    std::vector<std::thread> tasks;
    for (uint32_t t = 0; t < kTasks; ++t)
        tasks.emplace_back([&console, t] {
            const uint32_t ch = 20 + 2 * t;
            for (uint32_t i = 1; i <= kSteps; ++i)
                console.write(kMixing, "InputChannel/Input/Gain", {ch}, OVariant(int(10 * i)));
        });
    for (std::thread& t : tasks)
        t.join();
    for (uint32_t t = 0; t < kTasks; ++t) {
        const uint32_t ch = 20 + 2 * t;
        EXPECT_EQ(console.readInt(kMixing, "InputChannel/Input/Gain", {ch}), int(10 * kSteps)) << ch;
        EXPECT_EQ(console.readInt(kMixing, "InputChannel/Input/Gain", {ch + 1}), int(10 * kSteps) - 1000) << ch;
    }
    EXPECT_TRUE(console.shutdown());
}

// A fresh console holds, element by element, the default a facade's default
// read answers: the default nodes give each element its own (a name that
// counts up, a port's polarity), not the descriptor's one value for all.
TEST(ConsoleLinks, AFreshConsoleHoldsThePerElementDefaultsItsFacadesAnswer)
{
    ConsoleHarness console("defaults");
    ASSERT_TRUE(console.boot());
    struct Case {
        const char* memory;
        const char* path;
        std::vector<uint32_t> indices;
        const char* text;  // or an integer
        int32_t value;
    };
    const Case cases[] = {
        {kMixing, "DCA/Label/Name", {0, 0, 0}, "DCA 1", 0},
        {kMixing, "DCA/Label/Name", {15, 0, 0}, "DCA16", 0},
        {kMixing, "InputChannel/Label/Name", {3, 0, 0}, "ch 4", 0},
        {"ConsoleSetup", "Gpi/OutputPort/Polarity", {0, 3, 0}, nullptr, 0},
        {"ConsoleSetup", "Gpi/OutputPort/Polarity", {0, 7, 0}, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.memory) + " " + c.path + " " + std::to_string(c.indices[0]) + "/" +
                     std::to_string(c.indices[1]));
        DeviceControl::IFacade* facade = console.facade(c.memory);
        ASSERT_NE(facade, nullptr);
        std::vector<uint32_t> at = c.indices;
        at.resize(8, 0);
        OVariant def;
        ASSERT_EQ(facade->getPrmDefault(&def, nullptr, c.path, uint32_t(std::strlen(c.path)), at.data(), 8), 0u);
        if (c.text) {
            EXPECT_STREQ(def.getString(), c.text);
            EXPECT_EQ(console.readText(c.memory, c.path, c.indices), c.text);
        } else {
            EXPECT_EQ(int32_t(def.getInteger()), c.value);
            EXPECT_EQ(console.readInt(c.memory, c.path, c.indices), c.value);
        }
    }
    EXPECT_TRUE(console.shutdown());
}

// Device control keeps the console's channel link: the link groups written
// into the memories reach its managers, a linked setting written on one
// member is written on the others, and a scene recall, which device control
// writes itself, is followed by the managers reading the groups again.
TEST(ConsoleLinks, LinkGroupsFollowWritesAndSceneRecalls)
{
    ConsoleHarness console("channel-link");
    ASSERT_TRUE(console.boot());
    MMSFUNC::ChannelLinkAPI& api = MMSFUNC::ChannelLinkAPI::getInstance();
    auto groupOf = [&](uint32_t channel) { return api.getChannelGroup(nullptr, 0, channel); };
    auto setGroup = [&](uint32_t channel, uint32_t group) {
        return console.write("Engine00/Mixing", "InputChannel/ChannelLink/GroupId", {channel, 0, 0},
                             OVariant(group));
    };
    ASSERT_EQ(console.write("Engine00/Mixing", "ChannelLink/Input/DCAAssignment", {0, 4, 0, 0}, OVariant(1u)), 0u);
    ASSERT_EQ(setGroup(40, 4), 0u);
    ASSERT_EQ(setGroup(41, 4), 0u);
    ASSERT_TRUE(ConsoleHarness::eventually([&] { return groupOf(40) == 4 && groupOf(41) == 4; }));
    EXPECT_EQ(groupOf(42), 0u);

    ASSERT_EQ(console.write("Engine00/Mixing", "InputChannel/DCA/Assign", {40, 0, 6}, OVariant(1u)), 0u);
    EXPECT_EQ(console.readInt("Engine00/Mixing", "InputChannel/DCA/Assign", {41, 0, 6}), 1) << "not linked";
    EXPECT_EQ(console.readInt("Engine00/Mixing", "InputChannel/DCA/Assign", {42, 0, 6}), 0);

    // The scene holds the group; the console leaves it, the recall brings it back.
    ASSERT_EQ(UISnapshotAccessFunc::store(100, "", "", 0, false, false), 0u);
    ASSERT_EQ(setGroup(40, 0), 0u);
    ASSERT_EQ(setGroup(41, 0), 0u);
    ASSERT_TRUE(ConsoleHarness::eventually([&] { return groupOf(40) == 0 && groupOf(41) == 0; }));
    ASSERT_EQ(UISnapshotAccessFunc::recall("1.00", nullptr, nullptr, false, 0, 0, KRNL_MBX_KERNEL_REPLY, 0), 0u);
    ASSERT_TRUE(ConsoleHarness::eventually(
        [&] { return console.readInt("Engine00/Mixing", "InputChannel/ChannelLink/GroupId", {41, 0, 0}) == 4; }));
    EXPECT_TRUE(ConsoleHarness::eventually([&] { return groupOf(40) == 4 && groupOf(41) == 4; }))
        << "the managers did not hear of the recall";
}

namespace {

// Spoils the data of one memory of a stored scene other than the mixing:
// the file still loads, and its recall writes the mixing and is then
// refused.
bool spoilOneMemoryOf(const char* number)
{
    MMSFUNC::ListItemHandle item;
    auto* list = dynamic_cast<DeviceControl::ProxySceneListForNimbusConsole*>(snapshot_getSceneList());
    if (list == nullptr || list->findItem(&item, number) != 0 || !item.isValid())
        return false;
    const std::string file = std::string(list->folder()) + "/" + item.fileName;
    MMSFUNC::MBDFMMSFieldBlock::registerFactory();
    MMSFUNC::MBDFMMSFilterBlock::registerFactory();
    FILECACHE::MBDF container;
    if (container.readFile(file.c_str(), true, nullptr, nullptr, 0) != 0)
        return false;
    const char* tag = MMSFUNC::fieldInfoOf(MMSFUNC::SceneFieldFilterSet::fieldIndexAt(1)).tag;
    const auto it = MMSFUNC::findMMSFieldBlock(container, container.begin(), tag);
    if (it == container.end())
        return false;
    const std::vector<uint8_t> junk(96, 0xEE);
    MMSFUNC::FieldData data;
    return data.setData(MMSFUNC::fieldInfoOf(MMSFUNC::SceneFieldFilterSet::fieldIndexAt(1)).name, junk.data(),
                        uint32_t(junk.size())) == 0 &&
           static_cast<MMSFUNC::MBDFMMSFieldBlock*>(it->get())->setFieldData(tag, data, 6) == 0 &&
           container.writeFile(file.c_str(), nullptr, nullptr) == 0;
}

} // namespace

// A recall writes the memories past the links, so once it is done the
// managers take the offsets between linked faders afresh from what it
// wrote, also when the recall was refused after writing the mixing.
TEST(ConsoleLinks, LinkedFadersKeepTheOffsetsARecallBrings)
{
    ConsoleHarness console("link-offsets");
    ASSERT_TRUE(console.boot());
    MMSFUNC::ChannelLinkAPI& api = MMSFUNC::ChannelLinkAPI::getInstance();
    auto groupOf = [&](uint32_t channel) { return api.getChannelGroup(nullptr, 0, channel); };
    auto setGroup = [&](uint32_t channel, uint32_t group) {
        return console.write(kMixing, "InputChannel/ChannelLink/GroupId", {channel, 0, 0}, OVariant(group)) == 0 &&
               ConsoleHarness::eventually([&] { return groupOf(channel) == group; });
    };
    auto level = [&](uint32_t channel) { return console.readInt(kMixing, "InputChannel/Fader/Level", {channel, 0, 0}); };
    auto setLevel = [&](uint32_t channel, int32_t value) {
        return console.write(kMixing, "InputChannel/Fader/Level", {channel, 0, 0}, OVariant(value));
    };
    // A member's group shows before the manager took its relative value
    // (its level when it joined): writes wait for that.
    auto joined = [&](uint32_t channel, int32_t relative) {
        return ConsoleHarness::eventually([&] {
            return console.readInt("Engine00/Volatile", "ChannelLink/RelativeValue/InputChannel/Fader/Level",
                                   {0, 0, channel, 0, 0}) == relative;
        });
    };
    // Channel 51 apart from 50: its offset changes, then it joins again.
    auto moveApart = [&](int32_t own) {
        return setGroup(51, 0) && setLevel(51, own) == 0 && setGroup(51, 5) && joined(51, own);
    };
    ASSERT_EQ(console.write(kMixing, "ChannelLink/Input/Fader", {0, 5, 0, 0}, OVariant(1u)), 0u);
    ASSERT_EQ(setLevel(50, -100), 0u);
    ASSERT_EQ(setLevel(51, 500), 0u);
    ASSERT_TRUE(setGroup(50, 5));
    ASSERT_TRUE(setGroup(51, 5));
    ASSERT_TRUE(joined(50, -100) && joined(51, 500));
    ASSERT_EQ(setLevel(50, -200), 0u);
    ASSERT_EQ(level(51), 400) << "the offset of 600 is kept";
    ASSERT_EQ(setLevel(50, -100), 0u);
    ASSERT_EQ(UISnapshotAccessFunc::store(200, "", "", 0, false, false), 0u);
    ASSERT_EQ(UISnapshotAccessFunc::store(300, "", "", 0, false, false), 0u);
    ASSERT_TRUE(spoilOneMemoryOf("3.00"));

    const struct {
        const char* scene;
        const char* what;
    } recalls[] = {{"2.00", "a recall"}, {"3.00", "a refused recall"}};
    for (const auto& r : recalls) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(setLevel(50, -100), 0u);
        ASSERT_TRUE(moveApart(-1000));
        ASSERT_EQ(setLevel(50, -200), 0u);
        ASSERT_EQ(level(51), -1100) << "the offset of -900 is kept";
        const std::string logged = std::string("Scene ") + r.scene + " recalled";
        eventBuf_reset();
        ASSERT_EQ(UISnapshotAccessFunc::recall(r.scene, nullptr, nullptr, false, 0, 0, KRNL_MBX_KERNEL_REPLY, 0), 0u);
        ASSERT_TRUE(ConsoleHarness::eventually([&] { return ConsoleHarness::log().find(logged) != std::string::npos; }))
            << ConsoleHarness::log();
        char current[8] = {};
        UISnapshotAccessFunc::getCurrentSceneNumber(current, sizeof current);
        EXPECT_STREQ(current, "2.00") << "scene 3.00 was not refused";
        ASSERT_EQ(level(50), -100);
        ASSERT_EQ(level(51), 500);
        ASSERT_EQ(setLevel(50, 0), 0u);
        EXPECT_EQ(level(51), 600) << "the linked fader kept the offset it had before the recall";
    }
    EXPECT_TRUE(console.shutdown());
}
