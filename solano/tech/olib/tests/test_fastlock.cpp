// OFastLock across real threads.
#include "olib_OFastLock.h"

#include <gtest/gtest.h>

#include <atomic>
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
