// OFastLock across real threads.
#include "olib_OFastLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

TEST(OFastLock, ExclusiveHoldersExcludeEveryoneElse)
{
    OFastLock lock;
    int value = 0;  // written under exclusive holds, read under shared ones
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            int32_t id = 0;
            olib_getCurrentThreadId(&id);
            for (int i = 0; i < 300; ++i) {
                if ((i + t) % 3 == 0) {
                    if (lock.lockExclusive(id) != 0) {
                        failed = true;
                        return;
                    }
                    ++value;
                    lock.unlockExclusive(id);
                } else {
                    if (lock.lockShared(id) != 0) {
                        failed = true;
                        return;
                    }
                    volatile int seen = value;
                    (void)seen;
                    lock.unlockShared(id);
                }
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_FALSE(failed.load());
    EXPECT_EQ(value, 400);
}

TEST(OFastLock, OwnerNestsAndOthersCannotRelease)
{
    static std::atomic<int> locks{0}, unlocks{0};
    OFastLock lock([](int32_t) { ++locks; }, [](int32_t) { ++unlocks; });
    EXPECT_EQ(lock.lockExclusive(1), 0u);
    EXPECT_EQ(lock.lockExclusive(1), 0u);  // nested
    EXPECT_EQ(lock.lockShared(1), 0u);     // the owner may also share
    EXPECT_EQ(lock.unlockExclusive(2), 0x80000000u);
    EXPECT_EQ(lock.unlockShared(1), 0u);
    EXPECT_EQ(lock.unlockExclusive(1), 0u);
    EXPECT_EQ(lock.unlockExclusive(1), 0u);
    EXPECT_EQ(lock.unlockExclusive(1), 0x80000000u);
    EXPECT_EQ(lock.unlockShared(1), 0x80000000u);
    EXPECT_EQ(locks.load(), 1);  // the owner's nested holds run no callback
}

TEST(OFastLock, UpgradeAndTimeOut)
{
    OFastLock lock;
    lock.setTimeoutMs(50);
    // The only shared holder may take it exclusively.
    ASSERT_EQ(lock.lockShared(1), 0u);
    EXPECT_EQ(lock.lockExclusive(1), 0u);
    EXPECT_EQ(lock.unlockExclusive(1), 0u);
    // With another shared holder the upgrade is refused at once instead of
    // waiting for itself.
    ASSERT_EQ(lock.lockShared(2), 0u);
    EXPECT_EQ(lock.lockExclusive(1), 0x80000000u);
    EXPECT_EQ(lock.unlockShared(2), 0u);
    EXPECT_EQ(lock.unlockShared(1), 0u);

    // A hold that is never released ends the other thread's wait with an error.
    ASSERT_EQ(lock.lockExclusive(3), 0u);
    uint32_t shared = 0, exclusive = 0;
    std::thread([&] {
        shared = lock.lockShared(4);
        exclusive = lock.lockExclusive(4);
    }).join();
    EXPECT_EQ(shared, 0x80000000u);
    EXPECT_EQ(exclusive, 0x80000000u);
    EXPECT_EQ(lock.unlockExclusive(3), 0u);
}

// With a time-out of 0 an exclusive request is a try: it tells at once
// whether the holds the lock counts let it in.
namespace {

bool exclusiveFree(OFastLock& lock, int32_t id)
{
    if (lock.lockExclusive(id) != 0)
        return false;
    EXPECT_EQ(lock.unlockExclusive(id), 0u);
    return true;
}

} // namespace

TEST(OFastLock, NestedSharedHoldsOfOneThreadCountEveryHold)
{
    OFastLock lock;
    lock.setTimeoutMs(0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(lock.lockShared(1), 0u);
    EXPECT_FALSE(exclusiveFree(lock, 2));
    EXPECT_TRUE(exclusiveFree(lock, 1));  // its own holds only: the upgrade is granted
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lock.unlockShared(1), 0u);
        EXPECT_FALSE(exclusiveFree(lock, 2)) << "after release " << i;
    }
    EXPECT_EQ(lock.unlockShared(1), 0u);
    EXPECT_TRUE(exclusiveFree(lock, 2));
    EXPECT_EQ(lock.unlockShared(1), 0x80000000u);
}

// More holders than the lock keeps in its rows, released in several orders:
// at every step each holder's own count is right (it may upgrade exactly
// when it is the last holder) and nobody else gets in before the last release.
TEST(OFastLock, ManyHoldersReleasedInAnyOrder)
{
    constexpr int32_t kHolders = OFastLock::kHolderRows + 8;
    std::vector<int32_t> forward, backward, spilledFirst;
    for (int32_t id = 1; id <= kHolders; ++id) {
        forward.push_back(id);
        backward.insert(backward.begin(), id);
    }
    for (int32_t id = OFastLock::kHolderRows + 1; id <= kHolders; ++id)
        spilledFirst.push_back(id);
    for (int32_t id = 1; id <= OFastLock::kHolderRows; ++id)
        spilledFirst.push_back(id);
    const struct {
        const char* name;
        const std::vector<int32_t>& order;
    } orders[] = {{"forward", forward}, {"backward", backward}, {"spilled first", spilledFirst}};

    for (const auto& o : orders) {
        OFastLock lock;
        lock.setTimeoutMs(0);
        for (int32_t id = 1; id <= kHolders; ++id)
            ASSERT_EQ(lock.lockShared(id), 0u);
        // Every holder takes a second hold; by now some rows have been
        // freed and taken again in other orders below.
        for (int32_t id : o.order)
            ASSERT_EQ(lock.lockShared(id), 0u);
        for (size_t i = 0; i < o.order.size(); ++i) {
            const int32_t id = o.order[i];
            const bool last = i + 1 == o.order.size();
            EXPECT_EQ(exclusiveFree(lock, id), last) << o.name << " holder " << id;
            ASSERT_EQ(lock.unlockShared(id), 0u);
            // Taken again while rows of earlier holders stand free.
            ASSERT_EQ(lock.lockShared(id), 0u);
            ASSERT_EQ(lock.lockShared(id), 0u);
            EXPECT_EQ(exclusiveFree(lock, id), last) << o.name << " holder " << id;
            EXPECT_FALSE(exclusiveFree(lock, 0)) << o.name << " after " << id;
            for (int n = 0; n < 3; ++n)
                ASSERT_EQ(lock.unlockShared(id), 0u);
        }
        EXPECT_TRUE(exclusiveFree(lock, 0)) << o.name;
        EXPECT_EQ(lock.unlockShared(1), 0x80000000u) << o.name;
    }
}

// Real threads, more than the rows, all holding at once; a writer waits for
// the last of them.
TEST(OFastLock, ManyThreadsShareAtOnceAndAWriterWaitsForAll)
{
    constexpr int kThreads = OFastLock::kHolderRows + 8;
    OFastLock lock;
    std::mutex m;
    std::condition_variable cv;
    int holding = 0;
    bool release = false;
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t)
        readers.emplace_back([&] {
            int32_t id = 0;
            olib_getCurrentThreadId(&id);
            if (lock.lockShared(id) != 0 || lock.lockShared(id) != 0)
                ++failures;
            {
                std::unique_lock<std::mutex> g(m);
                ++holding;
                cv.notify_all();
                cv.wait(g, [&] { return release; });
            }
            if (lock.unlockShared(id) != 0 || lock.unlockShared(id) != 0)
                ++failures;
        });
    {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return holding == kThreads; });
    }
    int32_t self = 0;
    olib_getCurrentThreadId(&self);
    lock.setTimeoutMs(0);
    EXPECT_FALSE(exclusiveFree(lock, self));
    lock.setTimeoutMs(OFastLock::kWaitForHolder);
    {
        std::lock_guard<std::mutex> g(m);
        release = true;
    }
    cv.notify_all();
    EXPECT_EQ(lock.lockExclusive(self), 0u);  // waits until every reader is gone
    EXPECT_EQ(lock.unlockExclusive(self), 0u);
    for (auto& th : readers)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

// A release by an id that holds nothing is refused and takes no other
// holder's hold away.
TEST(OFastLock, AReleaseByANonHolderIsRefused)
{
    OFastLock lock;
    lock.setTimeoutMs(0);
    EXPECT_EQ(lock.unlockShared(7), 0x80000000u);
    for (int32_t id = 1; id <= OFastLock::kHolderRows + 2; ++id)
        ASSERT_EQ(lock.lockShared(id), 0u);
    for (int32_t stranger : {0, 99, -1})
        EXPECT_EQ(lock.unlockShared(stranger), 0x80000000u) << stranger;
    for (int32_t id = 2; id <= OFastLock::kHolderRows + 2; ++id)
        ASSERT_EQ(lock.unlockShared(id), 0u);
    EXPECT_FALSE(exclusiveFree(lock, 3));  // holder 1 still holds
    EXPECT_TRUE(exclusiveFree(lock, 1));
    EXPECT_EQ(lock.unlockShared(1), 0u);
    EXPECT_TRUE(exclusiveFree(lock, 3));
}

// The first id's shared holds are kept on the lock's atomic word, the
// others' in its rows: a writer's request counts both, an upgrade sees
// every other holder, and a waiting writer makes the next shared holds go
// by the rows until it is done.
TEST(OFastLock, HoldsOnTheWordAndInTheRowsCountTogether)
{
    OFastLock lock;
    lock.setTimeoutMs(0);
    ASSERT_EQ(lock.lockShared(1), 0u);  // on the word
    ASSERT_EQ(lock.lockShared(1), 0u);
    ASSERT_EQ(lock.lockShared(2), 0u);  // in the rows
    EXPECT_FALSE(exclusiveFree(lock, 1));
    EXPECT_FALSE(exclusiveFree(lock, 2));
    EXPECT_FALSE(exclusiveFree(lock, 3));
    EXPECT_EQ(lock.unlockShared(2), 0u);
    EXPECT_EQ(lock.unlockShared(2), 0x80000000u);
    EXPECT_FALSE(exclusiveFree(lock, 3));
    EXPECT_TRUE(exclusiveFree(lock, 1));  // the upgrade of the only holder
    EXPECT_EQ(lock.unlockShared(1), 0u);
    EXPECT_EQ(lock.unlockShared(1), 0u);
    EXPECT_EQ(lock.unlockShared(1), 0x80000000u);
    EXPECT_TRUE(exclusiveFree(lock, 3));

    // The exclusive owner's own shared holds and a waiting writer.
    lock.setTimeoutMs(OFastLock::kWaitForHolder);
    ASSERT_EQ(lock.lockExclusive(5), 0u);
    ASSERT_EQ(lock.lockShared(5), 0u);
    EXPECT_EQ(lock.unlockShared(5), 0u);
    EXPECT_EQ(lock.unlockExclusive(5), 0u);
    ASSERT_EQ(lock.lockShared(6), 0u);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        EXPECT_EQ(lock.lockExclusive(7), 0u);
        written = true;
        EXPECT_EQ(lock.unlockExclusive(7), 0u);
    });
    // A second hold of the reader while the writer may be waiting, then
    // both are given back: the writer gets in after the last.
    ASSERT_EQ(lock.lockShared(6), 0u);
    EXPECT_FALSE(written.load());
    EXPECT_EQ(lock.unlockShared(6), 0u);
    EXPECT_FALSE(written.load());
    EXPECT_EQ(lock.unlockShared(6), 0u);
    writer.join();
    EXPECT_TRUE(written.load());
}

// Readers (one of them nesting its holds) and a writer over two plain
// values the writer keeps equal: no reader ever sees them differ, and
// ThreadSanitizer sees every read ordered against every write.
TEST(OFastLock, ReadersNeverSeeAHalfWrittenValue)
{
    OFastLock lock;
    lock.setTimeoutMs(OFastLock::kWaitForHolder);
    int first = 0, second = 0;  // plain: the lock alone orders them
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&, t] {
            int32_t id = 0;
            olib_getCurrentThreadId(&id);
            while (!stop.load()) {
                if (lock.lockShared(id) != 0) {
                    ++failures;
                    continue;
                }
                const bool nest = t == 0;
                if (nest && lock.lockShared(id) != 0)
                    ++failures;
                if (first != second)
                    ++torn;
                if (nest && lock.unlockShared(id) != 0)
                    ++failures;
                if (lock.unlockShared(id) != 0)
                    ++failures;
            }
        });
    int32_t self = 0;
    olib_getCurrentThreadId(&self);
    for (int n = 1; n <= 2000; ++n) {
        ASSERT_EQ(lock.lockExclusive(self), 0u);
        first = n;
        std::this_thread::yield();
        second = n;
        ASSERT_EQ(lock.unlockExclusive(self), 0u);
    }
    stop = true;
    for (auto& th : readers)
        th.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(failures.load(), 0);
}
