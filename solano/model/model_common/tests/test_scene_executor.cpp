// The scene executor and the library-list pair over the stand-in lists, and
// the recursive mutex and locking decorators they rest on.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "SceneExecutor.h"
#include "oswrap.h"
#include "scene_list_standins.h"
#include "snapshot_api.h"

namespace {

struct Kernel : ::testing::Test {
    void SetUp() override
    {
        oswrap_init();
        listStandins() = LIST_STANDIN_CONTROL{};
    }
    void TearDown() override
    {
        EXPECT_EQ(listStandins().liveLists, 0);
        oswrap_exit();
    }
};

int g_field = 0, g_engine = 0, g_settings = 0, g_communicator = 0;

} // namespace

TEST_F(Kernel, SceneExecutorOwnsListAndProxy)
{
    SceneExecutor executor;
    EXPECT_EQ(executor.callProxySlot51(0), 0x80000000u);
    SCENE_EXECUTOR_REQUEST request{nullptr, &g_engine, {}};
    EXPECT_EQ(executor.initialize(&request), 0x80000001u);
    request = {&g_field, nullptr, {}};
    EXPECT_EQ(executor.initialize(&request), 0x80000001u);
    request = {&g_field, &g_engine, {}};
    ASSERT_EQ(executor.initialize(&request), 0u);
    EXPECT_EQ(executor.engine(), &g_engine);
    EXPECT_EQ(executor.initialize(&request), 0x80000002u);
    EXPECT_EQ(listStandins().liveLists, 2);

    // The proxy forwards to the list; a failing poll is one failure code.
    EXPECT_EQ(executor.callProxySlot51(0), 0u);
    listStandins().modificationResult = 0x80000123;
    EXPECT_EQ(executor.callProxySlot51(0), 0x80000004u);
    MMSFUNC::ListItemHandle handle;
    EXPECT_EQ(executor.proxy()->paste(handle, nullptr, 0), 0x8000000fu);

    executor.finalize();
    EXPECT_EQ(listStandins().liveLists, 0);
    EXPECT_EQ(executor.callProxySlot51(0), 0x80000000u);
}

TEST_F(Kernel, SceneExecutorFailuresKeepWhatWasMade)
{
    const SCENE_EXECUTOR_REQUEST request{&g_field, &g_engine, {}};
    {
        listStandins().failSceneList = true;
        SceneExecutor executor;
        EXPECT_EQ(executor.initialize(&request), 0x80000006u);
        EXPECT_EQ(executor.sceneList(), nullptr);
        listStandins().failSceneList = false;
    }
    {
        // The scene list stays when its proxy cannot be made.
        listStandins().failProxy = true;
        SceneExecutor executor;
        EXPECT_EQ(executor.initialize(&request), 0x80000000u);
        EXPECT_NE(executor.sceneList(), nullptr);
        EXPECT_EQ(executor.proxy(), nullptr);
        EXPECT_EQ(executor.initialize(&request), 0x80000002u);
        listStandins().failProxy = false;
    }
    {
        // The executor's lock takes no kernel semaphore: with every
        // automatic id taken the proxy is still made and guarded.
        std::vector<uint16_t> taken;
        const OSWRAP_SEM_DEF def{0, 0, 1, "FILL"};
        for (uint16_t id = 0; oswrap_createSemaphoreAuto(&id, &def) == 0;)
            taken.push_back(id);
        SceneExecutor executor;
        EXPECT_EQ(executor.initialize(&request), 0u);
        EXPECT_NE(executor.proxy(), nullptr);
        for (uint16_t id : taken)
            oswrap_deleteSemaphore(id);
    }
}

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

TEST_F(Kernel, LibraryListPairMadeReleasedAndRefused)
{
    LibraryListPair pair;
    LIBRARY_LIST_REQUEST request{};
    request.communicator = &g_communicator;
    EXPECT_EQ(pair.initialize(&request), 0x80000001u);
    request.librarySettings = &g_settings;
    request.communicator = nullptr;
    EXPECT_EQ(pair.initialize(&request), 0x80000001u);
    request.communicator = &g_communicator;

    const struct {
        bool failList, failCommunicator;
        uint32_t initializeResult, expected;
    } cases[] = {
        {true, false, 0, 0x80000006},
        {false, false, 0x80000042, 0x80000042},  // the list's own refusal, the list deleted
        {false, true, 0, 0x80000000},
    };
    for (const auto& c : cases) {
        listStandins().failLibraryList = c.failList;
        listStandins().failCommunicator = c.failCommunicator;
        listStandins().initializeResult = c.initializeResult;
        EXPECT_EQ(pair.initialize(&request), c.expected);
        EXPECT_EQ(pair.list(), nullptr);
        EXPECT_EQ(listStandins().liveLists, 0);
    }
    listStandins() = LIST_STANDIN_CONTROL{};

    listStandins().initializeResult = 5;  // a count is success, and answered
    ASSERT_EQ(pair.initialize(&request), 5u);
    EXPECT_EQ(pair.initialize(&request), 0x80000002u);
    EXPECT_TRUE(pair.contains(pair.list()));
    EXPECT_TRUE(pair.contains(pair.communicator()));
    EXPECT_FALSE(pair.contains(&g_settings));
    EXPECT_FALSE(pair.contains(nullptr));
    EXPECT_EQ(pair.communicator()->getStoredItemCount(), 0u);
    pair.release();
    EXPECT_EQ(pair.list(), nullptr);
}

TEST(SnapshotRegistry, LibraryListObserversGoToTheDeviceObserver)
{
    snapshot_reset();
    int observers[6] = {};
    EXPECT_EQ(snapshot_addLibraryListObserver(&observers[0]), 0x80000002u);
    DeviceControl::LibraryListObserver device;
    int fields = 0, isolate = 0, mutex = 0;
    ASSERT_EQ(snapshot_initialize("dev", nullptr, &device, nullptr, &fields, nullptr, nullptr, &isolate, &mutex,
                                  nullptr),
              0u);
    for (int& o : observers)
        EXPECT_EQ(snapshot_addLibraryListObserver(&o), 0u);  // a full set is refused unseen
    EXPECT_EQ(snapshot_addLibraryListObserver(nullptr), 0u);
    EXPECT_EQ(device.observer(0), &observers[0]);
    EXPECT_EQ(device.observer(4), &observers[4]);
    EXPECT_EQ(device.add(&observers[5]), 0x80000000u);
    EXPECT_EQ(device.add(nullptr), 0x80000000u);
    snapshot_reset();
}
