// The system bridge and its rack slot table: entries by (rack key, slot)
// and by instance, the mirror of an instance's values and side values, and
// the callback told of each change before the table takes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixture.h"
#include "rack/SystemBridge.h"

using Kestrel::compose;
using Kestrel::NullSystemBridge;
using plugintest::c;

namespace {

// Tells what it was told, and refuses when asked to.
struct RecordingCallback : Kestrel::ISystemBridgeCallback_217 {
    std::vector<std::string> told;
    int32_t answer = 0;
    int32_t valueChanged(uint32_t, int32_t key, int32_t slot, uint32_t index, const uint32_t* v) override
    {
        told.push_back("value " + std::to_string(key) + "/" + std::to_string(slot) + "/" + std::to_string(index) + "=" +
                       std::to_string(*v));
        return answer;
    }
    int32_t valuesChanged(uint32_t, int32_t key, int32_t slot, uint32_t index, const uint32_t*, uint32_t bytes,
                          uint32_t) override
    {
        told.push_back("values " + std::to_string(key) + "/" + std::to_string(slot) + "/" + std::to_string(index) +
                       " " + std::to_string(bytes));
        return answer;
    }
    int32_t sideValueChanged(uint32_t, int32_t key, int32_t slot, int32_t side, int32_t value) override
    {
        told.push_back("side " + std::to_string(key) + "/" + std::to_string(slot) + "/" + std::to_string(side) + "=" +
                       std::to_string(value));
        return answer;
    }
    int32_t name(uint32_t, uint32_t, const char* text, uint32_t length) override
    {
        told.push_back("name " + std::string(text, length));
        return answer;
    }
};

KestrelHost::UnitState mirrorOf(uint32_t count, int32_t bypassL = 0, int32_t bypassR = 0)
{
    KestrelHost::UnitState s;
    for (uint32_t i = 0; i < count; ++i)
        s.values.push_back(100 + i);
    s.bypass[0] = bypassL;
    s.bypass[1] = bypassR;
    return s;
}

} // namespace

TEST(SystemBridge, EntriesByRackKeyAndSlot)
{
    NullSystemBridge bridge;
    int32_t id = 0, key = 0, slot = 0;
    EXPECT_EQ(bridge.findInstanceOfSlot(2, 5, &id), c(0x80000001)); // not open
    EXPECT_EQ(bridge.open(nullptr), c(0x80000001));
    auto callback = std::make_shared<RecordingCallback>();
    ASSERT_EQ(bridge.open(callback), 0);

    const int32_t noRack = compose(c(0x80000002), 0x80000003), noSlot = compose(c(0x80000003), 0x80000003);
    EXPECT_EQ(bridge.findInstanceOfSlot(2, 5, &id), noRack);
    const struct {
        const char* what;
        int32_t rackKey, slot, id;
        uint32_t values;
        int32_t answer;
    } adds[] = {
        {"rack key 2, slot 5", 2, 5, 10001, 64, 0},
        {"the same slot again", 2, 5, 10009, 64, c(0x80000006)},
        {"rack key 0", 0, 5, 10002, 64, c(0x80000003)},
        {"instance id 0", 2, 6, 0, 64, c(0x80000003)},
        {"no values", 2, 6, 10003, 0, c(0x80000004)},
        {"the next slot", 2, 6, 10004, 4, 0},
        {"another rack", 3, 5, 10005, 4, 0},
    };
    for (const auto& a : adds)
        EXPECT_EQ(bridge.addSlotEntry(0, a.rackKey, a.slot, a.id, mirrorOf(a.values, 1, 0), 1), a.answer) << a.what;
    ASSERT_EQ(bridge.findInstanceOfSlot(2, 5, &id), 0);
    EXPECT_EQ(id, 10001); // the first entry stays
    EXPECT_EQ(bridge.findInstanceOfSlot(2, 7, &id), noSlot);
    EXPECT_EQ(bridge.findInstanceOfSlot(2, 5, nullptr), compose(c(0x80000001), 0x80000003));
    ASSERT_EQ(bridge.findSlotOfInstance(10005, &key, &slot), 0);
    EXPECT_EQ(key, 3);
    EXPECT_EQ(slot, 5);
    EXPECT_EQ(bridge.findSlotOfInstance(10009, &key, &slot), compose(c(0x80000002), 0x80000003));

    // The rack set takes every entry's copy, by instance id.
    KestrelHost::RackSet set;
    set.entries = {{10005, {}, 0, 0}};
    ASSERT_EQ(bridge.exportSlotTable(&set), 0);
    ASSERT_EQ(set.entries.size(), 3u);
    EXPECT_EQ(set.entries[0].values.size(), 4u);
    EXPECT_EQ(set.entries[1].id, 10001u);
    EXPECT_EQ(set.entries[1].firstOption, 1u);

    // Removing the last entry of rack key 3 removes its group.
    EXPECT_EQ(bridge.removeSlotEntry(0, 3, 5), 0);
    EXPECT_EQ(bridge.findInstanceOfSlot(3, 5, &id), noRack);
    EXPECT_EQ(bridge.removeSlotEntry(0, 3, 5), c(0x80000005));
    EXPECT_EQ(bridge.removeSlotEntry(0, 0, 5), c(0x80000003));
    EXPECT_TRUE(callback->told.empty());
    // Opening again empties the table.
    ASSERT_EQ(bridge.open(callback), 0);
    EXPECT_EQ(bridge.findInstanceOfSlot(2, 5, &id), noRack);
}

TEST(SystemBridge, ChangesReachTheCallbackFirstAndThenTheMirror)
{
    NullSystemBridge bridge;
    auto callback = std::make_shared<RecordingCallback>();
    ASSERT_EQ(bridge.open(callback), 0);
    ASSERT_EQ(bridge.addSlotEntry(0, 2, 5, 10001, mirrorOf(64), 1), 0);

    // Twelve bytes at index 62 of 64 values: 62 and 63 change, the third is dropped.
    const uint32_t run[3] = {7, 8, 9};
    EXPECT_EQ(bridge.updateValues(0, 2, 5, 62, run, 12, 0), 0);
    const uint32_t one = 55;
    EXPECT_EQ(bridge.updateValue(0, 2, 5, 0, &one), 0);
    std::vector<uint32_t> mirror;
    int32_t side[2] = {9, 9};
    ASSERT_EQ(bridge.getMirror(2, 5, &mirror, side), 0);
    ASSERT_EQ(mirror.size(), 64u);
    EXPECT_EQ(mirror[0], 55u);
    EXPECT_EQ(mirror[61], 161u);
    EXPECT_EQ(mirror[62], 7u);
    EXPECT_EQ(mirror[63], 8u);

    EXPECT_EQ(bridge.updateSideValue(0, 2, 5, 1, 1), 0);
    EXPECT_EQ(bridge.updateSideValue(0, 2, 5, 2, 1), compose(c(0x80000003), 0x80000008));
    ASSERT_EQ(bridge.getMirror(2, 5, nullptr, side), 0);
    EXPECT_EQ(side[0], 0);
    EXPECT_EQ(side[1], 1);
    EXPECT_EQ(callback->told, (std::vector<std::string>{"values 2/5/62 12", "value 2/5/0=55", "side 2/5/1=1",
                                                         "side 2/5/2=1"}));

    // The table's own refusals, and arguments refused before the callback.
    EXPECT_EQ(bridge.updateValues(0, 4, 5, 0, run, 4, 0), compose(c(0x80000001), 0x80000009));
    EXPECT_EQ(bridge.updateValues(0, 2, 6, 0, run, 4, 0), compose(c(0x80000002), 0x80000009));
    EXPECT_EQ(bridge.updateValue(0, 2, 6, 0, &one), compose(c(0x80000002), 0x80000008));
    EXPECT_EQ(bridge.updateSideValue(0, 4, 5, 0, 1), compose(c(0x80000001), 0x80000008));
    callback->told.clear();
    EXPECT_EQ(bridge.updateValues(0, 2, 5, 0, nullptr, 4, 0), c(0x80000003));
    EXPECT_EQ(bridge.updateValues(0, 2, 5, 0, run, 0, 0), c(0x80000003));
    EXPECT_EQ(bridge.updateValue(0, 2, 5, 0, nullptr), c(0x80000003));
    EXPECT_TRUE(callback->told.empty());

    // A refusing callback keeps the mirror as it was.
    callback->answer = c(0x80000007);
    EXPECT_EQ(bridge.updateValues(0, 2, 5, 0, run, 4, 0), compose(c(0x80000007), 0x80000005));
    EXPECT_EQ(bridge.updateValue(0, 2, 5, 0, run), compose(c(0x80000007), 0x80000005));
    EXPECT_EQ(bridge.updateSideValue(0, 2, 5, 0, 1), compose(c(0x80000007), 0x80000004));
    ASSERT_EQ(bridge.getMirror(2, 5, &mirror, side), 0);
    EXPECT_EQ(mirror[0], 55u);
    EXPECT_EQ(side[0], 0);
}

// A run of values reaches the mirror up to its last element and no further:
// whole values only, nothing at or past the end, and an index near the top
// of its range never wraps round to the start.
TEST(SystemBridge, AMirrorRunStopsAtItsLastElement)
{
    const uint32_t run[2] = {7, 8};
    const struct {
        uint32_t index, bytes;
        std::vector<uint32_t> changed;
    } cases[] = {
        {63, 4, {63}}, {63, 8, {63}}, {62, 7, {62}}, {62, 8, {62, 63}}, {64, 4, {}}, {0xFFFFFFFFu, 8, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.index) + " " + std::to_string(k.bytes));
        NullSystemBridge bridge;
        ASSERT_EQ(bridge.open(std::make_shared<RecordingCallback>()), 0);
        ASSERT_EQ(bridge.addSlotEntry(0, 2, 5, 10001, mirrorOf(64), 1), 0);
        EXPECT_EQ(bridge.updateValues(0, 2, 5, k.index, run, k.bytes, 0), 0);
        std::vector<uint32_t> mirror;
        ASSERT_EQ(bridge.getMirror(2, 5, &mirror, nullptr), 0);
        ASSERT_EQ(mirror.size(), 64u);
        for (uint32_t i = 0; i < 64; ++i) {
            uint32_t expected = 100 + i;
            for (size_t n = 0; n < k.changed.size(); ++n)
                if (k.changed[n] == i)
                    expected = run[n];
            EXPECT_EQ(mirror[i], expected) << i;
        }
    }
}

TEST(SystemBridge, NamesOfUpToSixteenCharacters)
{
    NullSystemBridge bridge;
    EXPECT_EQ(bridge.sendName(0, 0, "Hall"), c(0x80000001));
    auto callback = std::make_shared<RecordingCallback>();
    ASSERT_EQ(bridge.open(callback), 0);
    EXPECT_EQ(bridge.sendName(0, 0, "ABCDEFGHIJKLMNOP"), 0);
    EXPECT_EQ(bridge.sendName(0, 0, "ABCDEFGHIJKLMNOPQ"), c(0x80000002));
    EXPECT_EQ(bridge.sendName(0, 0, nullptr), c(0x80000003));
    callback->answer = c(0x80000007);
    EXPECT_EQ(bridge.sendName(0, 0, "Hall"), compose(c(0x80000007), 0x80000001));
    EXPECT_EQ(callback->told, (std::vector<std::string>{"name ABCDEFGHIJKLMNOP", "name Hall"}));
}
