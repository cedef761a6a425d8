// The MIRROR task over a recording port: its wake-up settings, the document
// it registers and withdraws, requests and notifications carried onto its
// thread, and revert tables taken from the communication task.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "MirroringTask.h"

using namespace Mirroring;

namespace mirroring_task_test {

struct RecordingPort : IMirroringPort {
    std::vector<uint32_t> posted;
    std::vector<std::vector<uint8_t>> tables;
    uint32_t runningMode(uint32_t, uint32_t*) override { return 0x80000000; }
    uint32_t communication(CommunicationInfo*) override { return 0x80000000; }
    uint32_t postEvent(uint32_t bits) override
    {
        posted.push_back(bits);
        return 0;
    }
    uint32_t sendMirroringEvent(uint32_t, uint32_t, uint32_t) override { return 0x80000000; }
    uint32_t sendRevertTable(const uint8_t* table, uint32_t size) override
    {
        tables.emplace_back(table, table + size);
        return 0;
    }
};

struct CountingObserver : IMirroringObserver {
    std::vector<int> kinds;
    void notify(int kind) override { kinds.push_back(kind); }
};

struct TaskFixture : ::testing::Test {
    RecordingPort port;
    MirroringTask task{&port};
    void TearDown() override { resetMirroringDoc(); }
};

} // namespace mirroring_task_test

using namespace mirroring_task_test;

TEST_F(TaskFixture, WakesOnItsCycleRequestsAndNotificationsWithABoundedWait)
{
    PLATFORM_CYCLIC_EVENT* events = nullptr;
    uint32_t count = 0;
    task.getCyclicEvents(&events, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(events->periodMs, 100u);
    EXPECT_EQ(events->bits, 0x1u);
    uint32_t pattern = 0;
    task.getEventPattern(&pattern);
    EXPECT_EQ(pattern, 0x7u);
    int32_t timeout = -1;
    task.getEventTimeout(&timeout);
    EXPECT_GT(timeout, 0);

    const PLATFORM_FACADE_ENTRY* list = nullptr;
    task.getFacadeList(&list, &count);
    ASSERT_EQ(count, 7u);
    EXPECT_STREQ(list[1].rootName, "Engine00/Property");
    EXPECT_STREQ(list[2].rootName, "Engine01/Property");
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(list[i].nameLength, std::strlen(list[i].rootName) + 1) << list[i].rootName;
}

TEST_F(TaskFixture, RegistersItsDocumentWhileRunningAndCarriesNotificationsOver)
{
    EXPECT_EQ(getMirroringDoc()->setSimulationMode(1), 0x80000000u);
    task.onStart();
    auto held = getMirroringDoc();
    EXPECT_EQ(held.get(), &task.doc());

    CountingObserver observer;
    ASSERT_EQ(held->addObserver(&observer), 0u);
    ASSERT_EQ(held->setSimulationMode(1), 0u);
    ASSERT_EQ(held->simulateSwitch(true), 0u);
    EXPECT_EQ(port.posted, std::vector<uint32_t>{0x4});
    // The observers hear of it on the task's thread, not the caller's.
    EXPECT_TRUE(observer.kinds.empty());
    task.onEvent(0x4);
    EXPECT_EQ(observer.kinds, std::vector<int>{0});
    uint32_t unit = 0, index = 9;
    EXPECT_EQ(held->getActiveUnit(&unit, &index), 0u);
    EXPECT_EQ(unit, 0x102u);
    held->removeObserver(&observer);
    // The recording port reads no running mode: no Property memory, not ready.
    EXPECT_FALSE(held->isReady());

    task.onStop();
    EXPECT_NE(getMirroringDoc().get(), held.get());
    EXPECT_EQ(getMirroringDoc()->setSimulationMode(0), 0x80000000u);
    // A caller still holding the document keeps a working one.
    EXPECT_EQ(held->setSimulationMode(0), 0u);
}

TEST_F(TaskFixture, RevertTablesFromTheCommunicationTaskGoBackWithinASecond)
{
    task.onStart();
    KRNL_COMMAND other{};
    other.commandWord = 0x1802;
    other.payload[0] = 1;
    task.onCommand(&other);
    for (int i = 0; i < 10; ++i)
        task.onEvent(0x1);
    EXPECT_TRUE(port.tables.empty());

    KRNL_COMMAND revert{};
    revert.commandWord = 0x1801;
    revert.payload[4] = 2;
    revert.payload[5] = 2;
    task.onCommand(&revert);
    for (int i = 0; i < 10; ++i)
        task.onEvent(0x1);
    ASSERT_EQ(port.tables.size(), 1u);
    ASSERT_EQ(port.tables[0].size(), kRevertTableSize);
    EXPECT_EQ(port.tables[0][4], 2);
    EXPECT_EQ(port.tables[0][5], 2);
    EXPECT_EQ(port.tables[0][0], 0);
}

// Over its own port the document is ready only while the task holds both
// engines' Property facades.
TEST(MirroringTaskOwnPort, ReadyOnlyWithBothPropertyFacades)
{
    MirroringTask task;
    task.onStart();
    // Never read through: readiness asks only whether the facade is held.
    auto* facade = reinterpret_cast<DeviceControl::IFacade*>(&task);
    EXPECT_FALSE(task.doc().isReady());
    task.onFacadeAttached("Engine00/Property", facade);
    EXPECT_FALSE(task.doc().isReady());
    task.onFacadeAttached("Engine01/Property", facade);
    EXPECT_TRUE(task.doc().isReady());
    task.onFacadeDetached("Engine01/Property", facade);
    EXPECT_FALSE(task.doc().isReady());
    task.onFacadeDetached("Engine00/Property", facade);
    task.onStop();
}
