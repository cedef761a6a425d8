// The TQ rack binding's operations by position and the rack memory
// callback's by slot: each form reaches the registry, the slot table or the
// memory with its words, and every refusal answers its own code.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "CoralRack.h"
#include "RackHostCallback.h"
#include "RackMemorySlots.h"
#include "RackOperations.h"

namespace {

using namespace tq::rack;
using KestrelHost::bindingOperation;
using KestrelHost::bindingOperations;
using KestrelHost::BindingForm;
using KestrelHost::kBindingOperationCount;
using Kestrel::Word;

constexpr int32_t c(uint32_t v) { return int32_t(v); }
Word at(const void* p) { return Word(p); }

// A started rack with Q58 St (64 values from 400 on, two slots) in slot 0
// and Sextant2625 Dual (two sides of 16 values from 500 on) in slot 3.
class BindingOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        MMS::Result r = 1;
        rack = CoralRack::Start(&r, TQ_PROGRAM_FOLDER);
        ASSERT_TRUE(rack);
        ASSERT_EQ(r, 0u);
        ASSERT_TRUE(rack->mountRackPlugin(0, "Q58 St"));
        ASSERT_TRUE(rack->mountRackPlugin(3, "Sextant2625 Dual", 0, 1));
    }
    int32_t op(int32_t position, std::initializer_list<Word> w)
    {
        return bindingOperation(rack->host(), position, std::data(w), uint32_t(w.size()));
    }
    int32_t memoryValue(uint32_t slot, uint32_t side, uint32_t number)
    {
        int32_t v = -1;
        rack->accessor().getRackParameter(&v, slot, side, number);
        return v;
    }
    std::string memoryName(uint32_t slot)
    {
        std::string name;
        rack->accessor().getRackPluginName(&name, slot);
        return name;
    }
    std::unique_ptr<CoralRack> rack;
};

TEST(BindingOperationTable, EveryPositionOnceWithItsOwnName)
{
    std::set<std::string> names;
    for (uint32_t i = 0; i < kBindingOperationCount; ++i) {
        const auto& row = bindingOperations()[i];
        EXPECT_EQ(row.position, int32_t(i));
        ASSERT_NE(row.name, nullptr) << i;
        EXPECT_TRUE(names.insert(row.name).second) << i << " " << row.name;
        const bool own = row.form == BindingForm::Own || row.form == BindingForm::MemoryUnlocked;
        EXPECT_EQ(row.call != nullptr, own) << row.name;
    }
    for (uint32_t i = 0; i < kMemorySlotCount; ++i) {
        EXPECT_EQ(kMemorySlots[i].slot, int32_t(i));
        EXPECT_EQ(kMemorySlots[i].call != nullptr, kMemorySlots[i].reach == MemorySlotReach::Served) << i;
    }
}

TEST_F(BindingOperations, RefusalsBeforeAnythingRuns)
{
    const Word one = 0;
    for (int32_t p : {-1, 168, 1000})
        EXPECT_EQ(bindingOperation(rack->host(), p, &one, 1), c(0x80000002)) << p;
    // getPluginClass takes four words.
    EXPECT_EQ(bindingOperation(rack->host(), 11, &one, 1), c(0x80000002));
    // The console's notifications are not here.
    EXPECT_EQ(op(148, {0, 0, 0, 0}), c(0x80000000));

    // A host that is not open refuses every guarded row; the mount lock works.
    KestrelHost::CKestrelHostVega closed(nullptr, nullptr);
    uint32_t cls = 7;
    EXPECT_EQ(bindingOperation(closed, 10, std::data({at("Q58 St"), at(&cls)}), 2), c(0x80000001));
    EXPECT_EQ(cls, 7u);
    // Its rack list is empty until it opens.
    int32_t number = 7;
    EXPECT_EQ(bindingOperation(closed, 123, std::data({at(&number)}), 1), c(0x80000003));
    EXPECT_EQ(number, 7);
}

TEST_F(BindingOperations, ClassRowsReachTheRegistryWithTheTqSpans)
{
    uint32_t cls = 99, count = 0, size = 0;
    int32_t span = 0;
    ASSERT_EQ(op(10, {at("Q58 St"), at(&cls)}), 0);
    EXPECT_EQ(op(30, {cls, at(&span)}), 0);
    EXPECT_EQ(span, 2);
    EXPECT_EQ(op(14, {cls, at(&size)}), 0);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(op(10, {at("No Such Plugin"), at(&cls)}) & 0xF, 0x2);

    // By side: a Normal class has side 0 only; a DualMono class splits in two.
    uint32_t dual = 0;
    ASSERT_EQ(op(10, {at("Sextant2625 Dual"), at(&dual)}), 0);
    const struct {
        const char* what;
        uint32_t cls;
        int32_t side;
        uint32_t count;
        int32_t first;
    } sides[] = {{"normal L", cls, 0, 64, 400}, {"dual L", dual, 0, 16, 500}, {"dual R", dual, 1, 16, 516}};
    ASSERT_EQ(op(10, {at("Q58 St"), at(&cls)}), 0);
    for (const auto& s : sides) {
        EXPECT_EQ(op(31, {s.cls, Word(s.side), at(&count)}), 0) << s.what;
        EXPECT_EQ(count, s.count) << s.what;
        int32_t values[2] = {};
        EXPECT_EQ(op(32, {s.cls, Word(s.side), at(values), 8}), 0) << s.what;
        EXPECT_EQ(values[0], s.first) << s.what;
        EXPECT_EQ(values[1], s.first + 1) << s.what;
    }
    count = 9;
    EXPECT_EQ(op(31, {cls, 1, at(&count)}), 0);
    EXPECT_EQ(count, 0u);
    int32_t values[2] = {};
    EXPECT_EQ(op(32, {cls, 1, at(values), 8}), c(0x80000006));
    // A list with a length but no place to go is refused, not written through.
    EXPECT_EQ(op(32, {cls, 0, 0, 8}), c(0x80000002));
    EXPECT_EQ(op(31, {cls, 0, 0}), c(0x80000002));
}

// Initial values by side fill whole values within the caller's length, and
// a DualMono side ends at half the class's list.
TEST_F(BindingOperations, SideInitialValuesStayWithinTheCallersLength)
{
    uint32_t dual = 0;
    ASSERT_EQ(op(10, {at("Sextant2625 Dual"), at(&dual)}), 0);
    const struct {
        int32_t side;
        uint32_t bytes;
        uint32_t written;
        int32_t first;
    } cases[] = {
        {0, 0, 0, 500},  {0, 3, 0, 500},  {0, 4, 1, 500},   {0, 6, 1, 500},   {0, 7, 1, 500},
        {0, 60, 15, 500}, {0, 63, 15, 500}, {0, 64, 16, 500}, {0, 128, 16, 500}, {1, 5, 1, 516},
        {1, 64, 16, 516}, {1, 128, 16, 516},
    };
    for (const auto& k : cases) {
        int32_t values[32];
        std::fill(std::begin(values), std::end(values), -1);
        EXPECT_EQ(op(32, {dual, Word(k.side), at(values), k.bytes}), 0) << k.side << " " << k.bytes;
        for (uint32_t i = 0; i < 32; ++i)
            EXPECT_EQ(values[i], i < k.written ? k.first + int32_t(i) : -1)
                << "side " << k.side << ", " << k.bytes << " bytes, value " << i;
    }
}

TEST_F(BindingOperations, SlotAndSideRowsFindTheInstanceAndItsAbsoluteIndex)
{
    ASSERT_EQ(rack->setSlotParameter(3, 1, 2, 742), 0u);
    ASSERT_EQ(rack->setSlotParameter(0, 0, 5, -5), 0u);
    int32_t value = 0;
    // getParameter by source: 0 the instance, 1 the memory, any other refused.
    EXPECT_EQ(op(60, {0, 3, 1, 2, 0, at(&value)}), 0);
    EXPECT_EQ(value, 742);
    value = 0;
    EXPECT_EQ(op(60, {0, 0, 0, 5, 1, at(&value)}), 0);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(op(60, {0, 0, 0, 5, 2, at(&value)}), c(0x80000002));
    // A Normal plug-in asked for side 1: the side step's 0x80000006 through
    // the mapping and the side form.
    EXPECT_EQ(op(61, {0, 0, 1, 5, at(&value)}), c(0x80000632));
    // An empty slot: the memory names no class to map the side by.
    EXPECT_EQ(op(61, {0, 6, 0, 0, at(&value)}) & 0xF, 0x2);

    // The name by source: the instance's and the memory's alike.
    for (Word source : {0, 1}) {
        uint32_t size = 0;
        char text[17] = {};
        EXPECT_EQ(op(38, {0, 0, source, at(&size)}), 0) << source;
        EXPECT_EQ(size, 7u) << source;
        EXPECT_EQ(op(40, {0, 0, source, at(text), sizeof text}), 0) << source;
        EXPECT_STREQ(text, "Q58 St");
    }

    uint32_t cls = 0, instanceCls = 1;
    EXPECT_EQ(op(11, {0, 3, 2, at(&cls)}), c(0x80000008));
    ASSERT_EQ(op(11, {0, 3, 1, at(&cls)}), 0);
    ASSERT_EQ(op(11, {0, 3, 0, at(&instanceCls)}), 0);
    EXPECT_EQ(cls, instanceCls);
    EXPECT_EQ(op(11, {0, 6, 0, at(&cls)}) & 0xF, 0x4);

    int32_t id = 0, rackIndex = 9, slot = 9;
    ASSERT_EQ(op(159, {0, 3, at(&id)}), 0);
    EXPECT_EQ(op(160, {Word(uint32_t(id)), at(&rackIndex), at(&slot)}), 0);
    EXPECT_EQ(rackIndex, 0);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(op(162, {Word(uint32_t(id + 1000)), at(&rackIndex), at(&slot)}) & 0xF, 0x2);
    int32_t number = 0;
    EXPECT_EQ(op(123, {at(&number)}), 0);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(op(123, {0}), c(0x80000002));
    // Per-side counts of the running instance.
    uint32_t count = 0;
    EXPECT_EQ(op(55, {0, 3, 1, at(&count)}), 0);
    EXPECT_EQ(count, 16u);
    EXPECT_EQ(op(55, {0, 0, 1, at(&count)}), 0);
    EXPECT_EQ(count, 0u);
}

TEST_F(BindingOperations, TheMountLockHoldsOffEveryMountingRow)
{
    const uint32_t values[] = {1};
    const struct {
        int32_t position;
        std::vector<Word> words;
        uint32_t refused;
    } rows[] = {
        {33, {0, 6, 5, at("TBK6 St"), 0, 0}, 0x80000002},
        {34, {0, 6, at("TBK6 St"), 0, 0}, 0x80000002},
        {36, {0, 0, 5}, 0x80000002},
        {37, {0, 0}, 0x80000002},
        {47, {0, 0, 0, 0, 0}, 0x80000006},
        {48, {0, 0, 0, 0}, 0x80000006},
        {57, {0, 0, 0, 1, 0, 0}, 0x80000005},
        {58, {0, 0, 0, 1, 0}, 0x80000005},
        {62, {0, 0, 0, 1, 5, at(values), 4, 1}, 0x80000007},
        {63, {0, 0, 0, 1, at(values), 4, 1}, 0x80000007},
    };
    int32_t lock = 0;
    ASSERT_EQ(op(163, {1}), 0);
    EXPECT_EQ(op(164, {at(&lock)}), 0);
    EXPECT_EQ(lock, 1);
    for (const auto& r : rows)
        EXPECT_EQ(bindingOperation(rack->host(), r.position, r.words.data(), uint32_t(r.words.size())),
                  c(r.refused))
            << r.position;
    EXPECT_EQ(memoryName(6), "");
    EXPECT_EQ(memoryName(0), "Q58 St");
    EXPECT_EQ(memoryValue(0, 0, 1), 401);
    // Source 6 goes past the lock to the instance.
    EXPECT_NE(op(63, {0, 0, 0, 1, at(values), 4, 6}), c(0x80000007));
    ASSERT_EQ(op(163, {2}), 0);
    for (const auto& r : rows)
        EXPECT_NE(bindingOperation(rack->host(), r.position, r.words.data(), uint32_t(r.words.size())),
                  c(r.refused))
            << r.position;
    EXPECT_EQ(op(164, {0}), c(0x80000001));
}

TEST_F(BindingOperations, MountAndUmountWriteOnlyTheRackMemory)
{
    // A mount names the plug-in with its own values; no instance starts.
    ASSERT_EQ(op(34, {0, 6, at("TBK6 St"), 1, 0}), 0);
    EXPECT_EQ(memoryName(6), "TBK6 St");
    int32_t bypass = 0;
    rack->accessor().getRackBypass(&bypass, 6, 0);
    EXPECT_EQ(bypass, 1);
    int32_t id = 0;
    EXPECT_LT(op(159, {0, 6, at(&id)}), 0);
    // Inside Q58 St's two slots, and unaligned: refused by the fit test.
    EXPECT_EQ(op(34, {0, 1, at("Q58 St"), 0, 0}), c(0x80006423));
    EXPECT_EQ(memoryName(1), "");
    // A dual-mono record: side R from the second half of the values.
    ASSERT_EQ(op(142, {0, 5, at("Sextant2625 Dual"), 0, 1}), 0);
    EXPECT_EQ(memoryValue(5, 1, 0), 516);
    EXPECT_EQ(memoryValue(5, 0, 15), 515);

    // Unmounting empties the slot; a slot that names nothing fails and writes nothing.
    ASSERT_EQ(op(37, {0, 6}), 0);
    EXPECT_EQ(memoryName(6), "");
    EXPECT_EQ(memoryValue(6, 0, 0), 0);
    EXPECT_EQ(op(37, {0, 6}) & 0xFF, 0x2B);
    EXPECT_EQ(op(36, {0, 5, 7}), 0);
    EXPECT_EQ(memoryValue(5, 1, 0), 0);
}

TEST_F(BindingOperations, RelaysReachTheSlotTableAndTheMemoryBySide)
{
    // Sextant2625 Dual: 32 values, index 20 is side R, number 4.
    EXPECT_EQ(op(147, {0, 3, 20, 77, 32, 1}), 0);
    EXPECT_EQ(memoryValue(3, 1, 4), 77);
    EXPECT_EQ(op(147, {0, 0, 20, 78, 64, 0}), 0);
    EXPECT_EQ(memoryValue(0, 0, 20), 78);
    EXPECT_EQ(op(147, {0, 3, 20, 79, 32, 5}), c(0x8000000A));
    // A slot the table has no instance for is refused before the memory.
    EXPECT_EQ(op(147, {0, 6, 0, 1, 32, 0}) & 0xF, 0x3);
    EXPECT_EQ(memoryValue(6, 0, 0), 0);
    const uint32_t run[] = {5, 6};
    EXPECT_EQ(op(150, {0, 3, 17, at(run), 8, 32, 1, 0}), 0);
    EXPECT_EQ(memoryValue(3, 1, 1), 5);
    EXPECT_EQ(memoryValue(3, 1, 2), 6);
    EXPECT_EQ(op(153, {0, 3, 0, 1}), 0);
    int32_t bypass = 0;
    rack->accessor().getRackBypass(&bypass, 3, 0);
    EXPECT_EQ(bypass, 1);
    EXPECT_EQ(op(153, {0, 3, 0, 2}) & 0xF, 0x4);
}

// The relays split a DualMono instance's values at half its count: the
// last index of side L, the first and the last of side R, for each relay row.
TEST_F(BindingOperations, RelaysSplitTheSidesAtHalfTheCount)
{
    const struct {
        int32_t row;
        uint32_t index;
        uint32_t side, number;
    } cases[] = {
        {147, 15, 0, 15}, {147, 16, 1, 0}, {147, 31, 1, 15}, {146, 15, 0, 15}, {146, 16, 1, 0},
        {150, 15, 0, 15}, {150, 16, 1, 0}, {150, 31, 1, 15}, {149, 15, 0, 15}, {149, 16, 1, 0},
    };
    int32_t value = 900;
    for (const auto& k : cases) {
        ++value;
        const uint32_t one[] = {uint32_t(value)};
        int32_t r = -1;
        switch (k.row) {
        case 147: r = op(147, {0, 3, k.index, Word(value), 32, 1}); break;
        case 146: r = op(146, {0, 3, k.index, 2, Word(value), 32, 1}); break;
        case 150: r = op(150, {0, 3, k.index, at(one), 4, 32, 1, 0}); break;
        case 149: r = op(149, {0, 3, k.index, 2, at(one), 4, 32, 1, 0}); break;
        }
        EXPECT_EQ(r, 0) << k.row << " index " << k.index;
        EXPECT_EQ(memoryValue(3, k.side, k.number), value) << k.row << " index " << k.index;
        EXPECT_NE(memoryValue(3, 1 - k.side, k.number), value) << k.row << " index " << k.index;
    }
}

TEST_F(BindingOperations, MemorySlotsAnswerWithTheCallbacksRules)
{
    RackMemoryCallback memory(rack->accessor());
    auto slot = [&](int32_t s, std::initializer_list<Word> w) {
        return memorySlot(memory, s, std::data(w), uint32_t(w.size()));
    };
    const int32_t run[] = {-1, -2, -3};
    const struct {
        uint32_t bytes;
        int32_t answer;
        int32_t first, second;
    } cases[] = {{4, 0, -1, 0}, {6, 0, -1, 0}, {3, c(0x80000008), 0, 0}, {0, c(0x80000003), 0, 0}, {8, 0, -1, -2}};
    for (const auto& k : cases) {
        rack->accessor().setRackParameter(6, 0, 0, 0);
        EXPECT_EQ(slot(19, {0, 6, 0, 0, at(run), k.bytes}), k.answer) << k.bytes;
        EXPECT_EQ(memoryValue(6, 0, 0), k.first) << k.bytes;
        EXPECT_EQ(memoryValue(6, 0, 1), k.second) << k.bytes;
    }
    uint32_t size = 0;
    EXPECT_LT(slot(9, {0, 6, at(&size)}), 0);
    EXPECT_EQ(slot(9, {0, 0, at(&size)}), 0);
    EXPECT_EQ(size, 7u);
    char name[7] = {'x'};
    EXPECT_LT(slot(10, {0, 0, at(name), 6}), 0);
    EXPECT_EQ(name[0], 'x');
    EXPECT_EQ(slot(10, {0, 0, at(name), 7}), 0);
    EXPECT_STREQ(name, "Q58 St");
    EXPECT_EQ(slot(11, {0, 6, 1, at(&size)}), 0);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(slot(14, {0, 6, 1, at("Plate"), 5}), 0);
    EXPECT_EQ(slot(11, {0, 6, 1, at(&size)}), 0);
    EXPECT_EQ(size, 6u);
    // This callback has no Meter field. The rack's own callback takes
    // changes for the calling rack thread: this one is the worker (0), for
    // which the memory keeps no change marks.
    uint32_t meter = 0;
    EXPECT_EQ(slot(34, {0, 0, at(&meter), 4}), c(0x80000001));
    int32_t changed = 5;
    EXPECT_EQ(op(71, {0, 0, 1, at(&changed)}), c(0x80000253));
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(op(71, {0, 0, 1, 0}), c(0x80000002));
}

} // namespace

namespace {

using KestrelHost::CKestrelHostVegaLibCallback;

// The registry's reports of an instance reach the binding's relays by the
// instance's slot; meters and unknown instances answer their codes.
TEST_F(BindingOperations, TheRegistryCallbackRelaysByTheInstancesSlot)
{
    CKestrelHostVegaLibCallback callback(&rack->host());
    int32_t id = 0;
    ASSERT_EQ(op(159, {0, 3, at(&id)}), 0);
    // Sextant2625 Dual: index 20 of 32 is side R, number 4.
    const Word value[] = {20, 77, 32, 1};
    EXPECT_EQ(callback.call(2, id, value, 4), 0);
    EXPECT_EQ(memoryValue(3, 1, 4), 77);
    const Word bypass[] = {1, 0};
    EXPECT_EQ(callback.call(6, id, bypass, 2), 0);
    int32_t b = 9;
    rack->accessor().getRackBypass(&b, 3, 1);
    EXPECT_EQ(b, 0);

    EXPECT_EQ(callback.call(2, id + 1000, value, 4) & 0xF, 0x2);
    EXPECT_EQ(callback.call(2, id, value, 3), c(0x80000002));
    EXPECT_EQ(callback.call(14, id, value, 4), c(0x80000002));
    const uint32_t levels[] = {20, 77};
    const Word meters[] = {at(levels), 8};
    EXPECT_EQ(callback.call(12, id, meters, 2), 0);
    uint32_t back[2] = {};
    const Word read[] = {at(back), 8};
    EXPECT_EQ(callback.call(13, id, read, 2), 0);
    EXPECT_EQ(back[1], 77u);
    EXPECT_EQ(callback.call(9, id, value, 4), 0);
    CKestrelHostVegaLibCallback closed(nullptr);
    EXPECT_EQ(closed.call(2, id, value, 4), c(0x80000001));
}

} // namespace

namespace {

// The WithOrigin forms keep their origin with what they write, and each rack
// thread takes the changes it has not seen, once or again as it asks.
TEST_F(BindingOperations, WritesKeepTheirOriginAndEachThreadTakesItsChanges)
{
    RackThreadTable threads;
    ASSERT_EQ(threads.registerRackThread(3), 0u);
    // The rack's start registered rack thread 3 for the memory's change marks.
    RackMemoryCallback memory(rack->accessor(), &threads);
    auto slot = [&](int32_t s, std::initializer_list<Word> w) {
        return memorySlot(memory, s, std::data(w), uint32_t(w.size()));
    };
    int32_t changed = 0, value = 0;
    uint32_t origin = 0;

    EXPECT_EQ(slot(15, {0, 6, 1, 7, 42, Word(uint32_t(-9))}), 0);
    EXPECT_EQ(slot(21, {0, 6, 1, 7, 0, at(&changed), at(&origin), at(&value)}), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(origin, 42u);
    EXPECT_EQ(value, -9);
    // Not cleared: the same change again; cleared: once.
    for (int32_t expected : {1, 0}) {
        EXPECT_EQ(slot(22, {0, 6, 1, 7, 1, at(&changed), at(&value)}), 0);
        EXPECT_EQ(changed, expected);
    }
    EXPECT_EQ(slot(22, {0, 6, 1, 7, 1, at(&changed), 0}), c(0x80000003));
    EXPECT_EQ(slot(22, {0, 6, 2, 7, 1, at(&changed), at(&value)}), c(0x80000002));

    EXPECT_EQ(slot(30, {0, 6, 0, 77, 1}), 0);
    EXPECT_EQ(slot(23, {0, 6, 0, 1, at(&changed), at(&origin), at(&value)}), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(origin, 77u);
    EXPECT_EQ(value, 1);

    char text[5] = {};
    EXPECT_EQ(slot(13, {0, 6, 1, 55, at("Hall"), 4}), 0);
    EXPECT_EQ(slot(28, {0, 6, 1, 0, at(&changed), at(&origin), at(text), sizeof text}), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(origin, 55u);
    EXPECT_STREQ(text, "Hall");
    // A buffer with no room for the zero: the change is not taken.
    EXPECT_LT(slot(29, {0, 6, 1, 1, at(&changed), at(text), 4}), 0);
    EXPECT_EQ(changed, 0);

    // A mount with its origin marks the slot and names the plug-in.
    const uint32_t values[] = {1, 2};
    EXPECT_EQ(slot(25, {0, 5, 1, at(&changed)}), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(slot(4, {0, 5, 1, 9, at("TBK6 St"), at(values), 8, 0, 0, 0, 0}), 0);
    EXPECT_EQ(slot(25, {0, 5, 0, at(&changed)}), 0);
    EXPECT_EQ(changed, 1);
    char name[17] = {};
    EXPECT_EQ(slot(26, {0, 5, 1, at(&changed), at(&origin), at(name), sizeof name}), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(origin, 9u);
    EXPECT_STREQ(name, "TBK6 St");
    EXPECT_EQ(memoryValue(5, 0, 1), 2);
    // The binding's own mount keeps the origin it is given.
    ASSERT_EQ(rack->host().mountWithOrigin(0, 7, 1, "TBK6 St", 0, 0), 0);
    EXPECT_EQ(slot(26, {0, 7, 1, at(&changed), at(&origin), at(name), sizeof name}), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(origin, 1u);

    // A thread the table does not know takes nothing.
    RackMemoryCallback untracked(rack->accessor());
    const Word take[] = {0, 6, 1, 7, 1, at(&changed), at(&value)};
    EXPECT_EQ(memorySlot(untracked, 22, take, 7) & 0xF, 0x4);
}

} // namespace

namespace {

// An instance started by slot with its whole state: it runs with the given
// values and bypasses, the slot table holds it, the rack memory is not
// written, and the rack is followed up. A failure after the start leaves no
// instance behind.
TEST_F(BindingOperations, AnInstanceStartsWithItsWholeStateAndTheRackIsFollowedUp)
{
    auto& registry = *rack->host().racks().registry;
    std::vector<uint32_t> values;
    ASSERT_EQ(registry.getClassDefaultValues("TBK6 St", &values), 0);
    ASSERT_GE(values.size(), 3u);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] += 7;
    int32_t running = 0, id = 0, first = -1, second = -1;
    ASSERT_EQ(registry.getInstanceCount(&running), 0);
    ASSERT_EQ(op(141, {at(&id)}), 0);
    const Word bytes = values.size() * 4;
    ASSERT_EQ(op(144, {0, 6, Word(uint32_t(id)), at("TBK6 St"), at(values.data()), bytes, 0, 1, at(&first), at(&second)}), 0);
    EXPECT_EQ(first, 1); // the TQ rack table lists it
    EXPECT_EQ(second, 0);
    int32_t inSlot = 0;
    ASSERT_EQ(op(159, {0, 6, at(&inSlot)}), 0);
    EXPECT_EQ(inSlot, id);
    KestrelHost::UnitState state;
    ASSERT_EQ(registry.unit(id)->getUnitState(&state), 0);
    EXPECT_EQ(state.values, values);
    EXPECT_EQ(state.bypass[1], 1);
    std::vector<uint32_t> mirror;
    int32_t sides[2] = {-1, -1};
    ASSERT_EQ(rack->host().racks().host->getMirror(1, 6, &mirror, sides), 0);
    EXPECT_EQ(mirror, values);
    EXPECT_EQ(sides[1], 1);
    EXPECT_EQ(memoryName(6), "");

    // Refusals: each leaves the instances as they were.
    int32_t other = 0;
    ASSERT_EQ(op(141, {at(&other)}), 0);
    const int32_t notFound = c(0x80000003) << 4 | c(0x80000004);
    const struct {
        int32_t slot;
        const char* name;
        Word bytes;
        int32_t answer;
    } refused[] = {
        {6, "TBK6 St", bytes, (c(0x80000006) << 4) | c(0x80000008)},       // the slot has an instance
        {8, "TBK6 St", bytes, (c(0x80000003) << 4) | c(0x80000008)},       // past the rack
        {7, "TBK6 St", 6, (c(0x80000001) << 4) | c(0x80000003)},           // not whole values
        {7, "Nowhere", 0, (((notFound << 4) | c(0x80000005)) << 4) | c(0x80000004)}, // not in the catalogue
    };
    for (const auto& r : refused) {
        EXPECT_EQ(op(144, {0, Word(r.slot), Word(uint32_t(other)), at(r.name), at(values.data()), r.bytes, 0, 0,
                           at(&first), at(&second)}),
                  r.answer)
            << r.name << " " << r.slot;
        EXPECT_EQ(registry.unit(other), nullptr);
    }
    int32_t count = 0;
    ASSERT_EQ(registry.getInstanceCount(&count), 0);
    EXPECT_EQ(count, running + 1);

    // Stopping it takes out the instance and its slot entry; a second stop finds none.
    ASSERT_EQ(op(145, {0, 6}), 0);
    EXPECT_EQ(registry.unit(id), nullptr);
    EXPECT_LT(op(159, {0, 6, at(&inSlot)}), 0);
    EXPECT_EQ(op(145, {0, 6}) & 0xF, 0x3);

    // The follow-up asks the registry for its rate unless told to be quiet;
    // a registry that no longer answers fails it.
    int32_t rate = 0;
    EXPECT_EQ(op(125, {at(&rate)}), 0);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(rack->host().followUpRack(1, 0), 0);
    EXPECT_EQ(op(124, {0}), 0);
    ASSERT_EQ(op(145, {0, 0}), 0);
    ASSERT_EQ(op(145, {0, 3}), 0);
    registry.close();
    EXPECT_EQ(rack->host().followUpRack(1, 0), (c(0x80000001) << 4) | c(0x80000002));
    EXPECT_EQ(rack->host().followUpRack(1, 1), 0);
    EXPECT_EQ(op(124, {0}) & 0xFF, 0x25); // the sync stops at the follow-up
}

// A slot's plug-in meters live in the rack's Meter memory: a run from meter
// 0 on is written and read back; a refused run writes nothing.
TEST_F(BindingOperations, MetersGoToTheMeterMemoryBySlot)
{
    auto slot = [&](int32_t s, std::initializer_list<Word> w) {
        return memorySlot(rack->host().memory(), s, std::data(w), uint32_t(w.size()));
    };
    std::vector<uint32_t> in(kRackMetersPerSlot), back(kRackMetersPerSlot, 9);
    for (uint32_t i = 0; i < in.size(); ++i)
        in[i] = 1000 + i;
    const Word all = Word(in.size() * 4);
    ASSERT_EQ(slot(33, {0, 7, at(in.data()), all}), 0);
    ASSERT_EQ(slot(34, {0, 7, at(back.data()), all}), 0);
    EXPECT_EQ(back, in);
    std::vector<uint32_t> other(kRackMetersPerSlot, 9);
    ASSERT_EQ(slot(34, {0, 6, at(other.data()), all}), 0);
    EXPECT_EQ(other, std::vector<uint32_t>(kRackMetersPerSlot, 0));

    const std::vector<uint32_t> zeros(kRackMetersPerSlot + 1, 0);
    const struct {
        Word rack, slot, values, bytes;
        int32_t answer;
    } refused[] = {
        {1, 7, at(zeros.data()), 4, c(0x80000002)},
        {0, 8, at(zeros.data()), 4, c(0x80000002)},
        {0, 7, at(zeros.data()), all + 4, c(0x80000002)},
        {0, 7, 0, 4, c(0x80000003)},
    };
    for (const auto& k : refused) {
        EXPECT_EQ(slot(33, {k.rack, k.slot, k.values, k.bytes}), k.answer) << k.rack << " " << k.slot << " " << k.bytes;
        EXPECT_EQ(slot(34, {k.rack, k.slot, k.values, k.bytes}), k.answer);
    }
    ASSERT_EQ(slot(34, {0, 7, at(back.data()), all}), 0);
    EXPECT_EQ(back, in);
    // A shorter run reaches only its own meters.
    ASSERT_EQ(slot(33, {0, 7, at(zeros.data()), 8}), 0);
    ASSERT_EQ(slot(34, {0, 7, at(back.data()), 12}), 0);
    EXPECT_EQ(back[0], 0u);
    EXPECT_EQ(back[1], 0u);
    EXPECT_EQ(back[2], 1002u);
}

// A shell that lists the instances to keep and takes what it is handed.
struct Shell : KestrelHost::IPreShellBridge {
    int32_t prepareRestore(int32_t key) override
    {
        prepared = key;
        return 0;
    }
    int32_t applyRackSet(const KestrelHost::RackSet& set, int32_t) override
    {
        applied = set;
        return 0;
    }
    int32_t getInstanceList(std::vector<KestrelHost::InstanceDescriptor>* list) override
    {
        *list = keep;
        return 0;
    }
    int32_t getSampleRate(float* rate) override
    {
        *rate = 48000.0f;
        return 0;
    }
    int32_t reportParameterBlock(int32_t, int32_t, uint32_t, int32_t, const uint32_t*, uint32_t, uint32_t,
                                 int32_t) override
    {
        return 0;
    }
    int32_t prepared = 0;
    KestrelHost::RackSet applied;
    std::vector<KestrelHost::InstanceDescriptor> keep;
};

// The shell's rack lists by position: the rack numbers with their names go
// to the registry; a restore hands it the rack set (quiet flag, rack
// numbers, what the slot table holds of each instance). The do-nothing
// bridge refuses both at its first step.
TEST_F(BindingOperations, RackListsReachTheRegistryAndItsShell)
{
    const uint32_t racks[] = {0};
    const char* names[] = {"Q58 St"};
    const int32_t refused = (c(0x80000000) << 4) | c(0x80000002);
    EXPECT_EQ(op(129, {at(racks), at(names), 1, at("text")}), (refused << 4) | c(0x80000005));
    EXPECT_EQ(op(129, {at(racks), 0, 1, at("text")}), c(0x80000014));
    EXPECT_EQ(op(129, {0, 0, 0, at("text")}), 0);
    EXPECT_EQ(op(130, {0, at(racks), at(names), 1, at("text")}), (c(0x80000002) << 4) | c(0x80000007));

    auto& registry = *rack->host().racks().registry;
    auto shell = std::make_shared<Shell>();
    registry.setBridge(shell);
    int32_t q58 = 0, sextant = 0;
    ASSERT_EQ(op(159, {0, 0, at(&q58)}), 0);
    ASSERT_EQ(op(159, {0, 3, at(&sextant)}), 0);
    shell->keep = {{q58, "Q58 St", 1, 0}, {sextant, "Sextant2625 Dual", 1, 0}};
    ASSERT_EQ(op(130, {0, at(racks), at(names), 1, at("text")}), 0);
    EXPECT_EQ(shell->prepared, 1);
    EXPECT_EQ(shell->applied.rackKeys, (std::vector<uint32_t>{1}));
    ASSERT_EQ(shell->applied.entries.size(), 2u);
    for (const auto& e : shell->applied.entries)
        if (e.id == uint32_t(sextant))
            EXPECT_EQ(e.secondOption, 1u); // mounted with bypass R on
    EXPECT_NE(registry.unit(q58), nullptr);
    EXPECT_NE(registry.unit(sextant), nullptr);
    registry.setBridge(nullptr);
}

} // namespace
