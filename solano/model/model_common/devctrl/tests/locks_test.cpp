// Parameter locks and the change notifier: the shared slots, recursion of
// the write and access levels, unlocks by strangers, and who is woken by a
// change.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "PrmSemaphore.h"
#include "registry_support.h"

using namespace devctrl_test;
using DeviceControl::PrmNotifier;
using DeviceControl::PrmSemaphore;
using DeviceControl::PrmSemaphoreCollection;

TEST(ParameterLocks, SlotsAreSharedAndBoundByTheirFirstRequest)
{
    auto& table = PrmSemaphoreCollection::getInstance();
    EXPECT_EQ(table.get(31, 1), nullptr);
    EXPECT_EQ(table.get(1, 31), nullptr);
    EXPECT_NE(table.get(30, 1), nullptr);
    PrmSemaphore* five = table.get(5, 7);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(table.get(5, 9), five);
    EXPECT_EQ(five->semaphoreId(), 7);
}

TEST(ParameterLocks, AccessLevelIsRecursiveAndReleasedOnceAtTheEnd)
{
    PrmSemaphore lock(0, 1);
    ASSERT_EQ(lock.lock(), 0u);
    ASSERT_EQ(lock.lock(), 0u);
    ASSERT_EQ(lock.lock(), 0u);
    EXPECT_EQ(lock.depth(3), 2);
    EXPECT_EQ(lock.unlock(), 0u);
    EXPECT_EQ(lock.unlock(), 0u);
    EXPECT_EQ(lock.accessReleases(), 0u);
    EXPECT_EQ(lock.unlock(), 0u);
    EXPECT_EQ(lock.accessReleases(), 1u);
    EXPECT_EQ(lock.owner(3), PrmSemaphore::kFree);
    EXPECT_EQ(lock.unlock(), 0x80000000u);

    // Another thread waits for it, then holds it alone.
    ASSERT_EQ(lock.lock(), 0u);
    std::atomic<bool> got{false};
    std::thread other([&] {
        EXPECT_EQ(lock.lock(), 0u);
        got = true;
        EXPECT_EQ(lock.unlock(), 0u);
    });
    oswrap_sleep(20);
    EXPECT_FALSE(got.load());
    EXPECT_EQ(lock.unlock(), 0u);
    other.join();
    EXPECT_TRUE(got.load());
}

TEST(ParameterLocks, WriteLevelIsTheOwnersAlone)
{
    PrmSemaphore lock(0, 1);
    ASSERT_EQ(lock.lockWrite(), 0u);
    ASSERT_EQ(lock.lockWrite(), 0u);
    std::thread stranger([&] { EXPECT_EQ(lock.unlockWrite(), 0x80000000u); });
    stranger.join();
    EXPECT_EQ(lock.depth(2), 1);
    EXPECT_EQ(lock.unlockWrite(), 0u);
    EXPECT_EQ(lock.unlockWrite(), 0u);
    EXPECT_EQ(lock.owner(2), PrmSemaphore::kFree);
    // Readers share level 1; a reader asking to write is refused, not hung.
    ASSERT_EQ(lock.lockRead(), 0u);
    std::thread reader([&] {
        EXPECT_EQ(lock.lockRead(), 0u);
        EXPECT_EQ(lock.unlockRead(), 0u);
    });
    reader.join();
    EXPECT_EQ(lock.unlockRead(), 0u);
}

// Readers on several threads share the read level while a writer takes
// the write level: no reader ever sees a half-made change, and the read
// level's owner note names a holder while held and no one after.
TEST(ParameterLocks, ReadersNeverMeetAWriterHalfway)
{
    PrmSemaphore lock(0, 1);
    ASSERT_EQ(lock.lockRead(), 0u);
    EXPECT_NE(lock.owner(1), PrmSemaphore::kFree);
    EXPECT_EQ(lock.depth(1), 0);
    EXPECT_EQ(lock.unlockRead(), 0u);
    EXPECT_EQ(lock.owner(1), PrmSemaphore::kFree);

    int first = 0, second = 0;  // guarded by the lock: equal outside a write
    std::atomic<bool> torn{false}, failed{false};
    constexpr int kRounds = 2000;
    std::thread writer([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (lock.lockWrite() != 0) {
                failed = true;
                return;
            }
            ++first;
            ++second;
            if (lock.unlockWrite() != 0)
                failed = true;
        }
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                if (lock.lockRead() != 0) {
                    failed = true;
                    return;
                }
                if (first != second)
                    torn = true;
                if (lock.unlockRead() != 0)
                    failed = true;
            }
        });
    writer.join();
    for (std::thread& r : readers)
        r.join();
    EXPECT_FALSE(failed.load());
    EXPECT_FALSE(torn.load());
    EXPECT_EQ(first, kRounds);
    EXPECT_EQ(lock.owner(1), PrmSemaphore::kFree);
    EXPECT_EQ(lock.owner(2), PrmSemaphore::kFree);
}

// A memory operation whose lock cannot be taken fails with the lock's
// answer and writes nothing: here a reader asks to write while another
// reader shares the memory, which the lock refuses at once.
TEST(ParameterLocks, AMemoryOperationWhoseLockIsRefusedFailsAndWritesNothing)
{
    PrmSemaphore lock(0, 1);
    MMS::Field field(nullptr, &lock);
    defineMixing(field);
    const uint32_t idx[2] = {0, 0};
    auto level = [&] {
        OVariant v;
        field.getPrm(&v, nullptr, "Mixing", "InputChannel/Level", 18, idx, 2, false, 0);
        return int(v.getInteger());
    };
    const int before = level();
    ASSERT_NE(before, 500);

    ASSERT_EQ(lock.lockRead(), 0u);
    std::mutex gate;
    std::condition_variable changed;
    bool sharing = false, done = false;
    std::thread reader([&] {
        EXPECT_EQ(lock.lockRead(), 0u);
        std::unique_lock<std::mutex> g(gate);
        sharing = true;
        changed.notify_all();
        changed.wait(g, [&] { return done; });
        EXPECT_EQ(lock.unlockRead(), 0u);
    });
    {
        std::unique_lock<std::mutex> g(gate);
        changed.wait(g, [&] { return sharing; });
    }
    EXPECT_EQ(field.setPrm(OVariant(500), "Mixing", "InputChannel/Level", 18, idx, 2, false, 0, 1, 0, nullptr),
              0x80000000u);
    EXPECT_EQ(level(), before) << "written beside a reader";
    EXPECT_EQ(lock.owner(3), PrmSemaphore::kFree) << "the access level taken first is given back";
    {
        std::lock_guard<std::mutex> g(gate);
        done = true;
    }
    changed.notify_all();
    reader.join();
    EXPECT_EQ(lock.unlockRead(), 0u);
    // Alone again, the same write goes through.
    EXPECT_FALSE(MMS::isFailure(
        field.setPrm(OVariant(500), "Mixing", "InputChannel/Level", 18, idx, 2, false, 0, 1, 0, nullptr)));
    EXPECT_EQ(level(), 500);
}

// Tasks 40, 41 and 42 exist in the kernel's table, subscribed in a chain;
// the notifier sets their flags.
struct SubscribedTasks {
    struct {
        MMS::TaskTableHeader header;
        MMS::TaskRecord r[3];
    } table{};
    MMS::TaskChain chain;

    SubscribedTasks()
    {
        EXPECT_EQ(oswrap_init(), 0u);
        // The tasks wait for a bit nobody sets, so the notifier's bits stay on their flags.
        OSWRAP_TASK_DEF def{1, 0, [](void*) {
                                uint32_t flags = 0;
                                oswrap_waitTaskFlag(&flags, 0x1, OSWRAP_FOREVER);
                            },
                            16, 0x1000, 0, "T"};
        for (int32_t id : {40, 41, 42}) {
            EXPECT_EQ(oswrap_createTask(id, &def), 0u) << id;
            EXPECT_EQ(oswrap_startTask(id, nullptr), 0u) << id;
        }
        const auto base = reinterpret_cast<const uint8_t*>(&table);
        auto offsetOf = [&](const void* p) { return int64_t(reinterpret_cast<const uint8_t*>(p) - base); };
        table.r[0] = {offsetOf(&table.r[1]), 40, 0};
        table.r[1] = {offsetOf(&table.r[2]), 41, 0};
        table.r[2] = {0, 42, 0};
        chain = MMS::TaskChain{base, offsetOf(&table.r[0])};
    }
    ~SubscribedTasks() { EXPECT_EQ(oswrap_exit(), 0u); }
    const uint8_t* base() const { return reinterpret_cast<const uint8_t*>(&table); }

    static uint32_t flagsOf(int32_t id)
    {
        OSWRAP_TASK_STATUS s{};
        oswrap_referTask(&s, id);
        return s.flagPattern;
    }
};

TEST(ChangeNotifier, WakesSubscribersButTheWriterUnlessForced)
{
    SubscribedTasks tasks;
    const auto flagsOf = SubscribedTasks::flagsOf;
    PrmNotifier notifier(0x2000000);
    EXPECT_EQ(notifier.raise(0, 41, tasks.chain), 3u);
    EXPECT_EQ(flagsOf(40), 0x2000000u);
    EXPECT_EQ(flagsOf(41), 0u);
    EXPECT_EQ(flagsOf(42), 0x2000000u);
    EXPECT_EQ(notifier.raise(1, 41, tasks.chain), 3u);  // forced: the writer too
    EXPECT_EQ(flagsOf(41), 0x2000000u);

    EXPECT_EQ(notifier.raise(0, 41, MMS::TaskChain{}), 0u);
    EXPECT_EQ(notifier.raise(0, 41, MMS::TaskChain{tasks.base(), 0}), 0x80000005u);
    EXPECT_EQ(PrmNotifier(0).raise(0, 41, tasks.chain), 0x80000005u);
}

// A conversion writes a memory value by value with its notices held: the
// subscribers are told once, at the hold's end, of every change; another
// thread's changes still wake them at once.
TEST(ChangeNotifier, AHoldGathersTheHoldersNoticesUntilItEnds)
{
    SubscribedTasks tasks;
    const auto flagsOf = SubscribedTasks::flagsOf;
    PrmNotifier first(0x2000000), second(0x0100000);
    auto hold = std::make_unique<DeviceControl::PrmNoticeHold>();
    {
        DeviceControl::PrmNoticeHold inner;  // a second hold of the thread goes with the first
    }
    EXPECT_EQ(first.raise(0, 41, tasks.chain), 3u);
    EXPECT_EQ(second.raise(1, 41, tasks.chain), 3u);
    for (int32_t id : {40, 41, 42})
        EXPECT_EQ(flagsOf(id), 0u) << id << " woken during the hold";

    std::thread other([&] { EXPECT_EQ(first.raise(0, 40, tasks.chain), 3u); });
    other.join();
    EXPECT_EQ(flagsOf(40), 0u);
    EXPECT_EQ(flagsOf(41), 0x2000000u) << "another thread's change is told at once";
    EXPECT_EQ(flagsOf(42), 0x2000000u);

    // Ended on another thread, as the last model of a conversion may be.
    std::thread([&] { hold.reset(); }).join();
    EXPECT_EQ(flagsOf(40), 0x2100000u);
    EXPECT_EQ(flagsOf(41), 0x2100000u);
    EXPECT_EQ(flagsOf(42), 0x2100000u);

    // Without a hold the thread's changes wake at once again.
    EXPECT_EQ(PrmNotifier(0x0020000).raise(0, 41, tasks.chain), 3u);
    EXPECT_EQ(flagsOf(40), 0x2120000u);
}

// The access level taken the way every memory read and write takes it
// (access, then read or write) by several threads at once, some nesting
// it: each holder is alone in it, so a plain count kept under it loses no
// step, and it is free with no depth after the last release.
TEST(ParameterLocks, AccessLevelHoldersAreAloneUnderContention)
{
    PrmSemaphore lock(0, 1);
    int count = 0, first = 0, second = 0;  // plain: the access level alone orders them
    std::atomic<bool> failed{false}, torn{false};
    constexpr int kThreads = 4, kRounds = 1500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const bool writes = t == 0, nests = t == 1;
            for (int i = 0; i < kRounds; ++i) {
                if (lock.lock() != 0 || (nests && lock.lock() != 0) ||
                    (writes ? lock.lockWrite() : lock.lockRead()) != 0) {
                    failed = true;
                    return;
                }
                ++count;
                if (writes) {
                    ++first;
                    std::this_thread::yield();
                    ++second;
                } else if (first != second) {
                    torn = true;
                }
                if ((writes ? lock.unlockWrite() : lock.unlockRead()) != 0 || (nests && lock.unlock() != 0) ||
                    lock.unlock() != 0)
                    failed = true;
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_FALSE(failed.load());
    EXPECT_FALSE(torn.load());
    EXPECT_EQ(count, kThreads * kRounds);
    EXPECT_EQ(lock.accessReleases(), uint32_t(kThreads * kRounds));
    EXPECT_EQ(lock.owner(3), PrmSemaphore::kFree);
    EXPECT_EQ(lock.depth(3), 0);
    // A stranger cannot give back a hold of the owner's.
    ASSERT_EQ(lock.lock(), 0u);
    std::thread stranger([&] { EXPECT_EQ(lock.unlock(), 0x80000000u); });
    stranger.join();
    EXPECT_NE(lock.owner(3), PrmSemaphore::kFree);
    EXPECT_EQ(lock.unlock(), 0u);
}

// A value read takes access and the shared read level in one call and gives
// both back: afterwards nothing is held, a writer on another thread gets
// both levels, and a read waits for a writer's whole change.
TEST(PrmSemaphoreLevels, AValueReadTakesAndGivesBackBothLevels)
{
    PrmSemaphore lock(0, 1);
    MMS::Field field(nullptr, &lock);
    defineMixing(field);
    uint32_t ids[5] = {};
    uint32_t levels = 0;
    ASSERT_EQ(field.getNodeIds(ids, &levels, 5, "Mixing", "InputChannel/Level", 18), 0u);
    MMS::KeptElement kept;
    auto read = [&](uint32_t channel) {
        const uint32_t idx[2] = {channel, 0};
        OVariant v;
        EXPECT_EQ(field.getPrmByIdKept(&v, "Mixing", ids, idx, 2, kept, 0), 0u);
        return int(v.getInteger());
    };
    read(0);
    EXPECT_EQ(lock.owner(3), PrmSemaphore::kFree);
    EXPECT_EQ(lock.owner(1), PrmSemaphore::kFree);
    EXPECT_EQ(lock.depth(3), 0);
    // Inside the holder's own access hold a read nests and gives back only its own.
    ASSERT_EQ(lock.lock(), 0u);
    read(0);
    EXPECT_NE(lock.owner(3), PrmSemaphore::kFree);
    EXPECT_EQ(lock.depth(3), 0);
    ASSERT_EQ(lock.unlock(), 0u);
    EXPECT_EQ(lock.owner(3), PrmSemaphore::kFree);

    // A writer holding both write levels changes two channels; a reader
    // started between them waits and sees both changes.
    ASSERT_EQ(lock.lock(), 0u);
    ASSERT_EQ(lock.lockWrite(), 0u);
    const uint32_t at0[2] = {0, 0}, at1[2] = {1, 0};
    ASSERT_FALSE(MMS::isFailure(field.setPrmById(OVariant(501), "Mixing", ids, at0, 2, false, 0, 0, 0, nullptr)));
    std::atomic<int> seen0{-1}, seen1{-1};
    std::thread reader([&] {
        MMS::KeptElement own;
        OVariant a, b;
        field.getPrmByIdKept(&a, "Mixing", ids, at0, 2, own, 0);
        field.getPrmByIdKept(&b, "Mixing", ids, at1, 2, own, 0);
        seen0 = int(a.getInteger());
        seen1 = int(b.getInteger());
    });
    ASSERT_FALSE(MMS::isFailure(field.setPrmById(OVariant(502), "Mixing", ids, at1, 2, false, 0, 0, 0, nullptr)));
    ASSERT_EQ(lock.unlockWrite(), 0u);
    ASSERT_EQ(lock.unlock(), 0u);
    reader.join();
    EXPECT_EQ(seen0.load(), 501);
    EXPECT_EQ(seen1.load(), 502);
    EXPECT_EQ(lock.owner(3), PrmSemaphore::kFree);
}
