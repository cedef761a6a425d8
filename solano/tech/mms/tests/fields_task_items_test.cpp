// The per-root task table: registration counting, marking rules, banks and
// the task chain the trigger walks.
#include <gtest/gtest.h>

#include <vector>

#include "BitField.h"
#include "SharedMemWrapper.h"
#include "TaskItemList.h"

namespace {

using MMS::TaskItemList;

class TaskItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(list.createTable(&heap), 0u);
        ASSERT_EQ(list.setChangeBitmapSize(2), 0u);
        ASSERT_EQ(list.setCollectionBitmapSize(1), 0u);
    }
    void TearDown() override { EXPECT_EQ(list.releaseAll(&heap), 0u); }

    std::vector<uint32_t> chain() const
    {
        std::vector<uint32_t> ids;
        const MMS::TaskChain c = list.getTaskChain();
        for (const MMS::TaskRecord* r = c.firstRecord(); r; r = c.next(r))
            ids.push_back(r->taskId);
        return ids;
    }

    MMS::SharedMemWrapper heap;
    TaskItemList list;
};

TEST_F(TaskItems, RegistrationIsCounted)
{
    ASSERT_EQ(list.registerTask(&heap, 0, 7, 1, 0, 0), 0u);
    ASSERT_EQ(list.registerTask(&heap, 0, 7, 1, 0, 0), 0u);
    EXPECT_EQ(list.getTaskCount(), 1u);
    list.unregisterTask(&heap, 7);
    EXPECT_NE(list.getTaskDirtyMem(7), nullptr);
    list.unregisterTask(&heap, 7);
    EXPECT_EQ(list.getTaskDirtyMem(7), nullptr);
    EXPECT_EQ(list.unregisterTask(&heap, 7), 0u);  // unknown task: no failure
    EXPECT_EQ(list.getTaskFlag(7), 0x80000007u);
}

TEST_F(TaskItems, RefusesBadRegistrations)
{
    EXPECT_EQ(list.registerTask(&heap, 0, 1, 0, 0, 0), 0x80000002u);  // no bank
    EXPECT_EQ(list.registerTask(&heap, 0, 1, 2, 2, 0), 0x80000002u);  // write index past the banks
    EXPECT_EQ(list.registerTask(&heap, 0, 1, 2, 0, 2), 0x80000002u);
    TaskItemList noTable;
    EXPECT_EQ(noTable.registerTask(&heap, 0, 1, 1, 0, 0), 0x80000002u);
    EXPECT_EQ(noTable.createTable(nullptr), 0x80000001u);
    EXPECT_EQ(list.setChangeBitmapSize(4), 0x80000002u);  // size set already
    EXPECT_EQ(list.adoptTable(list.getTableHeader()), 0x80000002u);
}

TEST_F(TaskItems, MarkingSkipsWriterAndMaskedTasks)
{
    list.registerTask(&heap, 0, 3, 1, 0, 0);
    list.registerTask(&heap, 0, 5, 1, 0, 0);
    list.registerTask(&heap, 4, 9, 1, 0, 0);  // task mask 4

    struct Case {
        uint32_t mask;
        bool notifyWriter;
        bool marks3, marks5, marks9;
    } cases[] = {
        {0, false, false, true, true},
        {0, true, true, true, true},
        {4, false, false, true, false},  // change kind shares bit 2 with task 9's mask
        {1, true, true, true, true},
    };
    uint32_t bit = 0;
    for (const Case& c : cases) {
        list.setDirtyFlag(c.mask, bit, 3, c.notifyWriter, false);
        EXPECT_EQ(mms_isFilterBitSet(list.getTaskDirtyMem(3), bit), c.marks3) << bit;
        EXPECT_EQ(mms_isFilterBitSet(list.getTaskDirtyMem(5), bit), c.marks5) << bit;
        EXPECT_EQ(mms_isFilterBitSet(list.getTaskDirtyMem(9), bit), c.marks9) << bit;
        ++bit;
    }
    EXPECT_FALSE(mms_isFilterBitSet(list.getLocalChangeBitmap(), 0));
    list.setDirtyFlag(0, 12, 3, false, true);
    EXPECT_TRUE(mms_isFilterBitSet(list.getLocalChangeBitmap(), 12));

    list.setImportFlag(0, 2, 3, false);
    list.setSearchFlag(0, 0, 3, false);
    EXPECT_TRUE(mms_isFilterBitSet(list.getImportBitmap(5), 2));
    EXPECT_FALSE(mms_isFilterBitSet(list.getImportBitmap(3), 2));
    uint8_t pending = 9;
    EXPECT_EQ(list.hasPendingChanges(&pending, 5), 0u);
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(list.hasPendingChanges(&pending, 3), 0u);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(list.hasPendingChanges(&pending, 42), 0x80000002u);
}

TEST_F(TaskItems, BanksRotateIndependently)
{
    list.registerTask(&heap, 0, 1, 2, 0, 0);
    list.registerTask(&heap, 0, 2, 1, 0, 0);
    uint8_t* bank0 = list.getTaskDirtyMem(1);
    EXPECT_EQ(list.selectWriteBitmap(1, 1), 0u);
    list.setDirtyFlag(0, 0, 2, false, false);
    EXPECT_FALSE(mms_isFilterBitSet(list.getTaskDirtyMem(1), 0));  // still reading bank 0
    EXPECT_EQ(list.getTaskDirtyMem(1), bank0);
    EXPECT_EQ(list.selectReadBitmap(1, 1), 0u);
    EXPECT_TRUE(mms_isFilterBitSet(list.getTaskDirtyMem(1), 0));
    EXPECT_EQ(list.getTaskDirtyMem(1), list.getTaskWriteMem(1));
    EXPECT_EQ(list.selectReadBitmap(1, 3), 0u);  // modulo the bank count
    EXPECT_EQ(list.getTaskDirtyMem(1), list.getTaskWriteMem(1));
    EXPECT_EQ(list.selectReadBitmap(99, 0), 0x80000007u);

    // setAllChanged fills bitmap 0 whatever the read index says.
    EXPECT_EQ(list.setAllChanged(1), 0u);
    EXPECT_EQ(bank0[0], 0xFF);
    EXPECT_EQ(bank0[1], 0xFF);
    EXPECT_EQ(list.clearAllChanged(1), 0u);
    EXPECT_EQ(bank0[0], 0x00);
    EXPECT_EQ(list.setAllChanged(99), 0x80000002u);
}

TEST_F(TaskItems, ChainSurvivesRemovalOfAnyEntry)
{
    for (uint32_t id : {10u, 20u, 30u})
        list.registerTask(&heap, 0, id, 1, 0, 0);
    EXPECT_EQ(chain(), (std::vector<uint32_t>{10, 20, 30}));
    list.unregisterTask(&heap, 20);
    EXPECT_EQ(chain(), (std::vector<uint32_t>{10, 30}));
    list.registerTask(&heap, 0, 40, 1, 0, 0);
    EXPECT_EQ(chain(), (std::vector<uint32_t>{10, 30, 40}));
    list.unregisterTask(&heap, 10);
    EXPECT_EQ(chain(), (std::vector<uint32_t>{30, 40}));
    list.unregisterTask(&heap, 40);
    EXPECT_EQ(chain(), (std::vector<uint32_t>{30}));

    uint32_t id = 0;
    EXPECT_NE(list.getReadBitmapAt(0, &id), nullptr);
    EXPECT_EQ(id, 30u);
    EXPECT_EQ(list.getReadBitmapAt(1, &id), nullptr);

    EXPECT_EQ(list.setTaskFlag(1, 30), 0u);
    EXPECT_EQ(list.getTaskFlag(30), 1u);
}

TEST(TaskItemsShared, AdoptedTableSeesTheOwnersEntries)
{
    MMS::SharedMemWrapper heap;
    TaskItemList owner;
    owner.createTable(&heap);
    owner.setChangeBitmapSize(1);
    owner.registerTask(&heap, 0, 8, 1, 0, 0);
    TaskItemList attached;
    ASSERT_EQ(attached.adoptTable(owner.getTableHeader()), 0u);
    attached.setChangeBitmapSize(1);
    attached.setDirtyFlag(0, 1, 0, false, false);
    EXPECT_TRUE(mms_isFilterBitSet(owner.getTaskDirtyMem(8), 1));
    EXPECT_EQ(owner.releaseAll(&heap), 0u);
}

TEST(DirtyFlagHolder, ForwardsItsWriteContext)
{
    MMS::SharedMemWrapper heap;
    TaskItemList list;
    list.createTable(&heap);
    list.setChangeBitmapSize(1);
    list.setCollectionBitmapSize(1);
    list.registerTask(&heap, 0, 1, 1, 0, 0);
    list.registerTask(&heap, 0, 2, 1, 0, 0);
    MMS::DirtyFlagHolder holder(&list, 0, false, 1);
    holder.setMarkLocal(true);
    holder.markChange(3);
    holder.markImport(4);
    holder.markSearch(5);
    EXPECT_FALSE(mms_isFilterBitSet(list.getTaskDirtyMem(1), 3));
    EXPECT_TRUE(mms_isFilterBitSet(list.getTaskDirtyMem(2), 3));
    EXPECT_TRUE(mms_isFilterBitSet(list.getLocalChangeBitmap(), 3));
    EXPECT_TRUE(mms_isFilterBitSet(list.getImportBitmap(2), 4));
    EXPECT_TRUE(mms_isFilterBitSet(list.getSearchBitmap(2), 5));
    MMS::DirtyFlagHolder none(nullptr, 0, false, 1);
    EXPECT_EQ(none.markChange(0), 0x80000002u);
    list.releaseAll(&heap);
}

// The marks an import takes with its bitmaps looked up once equal those of
// the holder walking the table for every mark: per task and bank, in the
// import and search bitmaps and in the local bitmap.
TEST(HeldMarks, MarkWhatTheHolderMarks)
{
    struct Side {
        MMS::SharedMemWrapper heap;
        TaskItemList list;
    };
    const uint32_t tasks[] = {3, 5, 9, 11};
    auto prepare = [&](Side& s) {
        ASSERT_EQ(s.list.createTable(&s.heap), 0u);
        ASSERT_EQ(s.list.setChangeBitmapSize(4), 0u);
        ASSERT_EQ(s.list.setCollectionBitmapSize(2), 0u);
        ASSERT_EQ(s.list.registerTask(&s.heap, 0, 3, 1, 0, 0), 0u);
        ASSERT_EQ(s.list.registerTask(&s.heap, 0, 5, 2, 1, 0), 0u);   // writes to its second bank
        ASSERT_EQ(s.list.registerTask(&s.heap, 4, 9, 1, 0, 0), 0u);   // task mask 4
        ASSERT_EQ(s.list.registerTask(&s.heap, 3, 11, 2, 0, 1), 0u);  // task mask 3, reads bank 1
    };
    // Every bank of every task, then the import, search and local bitmaps.
    auto snapshot = [&](TaskItemList& list) {
        std::vector<uint8_t> out;
        for (uint32_t t : tasks) {
            for (uint32_t bank = 0; bank < 2; ++bank) {
                list.selectReadBitmap(t, bank);
                const uint8_t* b = list.getTaskDirtyMem(t);
                out.insert(out.end(), b, b + 4);
            }
            list.selectReadBitmap(t, t == 11 ? 1 : 0);
            out.insert(out.end(), list.getImportBitmap(t), list.getImportBitmap(t) + 2);
            out.insert(out.end(), list.getSearchBitmap(t), list.getSearchBitmap(t) + 2);
        }
        out.insert(out.end(), list.getLocalChangeBitmap(), list.getLocalChangeBitmap() + 4);
        return out;
    };
    struct Case {
        uint32_t mask;
        bool notifyWriter;
        uint32_t writer;
        bool markLocal;
    } cases[] = {
        {0, false, 3, false}, {0, true, 3, false}, {4, false, 5, false}, {1, true, 11, true},
        {2, false, 99, true}, {8, false, 9, false},
    };
    const uint32_t changeBits[] = {0, 1, 7, 8, 13, 31};
    // Each bit and the next are marked: the last is the bitmap's last bit (2 bytes).
    const uint32_t collectionBits[] = {0, 5, 14};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " writer " << c.writer << " notify "
                                          << c.notifyWriter << " local " << c.markLocal);
        Side walked, held, untouched;
        prepare(walked);
        prepare(held);
        prepare(untouched);
        MMS::DirtyFlagHolder holder(&walked.list, c.mask, c.notifyWriter, c.writer);
        holder.setMarkLocal(c.markLocal);
        MMS::DirtyFlagHolder source(&held.list, c.mask, c.notifyWriter, c.writer);
        source.setMarkLocal(c.markLocal);
        MMS::HeldMarks marks(source);
        for (uint32_t bit : changeBits) {
            EXPECT_EQ(holder.markChange(bit), 0u);
            EXPECT_EQ(marks.markChange(bit), 0u);
        }
        for (uint32_t bit : collectionBits) {
            holder.markImport(bit);
            marks.import(bit);
            holder.markSearch(bit + 1);
            marks.search(bit);
            marks.search(bit + 1);
            holder.markSearch(bit);
        }
        EXPECT_EQ(snapshot(held.list), snapshot(walked.list));
        // Not a vacuous match: the marks reached some bitmaps.
        EXPECT_NE(snapshot(held.list), snapshot(untouched.list));
        walked.list.releaseAll(&walked.heap);
        held.list.releaseAll(&held.heap);
        untouched.list.releaseAll(&untouched.heap);
    }
    // Without a list nothing is marked and every mark says so, as the holder's.
    MMS::DirtyFlagHolder none(nullptr, 0, false, 1);
    MMS::HeldMarks noMarks(none);
    EXPECT_EQ(noMarks.markChange(0), none.markChange(0));
}

} // namespace
