// The locking decorator every task reaches a library list through: the
// answers without a list, attaching once, and an edit that holds the list
// from loadItem to writeItem against another task.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

// A mutex that counts the calls to take it, so that a test sees another
// thread arrive at the lock.
struct ArrivalMutex : RecursiveMutex {
    std::atomic<int> arrivals{0};
    uint32_t lock() override
    {
        ++arrivals;
        return RecursiveMutex::lock();
    }
};

// A list that answers every operation with its own mark and notes whether
// the decorator's mutex was held while it ran.
struct MarkingList : ILibraryList {
    explicit MarkingList(const RecursiveMutex* held) : held_(held) {}
    ~MarkingList() override
    {
        if (gone)
            *gone = true;
    }
    uint32_t mark(const char* name)
    {
        calls.push_back(name);
        unguarded += held_ != nullptr && !held_->isHeldByCaller();
        return 0x4000 + uint32_t(std::strlen(name));
    }
    uint32_t getStoredItemCount() override { return mark("count"); }
    uint32_t store(const char*, const char*, uint32_t, const char*, uint32_t, const MMSFUNC::LibraryChannelMap*,
                   const char*, const char*, uint32_t, uint32_t, uint32_t, uint32_t) override
    {
        return mark("store");
    }
    uint32_t storeNew(ListItemHandle*, const ListItemHandle&) override { return mark("storeNew"); }
    uint32_t recall(const ListItemHandle&, const char*, uint32_t, uint32_t, const MMSFUNC::LibraryChannelMap*,
                    const char*, uint32_t, uint32_t, const MMSFUNC::LibraryRecallRecord*, void*) override
    {
        return mark("recall");
    }
    uint32_t recallSimple(const ListItemHandle&) override { return mark("recallSimple"); }
    uint32_t noOperation() override { return mark("noOperation"); }
    bool hasRecallInFlight() override { return mark("inFlight") != 0; }
    uint32_t setItemInfoString(const ListItemHandle&, const char*, const uint32_t*, uint32_t, const char*,
                               uint32_t) override
    {
        return mark("setInfoString");
    }
    uint32_t importItem(ILibraryList*, const char*, const char*, bool) override { return mark("import"); }
    uint32_t importItemAsNew(ILibraryList*, const ListItemHandle&, ListItemHandle*, bool) override
    {
        return mark("importAsNew");
    }
    uint32_t remove(const ListItemHandle&) override { return mark("remove"); }
    uint32_t getItemFileName(const ListItemHandle&, std::string* name) override
    {
        *name = "F.pst";
        return mark("fileName");
    }
    uint32_t requestItem(const ListItemHandle&) override { return mark("request"); }
    uint32_t getItemInfo(const ListItemHandle&, const char*, const uint32_t*, uint32_t, OVariant*,
                         uint32_t*) override
    {
        return mark("getInfo");
    }
    bool isItemReadOnly(const ListItemHandle&) override { return mark("readOnly") != 0; }
    bool isItemValid(const ListItemHandle&) override { return mark("valid") != 0; }
    std::string getDirectoryPath() const override { return const_cast<MarkingList*>(this)->mark("dir"), "D"; }
    ListItemHandle getItemHandle(int32_t index) const override
    {
        const_cast<MarkingList*>(this)->mark("handle");
        ListItemHandle h;
        h.index = index;
        return h;
    }
    uint32_t size() const override { return const_cast<MarkingList*>(this)->mark("size"); }
    ListItemHandle getCurrentItem() const override
    {
        const_cast<MarkingList*>(this)->mark("current");
        ListItemHandle h;
        h.index = 3;
        return h;
    }
    std::string getCurrentItemTitle() const override { return const_cast<MarkingList*>(this)->mark("title"), "T"; }
    uint32_t findItem(ListItemHandle*, const char*) override { return mark("find"); }
    uint32_t getItemNumber(const ListItemHandle&, char*, uint32_t) override { return mark("number"); }
    uint32_t refresh() override { return mark("refresh"); }
    uint32_t reloadFromList() override { return mark("reload"); }
    uint32_t checkModification() override { return mark("check"); }
    uint32_t startWatching() override { return mark("start"); }
    uint32_t stopWatching() override { return mark("stop"); }
    uint32_t removeAll() override { return mark("removeAll"); }
    bool isEditable() override { return mark("editable") == 0; }
    uint32_t collectUnusedFiles() override { return mark("collect"); }
    bool hasUnusedFiles() const override { return const_cast<MarkingList*>(this)->mark("hasUnused") != 0; }
    uint32_t removeFirstUnusedFile() override { return mark("removeFirst"); }
    uint32_t removeUnusedFiles() override { return mark("removeUnused"); }

    std::vector<std::string> calls;
    int unguarded = 0;
    bool* gone = nullptr;

private:
    const RecursiveMutex* held_;
};

// Every operation of the list interface, as a decorator's caller makes it:
// what it answers, in a form the test can compare.
std::vector<std::string> everyOperation(ILibraryList& list)
{
    ListItemHandle handle, out;
    std::string name;
    OVariant value;
    uint32_t result = 0;
    char number[8] = {};
    auto n = [](uint32_t r) { return std::to_string(r); };
    auto b = [](bool r) { return std::string(r ? "true" : "false"); };
    return {
        n(list.getStoredItemCount()),
        n(list.store("1", "InputChannel", 0, "t", 0, nullptr, "", "", 0, 0, 0, 0)),
        n(list.storeNew(&out, handle)),
        n(list.recall(handle, "InputChannel", 0, 0, nullptr, "", 0, 0, nullptr, nullptr)),
        n(list.recallSimple(handle)),
        n(list.noOperation()),
        b(list.hasRecallInFlight()),
        n(list.setItemInfo(handle, "Info/Title", nullptr, 0, value, 0)),
        n(list.setItemInfoString(handle, "Info/Title", nullptr, 0, "x", 0)),
        n(list.importItem(&list, "1", "2", false)),
        n(list.importItemAsNew(&list, handle, &out, false)),
        n(list.remove(handle)),
        n(list.getItemFileName(handle, &name)) + name,
        n(list.requestItem(handle)),
        n(list.getItemInfo(handle, "Info/Title", nullptr, 0, &value, &result)),
        b(list.isItemReadOnly(handle)),
        b(list.isItemValid(handle)),
        list.getDirectoryPath(),
        std::to_string(list.getItemHandle(4).index),
        n(list.size()),
        std::to_string(list.getCurrentItem().index),
        list.getCurrentItemTitle(),
        n(list.findItem(&out, "1")),
        n(list.getItemNumber(handle, number, sizeof number)),
        n(list.refresh()),
        n(list.reloadFromList()),
        n(list.checkModification()),
        n(list.startWatching()),
        n(list.stopWatching()),
        n(list.removeAll()),
        b(list.isEditable()),
        n(list.collectUnusedFiles()),
        b(list.hasUnusedFiles()),
        n(list.removeFirstUnusedFile()),
        n(list.removeUnusedFiles()),
    };
}

TEST(ExclusiveLibraryList, WithoutAListEveryCallAnswersNoListAndNeverBlocks)
{
    ExclusiveLibraryList empty;
    const std::string none = std::to_string(0x80000002u);
    const std::vector<std::string> expected = {
        none, none, none, none, none, none, "false", none, none, none, none, none, none, none, none,
        "false", "false", "", "-1", "0", "-1", "", none, none, none, none, none, none, none, none,
        "true", none, "false", none, none,
    };
    EXPECT_EQ(everyOperation(empty), expected);
    ListItemHandle handle;
    std::string name = "kept";
    EXPECT_EQ(empty.loadItem(handle), 0x80000002u);
    EXPECT_EQ(empty.writeItem(handle), 0x80000002u);
    EXPECT_EQ(empty.getItemFileName(handle, &name), 0x80000002u);
    EXPECT_EQ(name, "kept");
}

// Each operation reaches the wrapped list once, under the mutex, and hands
// its answer back unchanged; isEditable is the decorator's own.
TEST(ExclusiveLibraryList, EveryOperationIsForwardedUnderTheLock)
{
    RecursiveMutex mutex;
    MarkingList list(&mutex);
    ExclusiveLibraryList decorator(&list, &mutex);
    const std::vector<std::string> answers = everyOperation(decorator);
    MarkingList alone(nullptr);
    std::vector<std::string> direct = everyOperation(alone);
    direct[30] = "true";  // isEditable
    EXPECT_EQ(answers, direct);
    std::vector<std::string> reached = alone.calls;
    reached.erase(std::find(reached.begin(), reached.end(), "editable"));
    EXPECT_EQ(list.calls, reached);
    EXPECT_EQ(list.unguarded, 0);
    EXPECT_FALSE(mutex.isHeldByCaller());
}

// The wrapped list's actions reach the decorator's own observer with the
// decorator named as the list; the owner flag takes the list along.
TEST(ExclusiveLibraryList, ActionsReachTheOuterObserverAndTheOwnerTakesTheList)
{
    struct Observer : MMSFUNC::ILibraryListObserver {
        uint32_t onLibraryListAction(ILibraryList* list, const ListItemHandle& handle, uint32_t code, uint32_t arg,
                                     const void*) override
        {
            seen.push_back({list, handle.index, int32_t(code), int32_t(arg)});
            return 5;
        }
        struct Seen {
            ILibraryList* list;
            int32_t index, code, arg;
        };
        std::vector<Seen> seen;
    } outer;
    bool gone = false;
    auto* list = new MarkingList(nullptr);
    list->gone = &gone;
    {
        RecursiveMutex mutex;
        ExclusiveLibraryList decorator(list, &mutex);
        ListItemHandle handle;
        handle.index = 2;
        EXPECT_EQ(decorator.onLibraryListAction(list, handle, 4, 9, nullptr), 0u);  // no outer observer yet
        decorator.setObserver(&outer);
        EXPECT_EQ(decorator.onLibraryListAction(list, handle, 4, 9, nullptr), 5u);
        ASSERT_EQ(outer.seen.size(), 1u);
        EXPECT_EQ(outer.seen[0].list, &decorator);
        EXPECT_EQ(outer.seen[0].index, 2);
        EXPECT_EQ(outer.seen[0].code, 4);
        EXPECT_EQ(outer.seen[0].arg, 9);
        EXPECT_EQ(decorator.onListChanged(list, handle, 1, 0, nullptr), 0u);
        EXPECT_EQ(outer.seen.size(), 1u);
        EXPECT_FALSE(decorator.isOwner());
    }
    EXPECT_FALSE(gone);  // not the decorator's to delete
    {
        RecursiveMutex mutex;
        ExclusiveLibraryList decorator(list, &mutex);
        decorator.setOwner(true);
    }
    EXPECT_TRUE(gone);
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
    ArrivalMutex mutex;
    ExclusiveLibraryList decorator(&list, &mutex);
    ListItemHandle handle;

    ASSERT_EQ(decorator.loadItem(handle), 0u);
    // The editing task goes on using the list while it holds it.
    EXPECT_EQ(decorator.setItemInfo(handle, "Info/Title", nullptr, 0, OVariant("x", 2), 0), 0u);
    std::atomic<bool> reached{false};
    const int arrivals = mutex.arrivals;
    std::thread other([&] {
        decorator.getStoredItemCount();
        reached = true;
    });
    // The other task has come to the lock (or, were it not taken, through).
    while (mutex.arrivals == arrivals && !reached)
        std::this_thread::yield();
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
