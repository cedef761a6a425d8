// Requests, messages and events between threads, with a test thread in the
// kernel task's place where one is needed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "krnl.h"

namespace {

struct Messaging : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(oswrap_init(), 0u);
        for (uint32_t mask : {KRNL_CREATE_BOOT, KRNL_CREATE_MODE1}) {
            krnl_createEventFlags(mask, krnl_flagDefs);
            krnl_createMailboxes(mask, krnl_mbxDefs);
        }
    }
    void TearDown() override
    {
        krnl_setWaitLimitMs(60000);
        std::memset(krnl_getTaskTable(), 0, sizeof(KRNL_TASK_ENTRY) * KRNL_STARTED_TASKS);
        oswrap_exit();
    }
};

// Plays the kernel task for n requests: answers each with its parameter 0.
void answerRequests(int n)
{
    for (int i = 0; i < n; ++i) {
        void* raw = nullptr;
        if (oswrap_receiveMailbox(&raw, KRNL_MBX_KERNEL) != 0)
            return;
        auto* m = static_cast<KRNL_MESSAGE*>(raw);
        const int32_t to = m->replyMailbox;
        m->result = m->param0;
        m->replyMailbox = 0;
        oswrap_sendMailbox(to, m);
    }
}

// A request made from a deeper stack frame than the test's own, so that its
// record does not share an address with the next request's.
[[gnu::noinline]] uint32_t requestFromDeeperFrame(uint16_t p0)
{
    volatile char pad[4096];
    pad[0] = 0;
    KRNL_REQUEST_PARAMS params;
    params.p0 = p0;
    const uint32_t r = krnl_sendRequest(KRNL_MBX_KERNEL, KRNL_MBX_KERNEL_REPLY, KRNL_CMD_STATE, &params);
    pad[1] = pad[0];
    return r;
}

} // namespace

// A request whose answer does not come in time ends with an error; the
// answer that comes later is not taken for the next request's.
TEST_F(Messaging, LateAnswerIsNotTakenForTheNextRequest)
{
    krnl_setWaitLimitMs(30);
    EXPECT_EQ(requestFromDeeperFrame(11), 0x80000003u);
    krnl_setWaitLimitMs(20000);
    std::thread kernel(answerRequests, 2);
    KRNL_REQUEST_PARAMS second;
    second.p0 = 22;
    EXPECT_EQ(krnl_sendRequest(KRNL_MBX_KERNEL, KRNL_MBX_KERNEL_REPLY, KRNL_CMD_STATE, &second), 22u);
    kernel.join();
    EXPECT_EQ(krnl_sendRequest(0, KRNL_MBX_KERNEL_REPLY, KRNL_CMD_STATE, &second), 0x80000003u);
}

// Plays the kernel for one routed command that came too late: refuses it,
// which finishes the sender's completion record, and answers.
void refuseOneCommand()
{
    void* raw = nullptr;
    ASSERT_EQ(oswrap_receiveMailbox(&raw, KRNL_MBX_KERNEL), 0u);
    auto* m = static_cast<KRNL_MESSAGE*>(raw);
    ASSERT_EQ(m->command, KRNL_CMD_COMMAND);
    EXPECT_EQ(krnl_finishCommand(KRNL_E_REFUSED, m), 0u);
    const int32_t to = m->replyMailbox;
    m->result = KRNL_E_REFUSED;
    m->replyMailbox = 0;
    oswrap_sendMailbox(to, m);
}

// An asynchronous command sent without a completion record of its own: the
// sender gives up before the kernel answers, and the kernel's refusal still
// writes into the default record. That record outlives the sender and is
// freed once its late answer was taken.
TEST_F(Messaging, LateRefusalOfAnAsyncCommandFindsItsDefaultRecord)
{
    krnl_setWaitLimitMs(30);
    KRNL_COMMAND command{};
    command.size = KRNL_COMMAND_SIZE;
    command.commandWord = 0x0681;
    EXPECT_EQ(krnl_sendCommand(KRNL_MBX_KERNEL, KRNL_MBX_KERNEL_REPLY, &command, nullptr), 0x8000000Cu);
    EXPECT_EQ(krnl_countAbandoned(), 1u);
    refuseOneCommand();
    // The next request through the same reply mailbox takes the late answer.
    krnl_setWaitLimitMs(20000);
    std::thread kernel(answerRequests, 1);
    KRNL_REQUEST_PARAMS params;
    params.p0 = 5;
    EXPECT_EQ(krnl_sendRequest(KRNL_MBX_KERNEL, KRNL_MBX_KERNEL_REPLY, KRNL_CMD_STATE, &params), 5u);
    kernel.join();
    EXPECT_EQ(krnl_countAbandoned(), 0u);
}

// A command the kernel took only after its sender gave up: the late answer
// is taken by the next request, and the default record still waits for the
// target, which finishes later.
TEST_F(Messaging, LateAcceptanceKeepsTheDefaultRecordForTheTarget)
{
    krnl_setWaitLimitMs(30);
    KRNL_COMMAND command{};
    command.size = KRNL_COMMAND_SIZE;
    command.commandWord = 0x0681;
    EXPECT_EQ(krnl_sendCommand(KRNL_MBX_KERNEL, KRNL_MBX_KERNEL_REPLY, &command, nullptr), 0x8000000Cu);
    // The kernel takes it now: the target keeps a copy of the record.
    void* raw = nullptr;
    ASSERT_EQ(oswrap_receiveMailbox(&raw, KRNL_MBX_KERNEL), 0u);
    auto* m = static_cast<KRNL_MESSAGE*>(raw);
    const KRNL_COMMAND targetCopy = *m->commandRecord;
    const int32_t to = m->replyMailbox;
    m->result = KRNL_ACCEPTED_ASYNC;
    m->replyMailbox = 0;
    oswrap_sendMailbox(to, m);
    krnl_setWaitLimitMs(20000);
    std::thread kernel(answerRequests, 1);
    KRNL_REQUEST_PARAMS params;
    params.p0 = 6;
    EXPECT_EQ(krnl_sendRequest(KRNL_MBX_KERNEL, KRNL_MBX_KERNEL_REPLY, KRNL_CMD_STATE, &params), 6u);
    kernel.join();
    EXPECT_EQ(krnl_countAbandoned(), 1u);
    KRNL_COMMAND copy = targetCopy;
    KRNL_MESSAGE finish{};
    finish.commandRecord = &copy;
    EXPECT_EQ(krnl_finishCommand(0x42, &finish), 0u);
    EXPECT_EQ(krnl_countAbandoned(), 0u);
}

// The same when the command was taken and its target finishes after the
// sender stopped polling: the default record waits for the target.
TEST_F(Messaging, LateCompletionOfAnAsyncCommandFindsItsDefaultRecord)
{
    krnl_setWaitLimitMs(20000);
    KRNL_MESSAGE* taken = nullptr;
    KRNL_COMMAND copy{};
    std::thread kernel([&] {
        void* raw = nullptr;
        ASSERT_EQ(oswrap_receiveMailbox(&raw, KRNL_MBX_KERNEL), 0u);
        taken = static_cast<KRNL_MESSAGE*>(raw);
        copy = *taken->commandRecord;  // the target's copy keeps the record's address
        const int32_t to = taken->replyMailbox;
        taken->result = KRNL_ACCEPTED_ASYNC;
        taken->replyMailbox = 0;
        oswrap_sendMailbox(to, taken);
    });
    KRNL_COMMAND command{};
    command.size = KRNL_COMMAND_SIZE;
    command.commandWord = 0x0681;
    std::thread sender([&] {
        // Gives up after its first poll: the limit is the wait limit.
        krnl_setWaitLimitMs(150);
        EXPECT_EQ(krnl_sendCommand(KRNL_MBX_KERNEL, KRNL_MBX_KERNEL_REPLY, &command, nullptr), 0x80000007u);
    });
    kernel.join();
    sender.join();
    EXPECT_EQ(krnl_countAbandoned(), 1u);
    KRNL_MESSAGE finish{};
    finish.commandRecord = &copy;
    EXPECT_EQ(krnl_finishCommand(0x42, &finish), 0u);
    EXPECT_EQ(krnl_countAbandoned(), 0u);
}

// A request's name field holds 23 characters and its terminator: a longer
// name is cut, one that fits is carried whole.
TEST_F(Messaging, NamedRequestCarriesAtMostTwentyThreeCharacters)
{
    krnl_setWaitLimitMs(20000);
    const std::string fits(23, 'n'), longer = std::string(23, 'n') + "X";
    for (const std::string& name : {fits, longer}) {
        std::string carried;
        std::thread kernel([&] {
            void* raw = nullptr;
            ASSERT_EQ(oswrap_receiveMailbox(&raw, KRNL_MBX_KERNEL), 0u);
            auto* m = static_cast<KRNL_MESSAGE*>(raw);
            carried.assign(m->name, strnlen(m->name, sizeof m->name));
            EXPECT_EQ(m->name[23], '\0');
            const int32_t to = m->replyMailbox;
            m->result = 2;
            m->replyMailbox = 0;
            oswrap_sendMailbox(to, m);
        });
        EXPECT_EQ(krnl_sendNamedRequest(KRNL_MBX_KERNEL, KRNL_MBX_KERNEL_REPLY, 21, name.c_str(), nullptr), 2u);
        kernel.join();
        EXPECT_EQ(carried, fits);
    }
}

// A command record larger than the taker's buffer is refused, and the record
// still goes back to its sender with that answer.
TEST_F(Messaging, CommandLargerThanTheBufferIsRefusedAndHandedBack)
{
    KRNL_COMMAND command{};
    command.size = KRNL_COMMAND_SIZE;
    command.commandWord = 0x05;
    KRNL_MESSAGE m{};
    m.command = KRNL_CMD_COMMAND;
    m.replyMailbox = KRNL_MBX_KERNEL;
    m.commandRecord = &command;
    ASSERT_EQ(oswrap_sendMailbox(9, &m), 0u);  // DEVCTRL
    KRNL_COMMAND small{};
    small.size = 100;
    uint16_t state = KRNL_STATE_RUNNING;
    EXPECT_EQ(krnl_receiveMessage(9, &small, &state, nullptr), 0x80000006u);
    void* back = nullptr;
    ASSERT_EQ(oswrap_receiveMailboxTimeout(&back, KRNL_MBX_KERNEL, 0), 0u);
    EXPECT_EQ(back, &m);
    EXPECT_EQ(m.result, 0x80000006u);
    EXPECT_EQ(krnl_receiveMessage(9, &small, &state, nullptr), 0x8000000Cu);  // nothing left

    // A state message moves the taker's state and reports its parameter.
    KRNL_MESSAGE stop{};
    stop.command = 3;
    stop.param0 = 7;
    ASSERT_EQ(oswrap_sendMailbox(9, &stop), 0u);
    uint32_t parameter = 0;
    EXPECT_EQ(krnl_receiveMessage(9, &small, &state, &parameter), 1u);
    EXPECT_EQ(state, KRNL_STATE_STOPPED);
    EXPECT_EQ(parameter, 7u);
}

// A task that only waits to be ended.
void idleTask(void*)
{
    uint32_t flags = 0;
    while (oswrap_waitTaskFlag(&flags, 0, OSWRAP_FOREVER) != OSWRAP_E_TERMINATED) {
    }
}

// Event bits reach every other platform task's event flag; with "others" off
// no task flag is set and nobody is counted.
TEST_F(Messaging, BroadcastAndPostReachTheEventFlags)
{
    KRNL_TASK_ENTRY* table = krnl_getTaskTable();
    const struct {
        uint32_t attribute;
        uint16_t task, flag;
    } entries[] = {{0x200D0006, 6, 3}, {0x200D0008, 8, 5}, {0x80000002, 2, 0}};
    for (int i = 0; i < 3; ++i) {
        const OSWRAP_TASK_DEF def{entries[i].attribute, 0, idleTask, 16, 0x1000, 0, "IDLE"};
        ASSERT_EQ(oswrap_createTask(entries[i].task, &def), 0u);
        ASSERT_EQ(oswrap_startTask(entries[i].task, nullptr), 0u);
        table[i].attribute = entries[i].attribute;
        table[i].taskId = entries[i].task;
        table[i].eventFlag = entries[i].flag;
    }
    auto pattern = [](int32_t flag) {
        uint32_t p = 0;
        oswrap_pollEventFlag(&p, flag, 0xFFFFFFFF, OSWRAP_WAIT_OR);
        return p;
    };
    auto taskFlags = [](int32_t task) {
        OSWRAP_TASK_STATUS status{};
        oswrap_referTask(&status, task);
        return status.flagPattern;
    };
    EXPECT_EQ(krnl_broadcastEvent(0, 0, krnl_getAllTasksMask(), 0, 0x4), 0u);
    EXPECT_EQ(pattern(3), 0x4u);
    EXPECT_EQ(pattern(5), 0x4u);
    EXPECT_EQ(taskFlags(6), 0u);
    // Only the platform tasks of the mask, and only the permitted flag bits.
    uint32_t mask[1] = {};
    krnl_setMaskTask(mask, 8);
    EXPECT_EQ(krnl_broadcastEvent(0, 1, mask, 0x20000000 | 0x10000 | 0x80000000, 0), 1u);
    EXPECT_EQ(taskFlags(8), 0x20000000u);
    EXPECT_EQ(taskFlags(6), 0u);
    EXPECT_EQ(taskFlags(2), 0u);
    EXPECT_EQ(krnl_broadcastEvent(0, 1, mask, 0x80000000, 0), 0x80000001u);

    EXPECT_EQ(krnl_postEvent(6, 0), 0x80000001u);
    EXPECT_EQ(krnl_postEvent(2, 0x1), 0x8000000Du);  // TIMKRNL has no event flag
    EXPECT_EQ(krnl_postEvent(6, 0x10), 0u);
    EXPECT_EQ(pattern(3), 0x10u);
    EXPECT_EQ(taskFlags(6), 0x10000000u);
}

namespace {
std::atomic<uint32_t> g_waitResult{0};
void waitingTask(void*)
{
    uint32_t flags = 0, events = 0;
    g_waitResult = krnl_waitEvent(&flags, 0xFFFF, -1, 3, &events);
}
} // namespace

// A task waiting for events learns of its end as 0x80000002.
TEST_F(Messaging, WaitEndedByTerminationAnswersTerminated)
{
    const OSWRAP_TASK_DEF def{0x200D001E, 0, waitingTask, 16, 0x1000, 0, "WAITER"};
    ASSERT_EQ(oswrap_createTask(30, &def), 0u);
    ASSERT_EQ(oswrap_startTask(30, nullptr), 0u);
    EXPECT_EQ(oswrap_terminateTask(30), 0u);
    EXPECT_EQ(g_waitResult.load(), 0x80000002u);
    uint32_t flags = 0;
    EXPECT_EQ(krnl_waitEvent(&flags, 0xFFFF, 0, 3, nullptr), 0x80000003u);  // no task
}

namespace {
std::atomic<int> g_lateAccepted{0};
void lateStarter(void* argument)
{
    oswrap_sleep(100);
    g_lateAccepted = krnl_acceptStart(nullptr, nullptr, nullptr, argument) == 0 ? 1 : 2;
}
} // namespace

// A task that does not accept its start in time ends the start-up without
// being listed; accepting later writes into records that still exist.
TEST_F(Messaging, LateStartEndsTheStartUpSafely)
{
    krnl_setWaitLimitMs(20);
    const OSWRAP_TASK_DEF definitions[] = {
        {0x200D0007, 0, lateStarter, 16, 0x1000, 0, "MTRRCV"},
        {0x200D0009, 0, lateStarter, 16, 0x1000, 0, "SORRL"},
        {0, 0, nullptr, 0, 0, 0, nullptr},
    };
    krnl_createTasks(KRNL_CREATE_MODE1, definitions);
    KRNL_TASK_ENTRY* table = krnl_getTaskTable();
    EXPECT_EQ(krnl_startTasks(table, "MIXKRNL", 0, KRNL_CREATE_MODE1, definitions), 0u);
    EXPECT_EQ(table[0].attribute, 0u);
    void* late = nullptr;
    ASSERT_EQ(oswrap_receiveMailbox(&late, KRNL_MBX_KERNEL_REPLY), 0u);
    EXPECT_EQ(static_cast<KRNL_MESSAGE*>(late)->command, KRNL_CMD_START);
    // The reply is posted inside the accept; its answer is stored after it.
    while (g_lateAccepted.load() == 0)
        oswrap_sleep(5);
    EXPECT_EQ(g_lateAccepted.load(), 1);
}

namespace {
std::atomic<bool> g_stopWalking{false};
std::atomic<int> g_walkers{0};
// A started task that at once flags the others over and over, as DEVCTRL does
// while it publishes its memories and the kernel still starts later tasks.
void walkingStarter(void* argument)
{
    if (krnl_acceptStart(nullptr, nullptr, nullptr, argument) != 0)
        return;
    ++g_walkers;
    while (!g_stopWalking.load()) {
        krnl_notifyTasks(1, 0x00020000, nullptr);
        const uint32_t all[1] = {0xFFFFFFFFu};
        krnl_broadcastEvent(1, 1, all, 0x00020000, 0);
        std::this_thread::yield();
    }
    --g_walkers;
}
} // namespace

// Tasks started first walk the started-task table while the kernel adds the
// later ones: every row arrives whole (the thread checker watches the rows).
TEST_F(Messaging, StartedTasksWalkTheTableWhileLaterOnesAreAdded)
{
    g_stopWalking = false;
    const OSWRAP_TASK_DEF definitions[] = {
        {0x200D0007, 0, walkingStarter, 16, 0x1000, 0, "MTRRCV"},
        {0x200D0009, 0, walkingStarter, 16, 0x1000, 0, "SORRL"},
        {0x200D000A, 0, walkingStarter, 16, 0x1000, 0, "TOPOLGY"},
        {0x200D000C, 0, walkingStarter, 16, 0x1000, 0, "GUIB"},
        {0x200D000D, 0, walkingStarter, 16, 0x1000, 0, "HUI"},
        {0, 0, nullptr, 0, 0, 0, nullptr},
    };
    krnl_createTasks(KRNL_CREATE_MODE1, definitions);
    KRNL_TASK_ENTRY* table = krnl_getTaskTable();
    ASSERT_EQ(krnl_startTasks(table, "MIXKRNL", 0, KRNL_CREATE_MODE1, definitions), 5u);
    const int32_t ids[] = {7, 9, 10, 12, 13};
    for (int i = 0; i < 5; ++i) {
        std::lock_guard<std::mutex> rows(krnl_taskTableLock());
        EXPECT_EQ(table[i].taskId, ids[i]);
        EXPECT_NE(table[i].mailbox, 0);
    }
    g_stopWalking = true;
    while (g_walkers.load() != 0)
        oswrap_sleep(5);
    EXPECT_EQ(g_walkers.load(), 0);
}

namespace {

// A task that sets an event flag each time its task flag is set, counting
// what it did as the console's work unless told to stay quiet.
struct Mover {
    int32_t flag = 0;
    std::atomic<bool> quiet{false};
    std::atomic<int> moves{0};
};

void moverBody(void* arg)
{
    auto* m = static_cast<Mover*>(arg);
    for (;;) {
        uint32_t flags = 0;
        if (oswrap_waitTaskFlag(&flags, 0x1, OSWRAP_FOREVER) == OSWRAP_E_TERMINATED)
            oswrap_exitTask();
        oswrap_setCountsActivity(!m->quiet);
        oswrap_setEventFlag(m->flag, 0x1);
        ++m->moves;
    }
}

// Polls until pred holds, however long the machine takes; a condition that
// never comes is left to the test's own time-out.
template <class Pred>
bool eventually(Pred pred)
{
    while (!pred())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

} // namespace

// Only what a console task does moves the console: a thread that is no task
// (a model waiting for an answer) and the time base's quiet work do not.
// A watch counts as stalled only once the console stood still for its
// limit, each move starting the count anew.
TEST_F(Messaging, TheConsoleMovesWithItsTasksWorkAndStallsWhenStill)
{
    Mover mover;
    const OSWRAP_FLAG_DEF flag{0, 0, 0, "MOVED"};
    mover.flag = 55;
    ASSERT_EQ(oswrap_createEventFlag(mover.flag, &flag), 0u);
    const OSWRAP_TASK_DEF task{0x200D0000, 0, moverBody, 16, 0x1000, 0, "MOVER"};
    int32_t id = 0;
    ASSERT_EQ(oswrap_createTaskAuto(&id, &task), 0u);
    ASSERT_EQ(oswrap_startTask(id, &mover), 0u);
    auto move = [&] {
        const int before = mover.moves.load();
        oswrap_setTaskFlag(id, 0x1);
        return eventually([&] { return mover.moves.load() > before; });
    };

    uint64_t seen = oswrap_activity();
    oswrap_setEventFlag(mover.flag, 0x2);
    EXPECT_EQ(oswrap_activity(), seen) << "a thread that is no task";
    ASSERT_TRUE(move());
    EXPECT_GT(oswrap_activity(), seen);
    mover.quiet = true;
    seen = oswrap_activity();
    ASSERT_TRUE(move());
    EXPECT_EQ(oswrap_activity(), seen) << "work that is no one's";
    mover.quiet = false;

    KrnlStallWatch watch(50);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(move());
        EXPECT_FALSE(watch.stalled()) << "it moved";
    }
    const auto lastMove = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually([&] { return watch.stalled(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - lastMove, std::chrono::milliseconds(50));
    EXPECT_EQ(watch.left(), std::chrono::milliseconds(0));
}
