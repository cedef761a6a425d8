// The recursive mutex and the locking decorators the scene and library
// executors rest on.
#include <gtest/gtest.h>

#include <thread>

#include "oswrap.h"
#include "scene_lists.h"

namespace {

struct Kernel : ::testing::Test {
    void SetUp() override { oswrap_init(); }
    void TearDown() override { oswrap_exit(); }
};

} // namespace

TEST_F(Kernel, RecursiveMutexSerialisesTheProxy)
{
    MMSFUNC::RecursiveMutex mutex;
    ASSERT_TRUE(mutex.isCreated());
    EXPECT_EQ(mutex.lock(), 0u);
    EXPECT_EQ(mutex.lock(), 0u);  // its holder takes it again
    int counter = 0;
    std::thread other([&] {
        mutex.lock();
        ++counter;
        mutex.unlock();
    });
    uint32_t foreignUnlock = 0;
    std::thread stranger([&] { foreignUnlock = mutex.unlock(); });
    stranger.join();
    EXPECT_EQ(foreignUnlock, 0x8000000Au);  // only the holder releases it
    mutex.unlock();
    EXPECT_EQ(counter, 0);  // still held once
    mutex.unlock();
    other.join();
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(mutex.unlock(), 0x8000000Au);  // not held

    MMSFUNC::ExclusiveSceneList empty;
    MMSFUNC::ListItemHandle handle;
    EXPECT_EQ(empty.findItem(&handle, "1.00"), 0x80000002u);
    EXPECT_EQ(empty.checkModification(), 0x80000002u);
}
