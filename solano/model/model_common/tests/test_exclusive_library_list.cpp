// The locking decorator every task reaches a library list through: the
// answers without a list, attaching once, and an edit that holds the list
// from loadItem to writeItem against another task.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "scene_lists.h"

namespace {

using MMSFUNC::ExclusiveLibraryList;
using MMSFUNC::ILibraryList;
using MMSFUNC::ListItemHandle;
using MMSFUNC::RecursiveMutex;

// Counts the calls that reach it; loadItem answers what the test sets.
struct CountingList : ILibraryList {
    std::atomic<int> counted{0};
    uint32_t loadAnswer = 0;
    bool editable = false;
    uint32_t getStoredItemCount() override { return uint32_t(++counted); }
    uint32_t loadItem(const ListItemHandle&) override { return loadAnswer; }
    uint32_t writeItem(const ListItemHandle&) override { return 7; }
    uint32_t setItemInfo(const ListItemHandle&, const char*, const uint32_t*, uint32_t, const OVariant&,
                         uint32_t) override
    {
        return 0;
    }
    bool isEditable() override { return editable; }
};

TEST(ExclusiveLibraryList, WithoutAListEveryCallAnswersNoListAndNeverBlocks)
{
    ExclusiveLibraryList empty;
    ListItemHandle handle;
    std::string name = "kept";
    OVariant value;
    uint32_t result = 0;
    EXPECT_EQ(empty.getStoredItemCount(), 0x80000002u);
    EXPECT_EQ(empty.store("1", "InputChannel", 0, "t", 0, nullptr, "", "", 0, 0, 0, 0), 0x80000002u);
    EXPECT_EQ(empty.recall(handle, "InputChannel", 0, 0, nullptr, "", 0, 0, nullptr, nullptr), 0x80000002u);
    EXPECT_EQ(empty.findItem(&handle, "1"), 0x80000002u);
    EXPECT_EQ(empty.loadItem(handle), 0x80000002u);
    EXPECT_EQ(empty.writeItem(handle), 0x80000002u);
    EXPECT_EQ(empty.setItemInfo(handle, "Info/Title", nullptr, 0, value, 0), 0x80000002u);
    EXPECT_EQ(empty.getItemInfo(handle, "Info/Title", nullptr, 0, &value, &result), 0x80000002u);
    EXPECT_EQ(empty.getItemFileName(handle, &name), 0x80000002u);
    EXPECT_EQ(name, "kept");
    EXPECT_TRUE(empty.isEditable());
}

TEST(ExclusiveLibraryList, AttachesOnceAndAnswersEditableItself)
{
    CountingList first, second;
    RecursiveMutex mutex;
    ExclusiveLibraryList decorator;
    EXPECT_EQ(decorator.setList(nullptr, &mutex), 0x80000001u);
    EXPECT_EQ(decorator.setList(&first, &mutex), 0u);
    EXPECT_EQ(decorator.setList(&second, &mutex), 0x80000002u);
    EXPECT_EQ(decorator.getStoredItemCount(), 1u);
    EXPECT_EQ(first.counted, 1);
    EXPECT_EQ(second.counted, 0);
    // The wrapped list says no; the decorator is not asked through to it.
    EXPECT_TRUE(decorator.isEditable());
}

TEST(ExclusiveLibraryList, AnEditHoldsTheListFromLoadToWrite)
{
    CountingList list;
    RecursiveMutex mutex;
    ExclusiveLibraryList decorator(&list, &mutex);
    ListItemHandle handle;

    ASSERT_EQ(decorator.loadItem(handle), 0u);
    // The editing task goes on using the list while it holds it.
    EXPECT_EQ(decorator.setItemInfo(handle, "Info/Title", nullptr, 0, OVariant("x", 2), 0), 0u);
    std::atomic<bool> reached{false};
    std::thread other([&] {
        decorator.getStoredItemCount();
        reached = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(reached);
    EXPECT_EQ(list.counted, 0);
    EXPECT_EQ(decorator.writeItem(handle), 7u);  // the wrapped list's answer
    other.join();
    EXPECT_TRUE(reached);
    // The lock is free again: not held by this thread any more.
    EXPECT_EQ(mutex.unlock(), 0x8000000Au);

    // A failed load gives the lock back at once.
    list.loadAnswer = 0x80000000u;
    EXPECT_EQ(decorator.loadItem(handle), 0x80000000u);
    EXPECT_EQ(mutex.unlock(), 0x8000000Au);
    std::thread after([&] { decorator.getStoredItemCount(); });
    after.join();
    EXPECT_EQ(list.counted, 2);
}

} // namespace
