// The communication task without an engine, the way every console of this
// program runs it: it starts, publishes its command repositories, ticks
// without sending anything, answers the device control's pause at once,
// completes the commands other tasks send it, and ends reporting state 5.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "ComCtrlTask.h"
#include "ItemBroker.h"
#include "Loopback.h"
#include "TaskLink.h"
#include "krnl_services.h"
#include "olib_OVariant.h"
#include "oswrap.h"

using namespace ComControl;
using namespace ComControl::Testing;

namespace {

std::filesystem::path g_folder;

const char* testFolder(const char* name, uint32_t order)
{
    static std::string paths[3][2];
    const int at = std::strcmp(name, "Systemlog") == 0 ? 0 : std::strcmp(name, "Preset") == 0 ? 1 : 2;
    paths[at][order] = (g_folder / (std::string(name) + std::to_string(order))).string();
    std::filesystem::create_directories(paths[at][order]);
    return paths[at][order].c_str();
}
uint32_t noAdapter(uint32_t, uint32_t*) { return 0x80000000; }
bool ready() { return true; }
bool notModel2() { return false; }

class IdleTask : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_folder = std::filesystem::temp_directory_path() / ("comcli-idle-" + std::to_string(getpid()));
        std::filesystem::create_directories(g_folder);
        ComCtrlTaskHooks hooks;
        hooks.folderPath = testFolder;
        hooks.nicAddress = noAdapter;
        hooks.sceneListReady = ready;
        hooks.consoleModelType2 = notModel2;
        comctrl_setTaskHooks(hooks);
        setItemBroker(&broker);
        link.info.setInt("UnitInfo", 0, "ID", 0, 0x301);
        link.info.setInt("StartUp", 0, "Condition", 0, 0);
    }
    void TearDown() override
    {
        task.reset();
        setItemBroker(nullptr);
        comctrl_setTaskHooks(ComCtrlTaskHooks{});
        EventExecutor::getInstance().reset();
        std::filesystem::remove_all(g_folder);
    }
    ComCtrlClientTask& start()
    {
        task = std::make_unique<ComCtrlClientTask>();
        EXPECT_EQ(startTask(*task, link), 0u);
        return *task;
    }
    // Publishes a parameter memory of one root under an item name.
    void publish(const char* item, const char* function, const char* file)
    {
        fields.push_back(makeField({{function, function, file}}));
        ASSERT_EQ(broker.addFieldItem(fields.back().get(), item), 0u);
    }

    LocalItemBroker broker;
    FakeTaskLink link;
    std::vector<std::unique_ptr<MMS::Field>> fields;
    std::unique_ptr<ComCtrlClientTask> task;
};

TEST_F(IdleTask, StartsTicksWithoutSendingAndEnds)
{
    ComCtrlClientTask& t = start();
    EXPECT_EQ(link.stateReports(), std::vector<uint16_t>{3});
    EXPECT_EQ(link.cyclicBits, 0x2u);
    EXPECT_EQ(link.cyclicPeriod, 1000u);
    ASSERT_NE(t.getServerUnit(0), nullptr);
    ASSERT_NE(t.getServerUnit(1), nullptr);
    EXPECT_EQ(t.getServerUnit(2), nullptr);
    EXPECT_EQ(t.ownUnitCode(), 0x61u);
    for (const char* item : {"Engine00/Systemlog", "Engine00/Event", "Engine01/Systemlog", "Engine01/Event"}) {
        int32_t state = 0;
        EXPECT_EQ(broker.getItemState(&state, item), 0u) << item;
    }

    const size_t before = link.requests.size();
    for (int i = 0; i < 5; ++i)
        tick(t);
    EXPECT_EQ(link.requests.size(), before);
    EXPECT_TRUE(link.commands.empty());
    EXPECT_TRUE(link.takePosts().empty());
    EXPECT_EQ(t.connection(0).state, 0);
    EXPECT_EQ(t.getConnectProgress(0), 0u);

    // A state message with the current state is not reported again.
    KRNL_COMMAND buffer{};
    EXPECT_FALSE(t.onMessage(KRNL_DELIVERED, &buffer, KRNL_STATE_RUNNING));
    EXPECT_FALSE(t.onMessage(KRNL_DELIVERED, &buffer, KRNL_STATE_STOPPED));
    EXPECT_FALSE(t.onMessage(KRNL_DELIVERED, &buffer, KRNL_STATE_STOPPED));
    EXPECT_TRUE(t.onMessage(KRNL_DELIVERED, &buffer, KRNL_STATE_TERMINATED));
    t.stop();
    EXPECT_EQ(link.stateReports(), (std::vector<uint16_t>{3, 2, 5}));
    EXPECT_EQ(link.unregistered, 1);
    int32_t state = 0;
    EXPECT_NE(broker.getItemState(&state, "Engine00/Event"), 0u);
}

TEST_F(IdleTask, PauseIsAnsweredAtOnceAndResumeAccepted)
{
    ComCtrlClientTask& t = start();
    t.handle(KRNL_FLAG_EVENT, COMCLI_EVT_PAUSE);
    EXPECT_EQ(link.takePosts(), (std::vector<std::pair<int32_t, uint32_t>>{{6, COMCLI_EVT_PAUSED}}));
    EXPECT_EQ(t.pauseState(), 2u);
    // Paused already: answered again.
    t.handle(KRNL_FLAG_EVENT, COMCLI_EVT_PAUSE);
    EXPECT_EQ(link.takePosts(), (std::vector<std::pair<int32_t, uint32_t>>{{6, COMCLI_EVT_PAUSED}}));
    t.handle(KRNL_FLAG_EVENT, COMCLI_EVT_RESUME);
    EXPECT_EQ(t.pauseState(), 0u);
    // The other bits other tasks post change nothing here.
    const size_t before = link.requests.size();
    t.handle(KRNL_FLAG_EVENT,
             COMCLI_EVT_SNAPSHOT_SYNC | COMCLI_EVT_LOAD_RESYNC | COMCLI_EVT_AUTOSYNC_OFF | COMCLI_EVT_COUNTS | 0x40);
    t.handle(0x02200000u | 0x04000000u, 0);
    EXPECT_EQ(link.requests.size(), before);
    EXPECT_TRUE(link.takePosts().empty());
}

TEST_F(IdleTask, QueuedCommandsWithoutAPeerAreFailedOrDiscarded)
{
    ComCtrlClientTask& t = start();
    TCM::CommandRepository* events = t.repository(0, 1);
    TCM::CommandRepository* logs = t.repository(1, 0);
    ASSERT_TRUE(events && logs);
    uint32_t answered = 0, quiet = 0, transfer = 0;
    ASSERT_EQ(events->post(1, 0x101, "test", "A:1", 3, nullptr, 0, &answered), 0u);
    ASSERT_EQ(events->post(1, 0x101, "test", "A:2", 3, nullptr, 0, nullptr), 0u);
    ASSERT_EQ(logs->post(2, 0, "", "log.txt", 3, nullptr, 0, &transfer), 0u);
    (void)quiet;
    EXPECT_NE(link.takeEvents() & COMCLI_EVT_COMMANDS, 0u);
    t.handle(KRNL_FLAG_EVENT, COMCLI_EVT_COMMANDS);
    uint32_t* state = nullptr;
    ASSERT_EQ(events->state(&state, answered), 0u);
    EXPECT_EQ(state[0], 5u);
    EXPECT_EQ(state[1], 1u) << "no unit answers: code 1";
    ASSERT_EQ(logs->state(&state, transfer), 0u);
    EXPECT_EQ(state[0], 5u);
    EXPECT_EQ(state[1], 1u);
    // The one that wants no answer is gone; its slot is free again.
    ASSERT_EQ(events->state(&state, 1), 0u);
    EXPECT_EQ(state[0], 0u);
}

TEST_F(IdleTask, PreAnalysisIsAnsweredAndAFailedAnswerResent)
{
    ComCtrlClientTask& t = start();
    link.commandResult = 0x80000007;
    KRNL_COMMAND c{};
    c.size = KRNL_COMMAND_SIZE;
    c.commandWord = 0x0802;
    EXPECT_FALSE(t.onMessage(KRNL_DELIVERED, &c, KRNL_STATE_RUNNING));
    ASSERT_EQ(link.commands.size(), 1u);
    const KRNL_COMMAND& reply = link.commands.back();
    EXPECT_EQ(reply.commandWord, 0x606);
    uint32_t result = 0, code = 9;
    std::memcpy(&result, reply.payload, 4);
    std::memcpy(&code, reply.payload + 4, 4);
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(t.replyPending());
    // While one waits, another is refused; the tick sends the waiting one.
    EXPECT_FALSE(t.onMessage(KRNL_DELIVERED, &c, KRNL_STATE_RUNNING));
    EXPECT_EQ(link.commands.size(), 1u);
    link.commandResult = 0;
    tick(t);
    EXPECT_EQ(link.commands.size(), 2u);
    EXPECT_FALSE(t.replyPending());

    // An asynchronous command is completed with the receipt.
    KRNL_PROGRESS progress;
    KRNL_COMMAND async{};
    async.size = KRNL_COMMAND_SIZE;
    async.commandWord = 0x0881;
    async.progress = &progress;
    EXPECT_FALSE(t.onMessage(KRNL_ACCEPTED_ASYNC, &async, KRNL_STATE_RUNNING));
    EXPECT_EQ(progress.status.state.load(), KRNL_STATUS_FINISHED);
    EXPECT_EQ(progress.status.result.load(), KRNL_ACCEPTED_ASYNC);
}

TEST_F(IdleTask, AutoSyncPermissionIsWrittenOnlyWhenItChanges)
{
    publish("Cache", "Cache", "task-cache.xml");
    ComCtrlClientTask& t = start();
    FieldMemoryFacade watcher(fields.back().get(), 0x77);
    uint8_t changed = 0;
    watcher.isChanged(&changed, "Cache", "UnitStatus/AutoSync/Permission", nullptr, 0);
    EXPECT_EQ(t.setAutoSyncPermission(1), 0u);
    watcher.isChanged(&changed, "Cache", "UnitStatus/AutoSync/Permission", nullptr, 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(t.setAutoSyncPermission(1), 0u);
    watcher.isChanged(&changed, "Cache", "UnitStatus/AutoSync/Permission", nullptr, 0);
    EXPECT_FALSE(changed);
    OVariant v;
    watcher.getPrm(&v, "Cache", "UnitStatus/AutoSync/Permission", nullptr, 0);
    EXPECT_EQ(v.getInteger(), 1u);
    // Another task's write is read back on request.
    watcher.setPrm(OVariant(0), "Cache", "UnitStatus/AutoSync/Permission", nullptr, 0);
    EXPECT_EQ(t.getAutoSyncPermission(false), 1u);
    EXPECT_EQ(t.cachedAutoSyncPermission(), 0u);
    EXPECT_EQ(t.getAutoSyncPermission(false), 0u);
}

TEST_F(IdleTask, StatusDumpIsPrintedOnceAtTheNextTick)
{
    ComCtrlClientTask& t = start();
    comctrl_requestStatusDump();
    tick(t);
    EXPECT_STREQ(dbgLastLine(), "},\r\n");
    dbgPrint("marker\n");
    tick(t);
    EXPECT_STREQ(dbgLastLine(), "marker\r\n");
}

// Without the socket service nothing connects; the list still decides which
// engine takes which unit order.
TEST_F(IdleTask, ControlledUnitListAssignsEnginesToOrders)
{
    publish("CtrledUnitList", "CtrledUnitList", "task-unitlist.xml");
    MMS::Field* list = fields.back().get();
    FieldMemoryFacade writer(list, 0x55);
    const uint32_t ids[3] = {1, 2, 3};
    for (uint32_t e = 0; e < 3; ++e) {
        const uint32_t at[2] = {e, 0};
        writer.setPrm(OVariant(1), "CtrledUnitList", "Unit/Category", at, 2);
        writer.setPrm(OVariant(1), "CtrledUnitList", "Unit/Enabled", at, 2);
        writer.setPrm(OVariant(int(ids[e])), "CtrledUnitList", "Unit/UnitID", at, 2);
        const uint8_t address[4] = {127, 0, 0, uint8_t(10 + e)};
        for (uint32_t b = 0; b < 4; ++b) {
            const uint32_t byteAt[2] = {e, b};
            writer.setPrm(OVariant(int(address[b])), "CtrledUnitList", "Network/ForeignAddressV4", byteAt, 2);
        }
    }
    ComCtrlClientTask& t = start();
    EXPECT_EQ(t.connection(0).unitId, 0x101u);
    EXPECT_EQ(t.connection(1).unitId, 0x102u);
    EXPECT_EQ(comctrl_ipv4(t.connection(1).peer) >> 24, 11u);
    // The socket service is not running: the attempt fails and nothing waits.
    EXPECT_EQ(t.connection(0).state, 0);
    EXPECT_FALSE(vsock_isRunning());
}

TEST_F(IdleTask, ConnectionRequestForARecordInAnotherStateIsRefused)
{
    ComCtrlClientTask& t = start();
    uint8_t table[108] = {};
    table[0] = 2;  // start engine 0 ...
    table[1] = 1;
    EXPECT_EQ(t.handleConnectionRequests(table, sizeof table), 0x80000005u);
    EXPECT_EQ(t.engineRecord(0).state, 0);
    EXPECT_EQ(t.engineRecord(0).ack, 0);
    EXPECT_EQ(t.engineRecord(0).direction, 2u);
    table[0] = 1;  // ... or acknowledge an analysis that is not there
    EXPECT_EQ(t.handleConnectionRequests(table, sizeof table), 0x80000005u);
    EXPECT_EQ(t.engineRecord(0).ack, 0);
}

uint32_t g_clock = 1000000;
uint32_t testClock() { return g_clock; }

// A hold that nobody releases would keep the socket work back for good: it
// ends once it is older than its limit, and what it withheld goes on.
TEST_F(IdleTask, AHoldNobodyReleasesEndsAfterItsLimit)
{
    oswrap_setClockHook(testClock);
    struct Restore {
        ~Restore() { oswrap_setClockHook(nullptr); }
    } restore;
    ComCtrlClientTask& t = start();
    t.hold();
    t.hold();
    tick(t);
    EXPECT_EQ(t.holdCount(), 2u);
    g_clock += COMCLI_HOLD_LIMIT_MS;
    tick(t);
    EXPECT_EQ(t.holdCount(), 2u) << "not before the limit";
    g_clock += 1;
    tick(t);
    EXPECT_EQ(t.holdCount(), 0u);
}

} // namespace
