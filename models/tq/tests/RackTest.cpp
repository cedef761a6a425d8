// The Coral rack of a TQ model: its memory, accessor, slot geometry and
// library store.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "CoralRack.h"
#include "RackController.h"
#include "RackDescriptors.h"
#include "RackGeometry.h"
#include "RackPlugins.h"
#include "TqRackStore.h"

namespace {

using namespace tq::rack;

constexpr MMS::Result kFail = kRackFailed;

std::unique_ptr<CoralRack> StartRack()
{
    MMS::Result r = 1;
    auto rack = CoralRack::Start(&r, TQ_PROGRAM_FOLDER);
    EXPECT_EQ(r, 0u);
    return rack;
}

TEST(RackAccessor, ValuesNamesAndRefusals)
{
    auto rack = StartRack();
    ASSERT_TRUE(rack);
    CKestrelParameterAccessor& a = rack->accessor();
    ASSERT_EQ(a.setRackParameter(0, 1, 63, -5), 0x100u);
    int32_t v = 0;
    EXPECT_EQ(a.getRackParameter(&v, 0, 1, 63), 0u);
    EXPECT_EQ(v, -5);
    EXPECT_EQ(a.getRackParameter(&v, 0, 0, 63), 0u);
    EXPECT_EQ(v, 0);
    ASSERT_FALSE(a.setRackPluginName(2, "Q58 Dual") & 0x80000000u);
    std::string name = "stale";
    EXPECT_EQ(a.getRackPluginName(&name, 2), 0u);
    EXPECT_EQ(name, "Q58 Dual");
    ASSERT_FALSE(a.setRackPluginName(2, "") & 0x80000000u);
    EXPECT_EQ(a.getRackPluginName(&name, 2), 0u);
    EXPECT_EQ(name, "");

    // A failed read never leaves a stale value behind.
    CKestrelParameterAccessor unbound;
    v = 77;
    EXPECT_EQ(unbound.getRackParameter(&v, 0, 1, 63), kFail);
    EXPECT_EQ(v, 0);
    name = "stale";
    EXPECT_EQ(a.getRackLibraryName(&name, 9, 0) & 0x80000000u, 0x80000000u);
    EXPECT_EQ(name, "");

    EXPECT_FALSE(rack->mountRackPlugin(1, "No Such Plugin"));
    EXPECT_FALSE(rack->mountRackPlugin(8, "Q58 St"));
    // The two-slot Q58 starts on an even slot only.
    EXPECT_FALSE(rack->mountRackPlugin(1, "Q58 St"));
    EXPECT_TRUE(rack->mountRackPlugin(1, "Sextant2625 St"));
    EXPECT_EQ(a.getRackPluginName(&name, 1), 0u);
    EXPECT_EQ(name, "Sextant2625 St");
}

TEST(CoralRack, TwoModelsHaveTwoRacks)
{
    auto first = StartRack();
    auto second = StartRack();
    ASSERT_TRUE(first && second);
    first->accessor().setRackParameter(3, 0, 1, 11);
    second->accessor().setRackParameter(3, 0, 1, 22);
    first.reset();
    int32_t v = 0;
    EXPECT_EQ(second->accessor().getRackParameter(&v, 3, 0, 1), 0u);
    EXPECT_EQ(v, 22);
}

TEST(RackField, ABrokenDescriptorLeavesNothingBehind)
{
    RackSections sections;
    RackField field;
    EXPECT_NE(createRackField(&field, "Mixing", "<function name=\"X\"><collections>", 1, &sections, 0, 1) & 0x80000000u,
              0u);
    EXPECT_FALSE(field.field);
    EXPECT_FALSE(field.mutex);
    EXPECT_EQ(sections.enter(6), kFail);
    EXPECT_EQ(sections.leave(6), kFail);
    RackThreadTable threads;
    uint32_t n = 5;
    EXPECT_EQ(threads.findRackThreadIndex(&n), kFail);
    EXPECT_EQ(n, 0u);
}

std::vector<uint8_t> Entry(const CoralRackMmsStore& store, uint32_t library, uint32_t entry)
{
    uint32_t size = 0;
    store.getEntrySize(&size, library);
    std::vector<uint8_t> out(size);
    EXPECT_EQ(store.readEntry(out.data(), size, library, entry), 0u);
    return out;
}

TEST(RackStore, EntriesStoreRecallUndoAndRemove)
{
    auto rack = StartRack();
    ASSERT_TRUE(rack);
    CoralRackMmsStore& store = rack->store();
    CKestrelParameterAccessor& a = rack->accessor();

    // A fresh store: entry 0 of the scenes is the empty rack.
    EXPECT_FALSE(store.isEmpty(0, 0));
    EXPECT_TRUE(store.isEmpty(0, 1));
    EXPECT_EQ(store.entryCount(0), 301u);
    EXPECT_EQ(store.entryCount(12), 101u);
    char path[8] = {'x'};
    uint32_t levels = 0;
    EXPECT_EQ(store.getLibraryPath(path, sizeof path, &levels, 0), 0u);
    EXPECT_EQ(levels, 1u);
    EXPECT_STREQ(path, "");

    uint32_t size = 0;
    ASSERT_EQ(store.getEntrySize(&size, 0), 0u);
    EXPECT_EQ(size % 4, 0u);
    std::vector<uint8_t> buffer(size, 0xEE);
    EXPECT_EQ(store.readEntry(buffer.data(), size - 1, 0, 0), kFail);
    EXPECT_EQ(store.readEntry(buffer.data(), size, 0, 0), 0u);
    EXPECT_EQ(buffer[0], 'M');

    // Store, store again, undo store twice.
    a.setRackParameter(0, 0, 0, 1);
    ASSERT_EQ(store.storeEntry(0, 5, 0), 0u);
    const auto firstStore = Entry(store, 0, 5);
    a.setRackParameter(0, 0, 0, 2);
    ASSERT_EQ(store.storeEntry(0, 5, 0), 0u);
    const auto secondStore = Entry(store, 0, 5);
    EXPECT_NE(firstStore, secondStore);
    store.undoStore(0, 5);
    EXPECT_EQ(Entry(store, 0, 5), firstStore);
    store.undoStore(0, 5);
    EXPECT_EQ(Entry(store, 0, 5), secondStore);

    // Recall a side entry, undo, redo.
    a.setRackParameter(3, 1, 4, 40);
    ASSERT_EQ(store.storeEntry(3, 7, 3 * 2 + 1), 0u);
    a.setRackParameter(3, 1, 4, 41);
    ASSERT_EQ(store.recallEntry(3, 7, 3 * 2 + 1) & 0x80000000u, 0u);
    int32_t v = 0;
    a.getRackParameter(&v, 3, 1, 4);
    EXPECT_EQ(v, 40);
    store.undoRecall(3, 3 * 2 + 1);
    a.getRackParameter(&v, 3, 1, 4);
    EXPECT_EQ(v, 41);
    store.undoRecall(3, 3 * 2 + 1);
    a.getRackParameter(&v, 3, 1, 4);
    EXPECT_EQ(v, 40);

    // Entry 0 of a Coral rack library: the plug-in's initial values.
    ASSERT_EQ(store.recallEntry(3, 0, 3 * 2 + 1), 0u);
    a.getRackParameter(&v, 3, 1, 4);
    EXPECT_EQ(v, 0);

    // Remove and restore.
    const auto kept = Entry(store, 3, 7);
    store.removeEntry(3, 7);
    EXPECT_TRUE(store.isEmpty(3, 7));
    store.restoreEntry(3, 7);
    EXPECT_EQ(Entry(store, 3, 7), kept);
}

// The follower's change marks of the rack memory, taken (cleared).
uint32_t TakeFollowerMarks(MMS::IField& field)
{
    uint32_t ids[8] = {};
    uint32_t indices[8] = {};
    uint32_t levels = 0;
    uint32_t marks = 0;
    while (!(field.getNextChangedAddressById(ids, indices, &levels, 8, nullptr, true, kFollowerClient) & 0x80000000u) &&
           levels != 0)
        ++marks;
    return marks;
}

TEST(RackStore, RecallingTheEmptyRackTakesBackWhatDiffersAndMarksNothingWhenNothingDoes)
{
    auto rack = StartRack();
    ASSERT_TRUE(rack);
    CoralRackMmsStore& store = rack->store();
    CKestrelParameterAccessor& a = rack->accessor();
    MMS::IField& field = rack->mixing();
    uint32_t size = 0;
    ASSERT_EQ(store.getEntrySize(&size, 0), 0u);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}},
        {"a value", [&] { a.setRackParameter(2, 1, 5, 77); }},
        {"a bypass", [&] { a.setRackBypass(4, 0, 1); }},
        {"a plug-in name", [&] { a.setRackPluginName(6, "Not A Plug-in"); }},
        {"a library name", [&] { a.setRackLibraryName(7, 1, "Kept"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        std::vector<uint8_t> before(size);
        ASSERT_EQ(store.exportCurrent(before.data(), size, 0, 0), 0u);
        const bool same = before == Entry(store, 0, 0);
        TakeFollowerMarks(field);

        ASSERT_EQ(store.recallEntry(0, 0, 0), 0u);

        // The rack holds the empty rack, the undo copy what it held before.
        std::vector<uint8_t> after(size), undo(size);
        ASSERT_EQ(store.exportCurrent(after.data(), size, 0, 0), 0u);
        EXPECT_EQ(after, Entry(store, 0, 0));
        ASSERT_EQ(store.readUndo(undo.data(), size, 0, 2), 0u);
        EXPECT_EQ(undo, before);
        int32_t value = -1;
        std::string name = "x";
        a.getRackParameter(&value, 2, 1, 5);
        EXPECT_EQ(value, 0);
        a.getRackBypass(&value, 4, 0);
        EXPECT_EQ(value, 0);
        a.getRackPluginName(&name, 6);
        EXPECT_EQ(name, "");
        // Only what changed is marked for the follower.
        EXPECT_EQ(TakeFollowerMarks(field) == 0, same);
    }

    // The rack's own image taken back changes, marks and answers nothing.
    a.setRackParameter(1, 0, 3, 12);
    std::vector<uint8_t> own(size);
    ASSERT_EQ(store.exportCurrent(own.data(), size, 0, 0), 0u);
    TakeFollowerMarks(field);
    EXPECT_EQ(store.importCurrent(own.data(), size, 0, 0), 0u);
    EXPECT_EQ(TakeFollowerMarks(field), 0u);
    std::vector<uint8_t> again(size);
    ASSERT_EQ(store.exportCurrent(again.data(), size, 0, 0), 0u);
    EXPECT_EQ(again, own);
}

TEST(RackStore, AnImageFromAFileIsCheckedBeforeAnEntryTakesIt)
{
    auto rack = StartRack();
    ASSERT_TRUE(rack);
    CoralRackMmsStore& store = rack->store();
    rack->accessor().setRackParameter(1, 0, 9, 99);
    ASSERT_EQ(store.storeEntry(0, 2, 0), 0u);
    const auto good = Entry(store, 0, 2);
    EXPECT_EQ(store.writeEntry(good.data(), uint32_t(good.size()), 0, 3), 0u);
    EXPECT_EQ(Entry(store, 0, 3), good);

    std::vector<uint8_t> damaged = good;
    std::memcpy(damaged.data() + 3, "XYZ", 3);  // no byte-order marker
    EXPECT_NE(store.writeEntry(damaged.data(), uint32_t(damaged.size()), 0, 4) & 0x80000000u, 0u);
    EXPECT_TRUE(store.isEmpty(0, 4));
    EXPECT_EQ(store.writeEntry(good.data(), uint32_t(good.size()) - 8, 0, 4), kFail);
    const std::vector<uint8_t> foreign(good.size(), 'M');
    EXPECT_NE(store.writeEntry(foreign.data(), uint32_t(foreign.size()), 0, 4) & 0x80000000u, 0u);
    EXPECT_TRUE(store.isEmpty(0, 4));
    // The same check alone, for a caller that must know before it stores anything.
    EXPECT_EQ(store.checkEntry(good.data(), uint32_t(good.size()), 0), 0u);
    EXPECT_NE(store.checkEntry(damaged.data(), uint32_t(damaged.size()), 0), 0u);
    EXPECT_NE(store.checkEntry(good.data(), uint32_t(good.size()) - 8, 0), 0u);
    EXPECT_TRUE(store.isEmpty(0, 4));
}

TEST(RackField, EveryRackParameterHasItsDefault)
{
    // A parameter without a default is reported on every start ("Parameters
    // without default value found."): the names start empty.
    ::testing::internal::CaptureStderr();
    auto rack = StartRack();
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(rack);
    EXPECT_EQ(log, "");
    std::string name = "stale";
    EXPECT_EQ(rack->accessor().getRackPluginName(&name, 7), 0u);
    EXPECT_EQ(name, "");
    EXPECT_EQ(rack->accessor().getRackLibraryName(&name, 7, 1), 0u);
    EXPECT_EQ(name, "");
}

TEST(RackStore, EffectParametersOfTheConsoleMemory)
{
    // kCoralEffect parameter -> rack accessor entry, side and number.
    using A = CKestrelParameterAccessor;
    struct Case {
        uint32_t parameter;
        uint32_t entry, side, number;
    };
    const Case cases[] = {
        {0, A::kPluginName, 0, 0}, {3, A::kPluginName, 0, 3}, {4, A::kBypass, 0, 0},     {5, A::kBypass, 1, 0},
        {6, A::kParameter, 0, 0},  {69, A::kParameter, 0, 63}, {70, A::kParameter, 1, 0}, {133, A::kParameter, 1, 63},
    };
    auto rack = StartRack();
    ASSERT_TRUE(rack);
    for (const Case& c : cases) {
        CoralRackMmsStore::EffectAddress a{99, 99, 99};
        ASSERT_EQ(rack->store().getEffectParameterAddress(&a, 705, c.parameter), 0u) << c.parameter;
        EXPECT_EQ(a.entry, c.entry) << c.parameter;
        EXPECT_EQ(a.side, c.side) << c.parameter;
        EXPECT_EQ(a.number, c.number) << c.parameter;
    }
    CoralRackMmsStore::EffectAddress a{};
    EXPECT_EQ(rack->store().getEffectParameterAddress(&a, 705, 134), kFail);
    EXPECT_EQ(rack->store().getEffectParameterAddress(&a, 704, 6), kFail);
}

// Rack slot (217) and plug-in list (216) values of a console memory.
class SlotMemory : public tq::ILiveValues {
public:
    SlotMemory()
    {
        for (uint32_t s = 0; s < 8; ++s)
            values[{217, s, 0}] = 255;
        for (uint32_t e = 0; e < 24; ++e)
            values[{216, e, 0}] = 255;
    }
    void SetSlot(uint32_t element, uint32_t channel, int32_t id, const char* name)
    {
        values[{element, channel, 0}] = id;
        char padded[8];
        std::memset(padded, ' ', 8);
        std::memcpy(padded, name, std::strlen(name));
        for (uint32_t w = 0; w < 2; ++w)
            values[{element, channel, 1 + w}] = int32_t(uint32_t(uint8_t(padded[4 * w])) << 24 |
                                                        uint32_t(uint8_t(padded[4 * w + 1])) << 16 |
                                                        uint32_t(uint8_t(padded[4 * w + 2])) << 8 |
                                                        uint8_t(padded[4 * w + 3]));
    }
    int32_t Value(uint32_t element, uint32_t instance, uint32_t param) const override
    {
        const auto it = values.find({element, instance, param});
        return it == values.end() ? 0 : it->second;
    }
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, int32_t> values;
};

uint32_t Master(uint32_t slot, const tq::ILiveValues& memory)
{
    uint32_t master = 99;
    EXPECT_EQ(getRackMasterSlot(&master, slot, &memory), 0u);
    return master;
}

TEST(RackGeometry, MasterSlotsAndOffsets)
{
    SlotMemory empty;
    for (uint32_t s = 0; s < 8; ++s)
        EXPECT_EQ(Master(s, empty), s);
    uint32_t master = 99;
    EXPECT_EQ(getRackMasterSlot(&master, 8, &empty), kFail);
    EXPECT_EQ(master, 99u);

    SlotMemory twoSlot;
    twoSlot.SetSlot(217, 4, 7, "Q58");
    EXPECT_EQ(Master(5, twoSlot), 4u);
    EXPECT_EQ(Master(4, twoSlot), 4u);
    uint32_t first = 0, offset = 0;
    getRackSlotOwner(&first, &offset, 5, 0, &twoSlot);
    EXPECT_EQ(offset, 32u);
    getRackSlotOwner(&first, &offset, 4, 0, &twoSlot);
    EXPECT_EQ(offset, 0u);

    SlotMemory oneSlot;
    oneSlot.SetSlot(217, 4, 7, "SXT2625");
    EXPECT_EQ(Master(5, oneSlot), 5u);

    // A blank slot name takes the plug-in list's name for the slot's id.
    SlotMemory listed;
    listed.SetSlot(217, 2, 12, "");
    listed.SetSlot(216, 5, 12, "Q58");
    EXPECT_EQ(Master(3, listed), 2u);
    char name[9] = {};
    getRackSlotPluginName(name, 2, &listed);
    EXPECT_STREQ(name, "Q58     ");
    SlotMemory unknown;
    unknown.SetSlot(217, 2, 13, "");
    getRackSlotPluginName(name, 2, &unknown);
    EXPECT_STREQ(name, "");
}

TEST(RackPlugins, DualMonoAndSpan)
{
    bool dual = true;
    uint32_t span = 0;
    EXPECT_EQ(isDualMonoPluginName(&dual, &span, "Lum-3C Dual"), 0u);
    EXPECT_TRUE(dual);
    EXPECT_EQ(span, 1u);
    EXPECT_EQ(isDualMonoPluginName(&dual, &span, "Q58 St"), 0u);
    EXPECT_FALSE(dual);
    EXPECT_EQ(span, 2u);
    EXPECT_EQ(isDualMonoPluginName(&dual, &span, "Sextant2625 St"), 0u);
    EXPECT_EQ(span, 1u);
    EXPECT_EQ(isDualMonoPluginName(&dual, &span, ""), kFail);
    EXPECT_FALSE(isCoralRackPluginName(""));
    // The span of a plug-in and the slot count of its type agree.
    for (const PluginDefinition& d : kPluginDefinitions) {
        uint32_t count = 0;
        getRackPluginSlotSize(d.typeName, &count);
        EXPECT_EQ(count, d.span) << d.displayName;
    }
}

TEST(TqRackStore, ImagesMasksAndSubtreesOfTheRackData)
{
    auto rack = StartRack();
    ASSERT_TRUE(rack);
    TqRackStore store(*rack, nullptr);
    CKestrelParameterAccessor& a = rack->accessor();
    ASSERT_TRUE(rack->mountRackPlugin(3, "Sextant2625 Dual"));
    a.setRackParameter(3, 0, 7, 70);
    a.setRackParameter(3, 1, 7, 71);
    a.setRackParameter(4, 1, 63, -9);
    a.setRackBypass(4, 1, 1);
    ASSERT_EQ(store.storeEntry(0, 6, 0), 0u);

    uint32_t size = 0;
    ASSERT_EQ(store.getEntrySize(&size, 0), 0u);
    std::vector<uint8_t> image(size);
    ASSERT_EQ(store.getData(image.data(), size, 0, 0), 0u);
    char name[17] = {};
    EXPECT_EQ(store.readSlotName(image.data(), size, 3, name), 0u);
    EXPECT_STREQ(name, "Sextant2625 Dual");
    int32_t v = 0;
    EXPECT_EQ(store.readEffectValue(image.data(), size, 0, 3, &v, nullptr), 0u);
    EXPECT_EQ(v, int32_t('S' << 24 | 'e' << 16 | 'x' << 8 | 't'));
    EXPECT_EQ(store.readEffectValue(image.data(), size, 70 + 63, 4, &v, nullptr), 0u);
    EXPECT_EQ(v, -9);
    EXPECT_EQ(store.readEffectValue(image.data(), size, 5, 4, &v, nullptr), 0u);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(store.readEffectValue(image.data(), size, 134, 4, &v, nullptr), kFail);

    // A recall that keeps the left side of slot 3.
    a.setRackParameter(3, 0, 7, 1);
    a.setRackParameter(3, 1, 7, 2);
    std::vector<uint8_t> mask = image;
    ASSERT_EQ(store.clearMask(mask.data(), size), 0u);
    ASSERT_EQ(store.markSubtree(mask.data(), size, vega::RackSubtree::Side, 3, 0), 0u);
    ASSERT_EQ(store.recallEntry(0, 6, 0, mask.data(), 5), 0u);
    a.getRackParameter(&v, 3, 0, 7);
    EXPECT_EQ(v, 1);
    a.getRackParameter(&v, 3, 1, 7);
    EXPECT_EQ(v, 71);

    // Copying one side between images.
    std::vector<uint8_t> target(size);
    ASSERT_EQ(store.getData(target.data(), size, 0, 0), 0u);
    ASSERT_EQ(store.copySubtree(target.data(), image.data(), size, vega::RackSubtree::Side, 3, 0), 0u);
    EXPECT_EQ(store.readEffectValue(target.data(), size, 6 + 7, 3, &v, nullptr), 0u);
    EXPECT_EQ(v, 70);
    EXPECT_EQ(store.markSubtree(mask.data(), size, vega::RackSubtree::Slot, 8, 0), kFail);
    const std::vector<uint8_t> garbage(size, 0x33);
    EXPECT_EQ(store.readSlotName(garbage.data(), size, 0, name), kFail);

    // Slot geometry from the memory given; none: every slot its own master.
    uint8_t master = 99;
    EXPECT_EQ(store.getRackMasterSlot(5, &master), 0u);
    EXPECT_EQ(master, 5);
    SlotMemory twoSlot;
    twoSlot.SetSlot(217, 4, 7, "Q58");
    store.SetMemory(&twoSlot);
    EXPECT_EQ(store.getRackMasterSlot(5, &master), 0u);
    EXPECT_EQ(master, 4);
}

} // namespace
