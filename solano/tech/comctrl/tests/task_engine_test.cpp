// The communication task against a fake engine on loopback: a controlled-unit
// list entry a test configures, the connection, the connection roots, the
// analysis, the requests of the user, "fullConnect" and its reply, the
// synchronisation of a root from the engine, the fader command, and the
// keep-alive on a clock of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EngineTaskFixture.h"

using namespace ComControl;
using namespace ComControl::Testing;
using namespace std::chrono_literals;

namespace {

TEST_F(EngineTask, ConnectsAnalysesAndSynchronisesOnRequest)
{
    // The list names engine 1 at 127.0.0.1: unit order 0, a connection attempt.
    EXPECT_EQ(task->connection(0).unitId, 0x101u);
    EXPECT_EQ(task->connection(0).state, 1);
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 2; }));
    EXPECT_EQ(task->connection(0).state, 2);
    EXPECT_EQ(progress(), (std::vector<uint32_t>{1, 2}));
    // The connection roots came from the engine: this console now knows that
    // the engine synchronises "Mixing".
    OVariant present;
    task->getUnitFacade(0, "Property")->getPrm(&present, "Property", "Specification/MmsInstance/Mixing", nullptr, 0);
    EXPECT_EQ(present.getInteger(), 1u);
    ASSERT_TRUE(run([&] { return task->getServerUnit(0)->getAnalysisResult(18) != 0; }));
    EXPECT_EQ(task->getServerUnit(0)->getAnalysisResult(18), 1u) << "the two mixings differ";

    // An answer nobody asked for changes nothing.
    ASSERT_EQ(engine.sendEvent(0, 0x21, "fullConnect_reply", "ANS:0 DST:257 SRC:257"), 0u);
    settle();
    EXPECT_EQ(task->engineRecord(0).state, 2);
    EXPECT_EQ(task->engineRecord(0).ack, 0);

    // The user acknowledges the analysis: no AutoSync without its permission.
    command(0x0801, {1, 0});
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 3; }));
    EXPECT_TRUE(logged("AUTOSYNC: getAutoSyncPermission() for 101 is FALSE"));
    EXPECT_EQ(progress().back(), 3u);

    // Start, from the engine.
    command(0x0801, {2, 2});
    ASSERT_TRUE(run([&] { return engineEvents.textOf("fullConnect") != "<none>"; }));
    EXPECT_EQ(engineEvents.textOf("fullConnect"), "DIR:FROM SRC:769 DST:257 REASON:0 UMODE:Default OPE:Console");
    EXPECT_EQ(task->engineRecord(0).state, 4);
    EXPECT_TRUE(logged("Synchronization from DSP 1 (or 1A) has started"));
    ASSERT_EQ(engine.sendEvent(0, 0x21, "fullConnect_reply", "ANS:0 DST:257 SRC:257"), 0u);
    ASSERT_TRUE(run([&] { return task->engineRecord(0).ack == 1; }));
    // A load from the engine waits until the device control starts it.
    settle();
    EXPECT_EQ(task->engineRecord(0).state, 4);
    task->handle(KRNL_FLAG_EVENT, COMCLI_EVT_LOAD_RESYNC);
    ASSERT_TRUE(run([&] { return task->getConnectProgress(0) == 5; }));
    EXPECT_EQ(progress(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(logged("Current Parameter Synchronization from DSP 1 (or 1A) has finished"));

    // The engine's mixing is now the console's.
    EXPECT_EQ(consoleText("Mixing", "Title"), "Engine show");
    FieldMemoryFacade reader(consoleMixing, 0x56);
    OVariant on;
    const uint32_t ch2[3] = {2, 0, 0};
    reader.getPrm(&on, "Mixing", "InputChannel/Fader/On", ch2, 3);
    EXPECT_EQ(on.getInteger(), 0u);

    // The fader task is told to exchange levels with the engine.
    bool faderOn = false;
    for (const KRNL_COMMAND& c : link.commands) {
        if (c.commandWord != 0x1601)
            continue;
        uint32_t enable = 0, code = 0, port = 0;
        uint8_t address[4] = {};
        std::memcpy(&enable, c.payload, 4);
        std::memcpy(&code, c.payload + 4, 4);
        std::memcpy(address, c.payload + 8, 4);
        std::memcpy(&port, c.payload + 12, 4);
        faderOn = faderOn || (enable == 1 && code == 0x61 && address[0] == 127 && address[3] == 1 && port == 50432);
    }
    EXPECT_TRUE(faderOn);
}

// A fader task that never takes the command is asked again a few times per
// change of the connection, not every second for ever.
TEST_F(EngineTask, AFaderTaskThatNeverTakesTheCommandIsAskedOnlyAFewTimes)
{
    link.commandResult = 0x80000001;
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 2; }));
    auto faderCommands = [&] {
        size_t n = 0;
        for (const KRNL_COMMAND& c : link.commands)
            n += c.commandWord == 0x1601;
        return n;
    };
    for (int i = 0; i < 4; ++i)
        settle();
    const size_t asked = faderCommands();
    EXPECT_GT(asked, 1u) << "a failed command is tried again";
    EXPECT_LE(asked, size_t(COMCLI_FADER_RETRIES + 1));
    for (int i = 0; i < 4; ++i)
        settle();
    EXPECT_EQ(faderCommands(), asked) << "and then left until the connection changes";
}

TEST_F(EngineTask, KeepAliveDisconnectsAfterMoreThanFifteenSecondsOfSilence)
{
    ServerUnit* unit = task->getServerUnit(0);
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 2 && unit->getAnalysisResult(18) != 0; }));
    settle(true, false);
    // From here the engine stays silent.
    const uint32_t lastRx = unit->getLastRxTime();
    const uint32_t lastTx = unit->getLastTxTime();
    g_now = lastTx + 1000;
    tick(*task);
    settle(false, false);
    EXPECT_EQ(unit->getLastTxTime(), lastTx) << "a keep-alive only after more than a second";
    g_now = lastRx + 15000;
    tick(*task);
    settle(false, false);
    EXPECT_EQ(task->connection(0).state, 2);
    EXPECT_GT(unit->getLastTxTime(), lastTx) << "a keep-alive went out";
    g_now = lastRx + 15001;
    tick(*task);
    ASSERT_TRUE(run([&] { return task->connection(0).state != 2; }, false, 5s, false));
    // Still listed: the connection is tried again.
    EXPECT_EQ(task->connection(0).state == 4 || task->connection(0).state == 1, true);
    EXPECT_EQ(progress().back(), 0u);
}

TEST_F(EngineTask, PauseDisconnectsAndResumeReconnectsForALoadToTheEngine)
{
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 2; }));
    command(0x0801, {1, 0});
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 3; }));
    command(0x0801, {2, 2});
    ASSERT_TRUE(run([&] { return task->engineRecord(0).state == 4; }));
    ASSERT_EQ(engine.sendEvent(0, 0x21, "fullConnect_reply", "ANS:0 DST:257 SRC:257"), 0u);
    task->handle(KRNL_FLAG_EVENT, COMCLI_EVT_LOAD_RESYNC);
    ASSERT_TRUE(run([&] { return task->getConnectProgress(0) == 5; }));
    link.takePosts();

    // The device control loads a show: pause.
    task->handle(KRNL_FLAG_EVENT, COMCLI_EVT_PAUSE);
    EXPECT_TRUE(task->engineRecord(0).tentative);
    EXPECT_EQ(task->pauseState(), 1u);
    ASSERT_TRUE(run([&] { return task->pauseState() == 2; }));
    EXPECT_EQ(task->connection(0).state, 0);
    EXPECT_EQ(link.takePosts(), (std::vector<std::pair<int32_t, uint32_t>>{{6, COMCLI_EVT_PAUSED}}));
    EXPECT_TRUE(logged("comctrl disconnect due to pause."));

    // Resume: the same engine again, and what was loaded goes to it.
    engineEvents.events.clear();
    accepted = -1;
    task->handle(KRNL_FLAG_EVENT, COMCLI_EVT_RESUME);
    EXPECT_EQ(task->pauseState(), 0u);
    EXPECT_EQ(task->engineRecord(0).direction, 1u);
    ASSERT_TRUE(run([&] { return engineEvents.textOf("fullConnect") != "<none>"; }));
    EXPECT_EQ(engineEvents.textOf("fullConnect"), "DIR:TO SRC:769 DST:257 REASON:1 UMODE:Default OPE:Console");
    EXPECT_TRUE(logged("Synchronization by File Load to DSP 1 (or 1A) has started"));
}

} // namespace
