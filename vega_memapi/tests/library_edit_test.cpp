// Undo of store and the editing of the scene list: copy, cut, paste, insert,
// delete, their undo, the order table and the read-only boundary.
#include <gtest/gtest.h>

#include <cstring>

#include "library_fixture.h"

namespace vega::test {
namespace {

constexpr uint32_t kAll = 8191;

class SceneList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(f.Init(), 0) << f.memory->GetInitError();
        // Scenes 1-4 hold levels 101-104 on channel 0 and their number as title.
        for (uint32_t e = 1; e <= 4; ++e) {
            f.SetLevel(0, int32_t(100 + e));
            f.SetCurrentTitle(kLibScenes, ("Scene " + std::to_string(e)).c_str());
            ASSERT_EQ(L()->StoreEntry(0, 0, e, kAll, 0), kMemOk);
        }
    }
    CLibraryBase* L() { return f.Lib(kLibScenes); }
    int32_t LevelOf(uint32_t entry)
    {
        int32_t v = -1;
        L()->GetEntryValue(entry, eLevels, 0, 0, &v);
        return v;
    }
    std::vector<uint16_t> Order()
    {
        std::vector<uint8_t> raw(L()->GetOrderTableSize());
        L()->GetOrderTable(raw.data(), uint32_t(raw.size()));
        std::vector<uint16_t> out;
        for (uint32_t i = 0; i + 2 < raw.size(); i += 2) out.push_back(LoadBE16(raw.data() + i));
        return out;
    }
    LibraryFixture f;
};

TEST_F(SceneList, InsertNeedsAClipboardAndShiftsTheListDown)
{
    EXPECT_EQ(L()->InsertEntry(2, kAll, 0), kMemNotSupported);
    // The last entry holds data that the insert pushes out of the list.
    f.SetLevel(0, 999);
    ASSERT_EQ(L()->StoreEntry(0, 0, kSceneLast, kAll, 0), kMemOk);
    const std::vector<uint16_t> before = Order();
    ASSERT_EQ(L()->CopyEntry(4, kAll, 0), kMemOk);
    ASSERT_EQ(L()->InsertEntry(2, kAll, 0), kMemOk);
    EXPECT_EQ(LevelOf(1), 101);
    EXPECT_EQ(LevelOf(2), 104);  // the copy
    EXPECT_EQ(LevelOf(3), 102);
    EXPECT_EQ(LevelOf(5), 104);
    EXPECT_FALSE(L()->HasData(kSceneLast));  // its slot now holds the inserted copy at 2
    ASSERT_EQ(L()->UndoEdit(kAll, 0), kMemOk);
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(LevelOf(2), 102);
    EXPECT_EQ(LevelOf(kSceneLast), 999);
}

TEST_F(SceneList, CutThenUndoRestoresOrderAndRecordAndKeepsTheClipboard)
{
    const std::vector<uint16_t> before = Order();
    ASSERT_EQ(L()->CutEntry(2, false, kAll, 0), kMemOk);
    EXPECT_EQ(LevelOf(2), 103);  // the list moved up
    EXPECT_EQ(f.Status(kLibScenes, kStatusClipboard), 1);
    ASSERT_EQ(L()->UndoEdit(kAll, 0), kMemOk);
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(LevelOf(2), 102);
    EXPECT_TRUE(L()->HasData(2));
    EXPECT_EQ(f.Status(kLibScenes, kStatusClipboard), 1);
    ASSERT_EQ(L()->PasteEntry(6, kAll, 0), kMemOk);  // the clipboard is still there
    EXPECT_EQ(LevelOf(6), 102);
}

TEST_F(SceneList, CutOfAnEmptyEntryInsertsAnEmptyEntry)
{
    ASSERT_EQ(L()->CutEntry(7, false, kAll, 0), kMemOk);
    EXPECT_EQ(f.Status(kLibScenes, kStatusClipboard), 2);
    ASSERT_EQ(L()->InsertEntry(1, kAll, 0), kMemOk);
    EXPECT_FALSE(L()->HasData(1));
    EXPECT_EQ(LevelOf(2), 101);
}

TEST_F(SceneList, PasteAndDeleteWithUndo)
{
    ASSERT_EQ(L()->CopyEntry(1, kAll, 0), kMemOk);
    ASSERT_EQ(L()->PasteEntry(3, kAll, 0), kMemOk);
    EXPECT_EQ(LevelOf(3), 101);
    ASSERT_EQ(L()->UndoEdit(kAll, 0), kMemOk);
    EXPECT_EQ(LevelOf(3), 103);
    ASSERT_EQ(L()->DeleteEntry(4, false, kAll, 0), kMemOk);
    EXPECT_FALSE(L()->HasData(4));
    ASSERT_EQ(L()->UndoEdit(kAll, 0), kMemOk);
    EXPECT_TRUE(L()->HasData(4));
    EXPECT_EQ(LevelOf(4), 104);
    EXPECT_EQ(L()->UndoEdit(kAll, 0), kMemNotSupported);  // nothing left to undo
    ASSERT_EQ(L()->SetProtect(3, true, kAll, 0), kMemOk);
    EXPECT_EQ(L()->PasteEntry(3, kAll, 0), kMemProtected);
    EXPECT_EQ(L()->DeleteEntry(3, false, kAll, 0), kMemProtected);
    EXPECT_EQ(L()->DeleteEntry(3, true, kAll, 0), kMemOk);
}

TEST_F(SceneList, ReadOnlyBoundaryGuardsTheFirstEntries)
{
    EXPECT_EQ(L()->SetReadOnlyBoundary(0, kAll), kMemOk);
    ASSERT_EQ(L()->SetReadOnlyBoundary(2, kAll), kMemOk);
    EXPECT_EQ(L()->GetReadOnlyBoundary(), 2);
    EXPECT_TRUE(L()->IsProtected(1));  // protected on the way
    for (uint32_t e : {0u, 1u, 2u}) {
        SCOPED_TRACE(e);
        EXPECT_EQ(L()->CutEntry(e, true, kAll, 0), kMemOutOfRange);
        EXPECT_EQ(L()->DeleteEntry(e, true, kAll, 0), kMemOutOfRange);
        EXPECT_EQ(L()->StoreEntry(0, 0, e, kAll, 0), kMemReadOnly);
    }
    EXPECT_EQ(L()->CopyEntry(1, kAll, 0), kMemOk);  // copying is reading
    ASSERT_EQ(L()->PasteEntry(3, kAll, 0), kMemOk);
    ASSERT_EQ(L()->SetReadOnlyBoundary(3, kAll), kMemOk);
    EXPECT_EQ(L()->UndoEdit(kAll, 0), kMemNotSupported);  // its entry is read-only now
    EXPECT_EQ(L()->SetReadOnlyBoundary(0xFFFF, kAll), kMemOutOfRange);
}

TEST(SceneListBoundary, BelowTheLastPresetIsRefused)
{
    LibraryFixture f;
    ASSERT_EQ(f.Init(), 0);
    CLibraryBase* presets = f.Lib(kLibPresets);
    EXPECT_EQ(presets->SetReadOnlyBoundary(3, 8191), kMemNotSupported);  // no edit state
    EXPECT_EQ(presets->GetReadOnlyBoundary(), 2);
    EXPECT_EQ(f.Lib(kLibScenes)->SetReadOnlyBoundary(kSceneLast + 1, 8191), kMemOutOfRange);
}

TEST_F(SceneList, StoreUndoTwiceLeavesTheStoredEntry)
{
    f.SetLevel(0, 500);
    ASSERT_EQ(L()->StoreEntry(0, 0, 2, kAll, 0), kMemOk);
    EXPECT_EQ(f.Status(kLibScenes, kStatusStoreUndoEntry), 2);
    ASSERT_EQ(L()->UndoStore(kAll, 0), kMemOk);
    EXPECT_EQ(LevelOf(2), 102);
    ASSERT_EQ(L()->UndoStore(kAll, 0), kMemOk);
    EXPECT_EQ(LevelOf(2), 500);
    ASSERT_EQ(L()->StoreEntry(0, 0, 9, kAll, 0), kMemOk);  // an empty entry: nothing to undo
    EXPECT_EQ(L()->UndoStore(kAll, 0), kMemNotSupported);
}

TEST_F(SceneList, OrderTableSizeAndContentAreChecked)
{
    ASSERT_EQ(L()->GetOrderTableSize(), 604u);
    std::vector<uint8_t> table(604);
    ASSERT_EQ(L()->GetOrderTable(table.data(), 603), kMemBufferTooSmall);
    ASSERT_EQ(L()->GetOrderTable(table.data(), 604), kMemOk);
    EXPECT_EQ(L()->SetOrderTable(table.data(), 603), kLibWrongSize);
    // Swap entries 1 and 2.
    std::swap(table[2], table[4]);
    std::swap(table[3], table[5]);
    ASSERT_EQ(L()->SetOrderTable(table.data(), 604), kMemOk);
    EXPECT_EQ(LevelOf(1), 102);
    EXPECT_EQ(LevelOf(2), 101);
    // Storage indexes outside the list, or used twice, never reach the records.
    std::vector<uint8_t> bad = table;
    StoreBE16(bad.data() + 6, 301);
    EXPECT_EQ(L()->SetOrderTable(bad.data(), 604), kMemOutOfRange);
    bad = table;
    StoreBE16(bad.data() + 6, 1);
    EXPECT_EQ(L()->SetOrderTable(bad.data(), 604), kMemOutOfRange);
    EXPECT_EQ(LevelOf(1), 102);
}

// Insert finds the record of the slot it reuses before it changes anything:
// with a damaged order table it refuses and leaves undo and order alone.
TEST_F(SceneList, InsertRefusedBeforeItChangesAnything)
{
    f.SetLevel(0, 1);
    ASSERT_EQ(L()->StoreEntry(0, 0, 1, kAll, 0), kMemOk);  // store undo of entry 1
    ASSERT_EQ(L()->CopyEntry(2, kAll, 0), kMemOk);
    uint8_t* order = f.memory->GetAreaData(kAreaOrder);
    std::vector<uint8_t> table(604);
    ASSERT_EQ(L()->GetOrderTable(table.data(), 604), kMemOk);
    ASSERT_EQ(std::memcmp(order, table.data(), 604), 0);
    StoreBE16(order + 2 * kSceneLast, 0x7777);
    const std::vector<uint16_t> before = Order();
    EXPECT_EQ(L()->InsertEntry(3, kAll, 0), kMemOutOfRange);
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(f.Status(kLibScenes, kStatusUndoBits) & kUndoStore, int32_t(kUndoStore));
    EXPECT_FALSE(L()->HasData(kSceneLast));
}

}  // namespace
}  // namespace vega::test
