// The mirroring document: roles of the two engines, switch requests, the
// simulation, observers, and the revert table of a failover.
#include <gtest/gtest.h>

#include <vector>

#include "MirroringDoc.h"

using namespace Mirroring;

namespace mirroring_test {

struct Port : IMirroringPort {
    uint32_t modes[2] = {kModeActive, kModeStandby};
    bool missing[2] = {false, false};  // the engine's Property memory is not there
    CommunicationInfo info;
    std::vector<uint32_t> posted;
    struct Sent {
        uint32_t engine, unit, type;
    };
    std::vector<Sent> events;
    std::vector<std::vector<uint8_t>> tables;

    Port()
    {
        info.engines[0].unitId = 0x101;
        info.engines[1].unitId = 0x102;
        info.engines[0].progress = info.engines[1].progress = 5;
        info.engines[0].snapshotSync = 2;
    }
    uint32_t runningMode(uint32_t engine, uint32_t* mode) override
    {
        if (missing[engine])
            return 0x80000000;
        *mode = modes[engine];
        return 0;
    }
    uint32_t communication(CommunicationInfo* out) override
    {
        *out = info;
        return 0;
    }
    uint32_t postEvent(uint32_t bits) override
    {
        posted.push_back(bits);
        return 0;
    }
    uint32_t sendMirroringEvent(uint32_t engine, uint32_t unit, uint32_t type) override
    {
        events.push_back({engine, unit, type});
        return 0;
    }
    uint32_t sendRevertTable(const uint8_t* table, uint32_t size) override
    {
        tables.emplace_back(table, table + size);
        return 0;
    }
};

struct Observer : IMirroringObserver {
    std::vector<int> kinds;
    void notify(int kind) override { kinds.push_back(kind); }
};

} // namespace mirroring_test

using namespace mirroring_test;

// Ready only once initialised with both engines' Property memories there.
TEST(MirroringDoc, IsReadyNeedsBothPropertyMemories)
{
    const struct {
        bool initialise, missing0, missing1, ready;
    } cases[] = {
        {false, false, false, false},
        {true, false, false, true},
        {true, false, true, false},
        {true, true, false, false},
        {true, true, true, false},
    };
    for (const auto& c : cases) {
        Port port;
        port.missing[0] = c.missing0;
        port.missing[1] = c.missing1;
        MirroringDoc doc;
        if (c.initialise)
            ASSERT_EQ(doc.initialize(&port), 0u);
        EXPECT_EQ(doc.isReady(), c.ready) << c.initialise << c.missing0 << c.missing1;
    }
}

TEST(MirroringDoc, RolesFollowTheRunningModes)
{
    Port port;
    MirroringDoc doc;
    uint32_t unit = 0, index = 9;
    EXPECT_EQ(doc.getActiveUnit(&unit, &index), 0x80000000u);
    ASSERT_EQ(doc.initialize(&port), 0u);
    EXPECT_EQ(doc.getActiveUnit(&unit, &index), 0u);
    EXPECT_EQ(unit, 0x101u);
    EXPECT_EQ(doc.getStandbyUnit(&unit, &index), 0u);
    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(doc.isUnitMirrored(0x102));
    port.modes[1] = kModeActive;
    EXPECT_TRUE(doc.isDualActive());
    EXPECT_EQ(doc.getActiveUnit(&unit, &index), 0x80000002u);
    port.modes[0] = port.modes[1] = kModeStandby;
    EXPECT_TRUE(doc.isStandbyOnly());
    EXPECT_EQ(doc.getActiveUnit(&unit, &index), 0x80000003u);
    // Engines of two systems make a mismatched pair.
    port.modes[0] = kModeActive;
    port.info.engines[1].unitId = 0x106;
    EXPECT_TRUE(doc.isPairMismatch());
}

TEST(MirroringDoc, SimulatedSwitchSwapsRolesAndTellsObservers)
{
    Port port;
    MirroringDoc doc;
    doc.initialize(&port);
    Observer observers[5];
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(doc.addObserver(&observers[i]), 0u);
    EXPECT_EQ(doc.addObserver(&observers[4]), 0x80000000u);
    EXPECT_EQ(doc.simulateSwitch(true), 0x80000000u);
    doc.setSimulationMode(1);
    ASSERT_EQ(doc.simulateSwitch(true), 0u);
    ASSERT_EQ(port.posted, std::vector<uint32_t>{MirroringDoc::kEventNotify});
    doc.notifyObservers(0);
    uint32_t unit = 0, index = 0;
    doc.getActiveUnit(&unit, &index);
    EXPECT_EQ(unit, 0x102u);
    EXPECT_EQ(index, 1u);
    doc.getStandbyUnit(&unit, &index);
    EXPECT_EQ(unit, 0x101u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(observers[i].kinds, std::vector<int>{0});
}

TEST(MirroringDoc, ASwitchGoesToTheStandbyOfTheAskedSideOnce)
{
    Port port;
    MirroringDoc doc;
    doc.initialize(&port);
    // The standby engine is on side B.
    EXPECT_EQ(doc.requestSwitch(0, false), 0x80000001u);
    ASSERT_EQ(doc.requestSwitch(1, false), 0u);
    EXPECT_EQ(doc.requestSwitch(1, false), 0x80000005u);
    ASSERT_EQ(doc.processPendingRequest(), 0u);
    ASSERT_EQ(port.events.size(), 1u);
    EXPECT_EQ(port.events[0].engine, 1u);
    EXPECT_EQ(port.events[0].unit, 0x102u);
    EXPECT_EQ(port.events[0].type, 0u);
    // While both engines are active only a forced switch is taken.
    port.modes[0] = kModeActive;
    port.modes[1] = kModeActive;
    EXPECT_EQ(doc.requestSwitch(1, false), 0x80000007u);
}

// Engine 0 fails with racks connected: their entries are marked for revert
// and sent at once; engine 1 takes over and its racks that were in step
// before are marked for resume and sent within the second.
TEST(MirroringDoc, AFailoverRevertsAndResumesTheRacks)
{
    Port port;
    port.info.engines[0].rackIds[0] = 0x503;
    port.info.engines[0].rackProgress[0] = 5;
    port.info.engines[0].rackIds[12] = 0x602;
    port.info.engines[0].rackProgress[12] = 5;
    // A rack still connecting to the old engine has nothing to resume.
    port.info.engines[0].rackIds[1] = 0x504;
    port.info.engines[0].rackProgress[1] = 2;
    MirroringDoc doc;
    doc.initialize(&port);
    ASSERT_EQ(doc.onSystemInfoChanged(), 0u);
    ASSERT_EQ(doc.state(), 1);

    port.modes[0] = kModeNone;
    doc.onRunningModeChanged(0);
    EXPECT_EQ(doc.state(), 2);
    ASSERT_EQ(port.tables.size(), 1u);
    EXPECT_EQ(port.tables[0][0], 3);       // the engine itself
    EXPECT_EQ(port.tables[0][4 + 4], 3);   // rack 3 of the first kind
    EXPECT_EQ(port.tables[0][52 + 2], 3);  // rack 2 of the second kind

    // Engine 1 becomes active, then the failed engine's units are gone and
    // the rack connects to engine 1.
    port.modes[1] = kModeActive;
    doc.onRunningModeChanged(1);
    port.info.engines[0] = EngineLink{};
    port.info.engines[1].rackIds[0] = 0x503;
    port.info.engines[1].rackProgress[0] = 3;
    port.info.engines[1].rackIds[1] = 0x504;
    port.info.engines[1].rackProgress[1] = 3;
    doc.onSystemInfoChanged();
    EXPECT_EQ(doc.state(), 3);
    ASSERT_EQ(port.tables.size(), 2u);
    EXPECT_EQ(port.tables[1][28 + 4], 2);  // engine 1, rack 3 of the first kind
    EXPECT_EQ(port.tables[1][28 + 5], 2);
    EXPECT_EQ(port.tables[1][2], 2);       // engine 1 itself: the old one was in step
    EXPECT_EQ(port.tables[1][28 + 6], 0);  // rack 4 was not in step on engine 0
}

TEST(MirroringDoc, TheFailedEngineComingBackEndsTheFailover)
{
    Port port;
    port.info.engines[0].rackIds[0] = 0x501;
    port.info.engines[0].rackProgress[0] = 5;
    MirroringDoc doc;
    doc.initialize(&port);
    doc.onSystemInfoChanged();
    port.modes[0] = kModeNone;
    doc.onRunningModeChanged(0);
    ASSERT_EQ(doc.state(), 2);
    port.modes[0] = kModeActive;
    doc.onRunningModeChanged(0);
    EXPECT_EQ(doc.state(), 0);
}

TEST(MirroringDoc, ReceivedEntriesAreMergedAndAFailedSendIsKept)
{
    struct FailingPort : Port {
        bool fail = true;
        uint32_t sendRevertTable(const uint8_t* table, uint32_t size) override
        {
            return fail ? 0x80000001 : Port::sendRevertTable(table, size);
        }
    } port;
    MirroringDoc doc;
    doc.initialize(&port);
    uint8_t received[kRevertTableSize] = {};
    received[10] = 1;
    received[20] = 3;  // only states 1 and 2 are taken over
    doc.mergeRevertTable(received);
    EXPECT_EQ(doc.revertTable()[10], 1);
    EXPECT_EQ(doc.revertTable()[20], 0);
    for (int i = 0; i < 10; ++i)
        doc.onCycle(100);
    EXPECT_EQ(doc.revertTable()[10], 1);
    port.fail = false;
    for (int i = 0; i < 10; ++i)
        doc.onCycle(100);
    EXPECT_EQ(doc.revertTable()[10], 0);
    EXPECT_EQ(port.tables.size(), 1u);
}
