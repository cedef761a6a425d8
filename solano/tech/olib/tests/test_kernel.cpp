// Kernel objects across real threads. A wait of these tests waits for an
// event, not for a clock: one that never comes is left to the test's own
// time-out.
#include "oswrap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

class Oswrap : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(oswrap_init(), 0u);
        oswrap_setTaskEndTimeoutMs(10000);
    }
    void TearDown() override
    {
        EXPECT_EQ(oswrap_exit(), 0u);
        oswrap_setTaskEndTimeoutMs(OSWRAP_TASK_END_TIMEOUT_MS);
        oswrap_setClockHook(nullptr);
    }
};

// The calling thread's id, as the system lists it.
pid_t ownThreadId()
{
    return pid_t(::syscall(SYS_gettid));
}

// Waits until the thread sleeps in a futex wait, the wait that the kernel
// objects' waits come down to: the thread has reached its wait, however long
// the machine took to get it there.
void waitUntilAsleep(const std::atomic<pid_t>& thread)
{
    for (;;) {
        if (const pid_t id = thread.load(); id != 0) {
            std::ifstream in("/proc/self/task/" + std::to_string(id) + "/syscall");
            long number = -1;
            if (in >> number && number == SYS_futex)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

OSWRAP_TASK_DEF taskDef(const char* name, OSWRAP_TASK_ENTRY entry)
{
    return OSWRAP_TASK_DEF{0x200D0000, 0, entry, 16, 0x1000, 0, name};
}

// Waits for its task flag until a termination request, recording what it saw.
struct FlagWaiter {
    std::atomic<uint32_t> lastResult{0};
    std::atomic<uint32_t> lastFlags{0};
    std::atomic<int32_t> ownId{0};
    std::atomic<int> wakeups{0};
};

void flagWaiterBody(void* arg)
{
    auto* w = static_cast<FlagWaiter*>(arg);
    int32_t id = 0;
    oswrap_getTaskId(&id);
    w->ownId = id;
    for (;;) {
        uint32_t flags = 0;
        const uint32_t r = oswrap_waitTaskFlag(&flags, 0x1, 5000);
        w->lastFlags = flags;
        w->lastResult = r;
        ++w->wakeups;
        if (r == OSWRAP_E_TERMINATED || r == OSWRAP_E_TIMEOUT)
            oswrap_exitTask();
    }
}

}  // namespace

TEST_F(Oswrap, ObjectTableIds)
{
    const OSWRAP_SEM_DEF sem{0, 0, 1, "SEM"};
    EXPECT_EQ(oswrap_createSemaphore(80, &sem), OSWRAP_E_ID);
    EXPECT_EQ(oswrap_createSemaphore(0, &sem), OSWRAP_E_ID);
    uint16_t id = 0;
    EXPECT_EQ(oswrap_createSemaphoreAuto(&id, &sem), 0u);
    EXPECT_EQ(id, 100);
    EXPECT_EQ(oswrap_createSemaphoreAuto(&id, &sem), 0u);
    EXPECT_EQ(id, 99);
    EXPECT_EQ(oswrap_createSemaphore(5, &sem), 0u);
    EXPECT_EQ(oswrap_createSemaphore(5, &sem), OSWRAP_E_STATE);
    EXPECT_EQ(oswrap_deleteSemaphore(5), 0u);
    EXPECT_EQ(oswrap_deleteSemaphore(5), OSWRAP_E_STATE);
    EXPECT_EQ(oswrap_waitSemaphore(5), OSWRAP_E_STATE);
    EXPECT_EQ(oswrap_deleteSemaphore(101), OSWRAP_E_ID);

    const OSWRAP_FLAG_DEF flag{0, OSWRAP_FLAG_CLEAR, 0, "LONGNAME_X"};
    EXPECT_EQ(oswrap_createEventFlag(60, &flag), OSWRAP_E_ID);
    EXPECT_EQ(oswrap_createEventFlag(7, &flag), 0u);
    int32_t found = -1;
    // Only 8 characters are kept, and 9 are compared.
    EXPECT_EQ(oswrap_findEventFlag(&found, "LONGNAME"), 0u);
    EXPECT_EQ(found, 7);
    EXPECT_EQ(oswrap_findEventFlag(&found, "LONGNAME_X"), OSWRAP_E_NOTFOUND);
    EXPECT_EQ(found, 0);

    const OSWRAP_MBX_DEF mbx{0, 0, "DEVCTRL"};
    EXPECT_EQ(oswrap_createMailbox(100, &mbx), OSWRAP_E_ID);
    EXPECT_EQ(oswrap_createMailbox(9, &mbx), 0u);
    EXPECT_EQ(oswrap_findMailbox(&found, "DEVCTRL"), 0u);
    EXPECT_EQ(found, 9);
    EXPECT_EQ(oswrap_sendMailbox(121, &found), OSWRAP_E_MBXID);
    EXPECT_EQ(oswrap_sendMailbox(10, &found), OSWRAP_E_NOTCREATED);

    const OSWRAP_TASK_DEF t = taskDef("LAST", flagWaiterBody);
    int32_t tid = 0;
    EXPECT_EQ(oswrap_createTaskAuto(&tid, &t), 0u);
    EXPECT_EQ(tid, 70);
    EXPECT_EQ(oswrap_findTask(&found, "UNKNOWN"), OSWRAP_E_NOTFOUND);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(oswrap_findTask(&found, "LAST"), 0u);
    EXPECT_EQ(found, 70);
    EXPECT_EQ(oswrap_createTask(60, &t), OSWRAP_E_ID);
}

TEST_F(Oswrap, EventFlagPollAndWait)
{
    const OSWRAP_FLAG_DEF def{0, OSWRAP_FLAG_CLEAR, 0, "F"};
    ASSERT_EQ(oswrap_createEventFlag(3, &def), 0u);
    ASSERT_EQ(oswrap_setEventFlag(3, 0x1), 0u);
    uint32_t pattern = 99;
    EXPECT_EQ(oswrap_pollEventFlag(&pattern, 3, 0x3, OSWRAP_WAIT_AND), OSWRAP_E_TIMEOUT);
    EXPECT_EQ(pattern, 0u);
    EXPECT_EQ(oswrap_pollEventFlag(&pattern, 3, 0x3, OSWRAP_WAIT_OR), 0u);
    EXPECT_EQ(pattern, 0x1u);
    EXPECT_EQ(oswrap_pollEventFlag(&pattern, 3, 0x1, OSWRAP_WAIT_OR), OSWRAP_E_TIMEOUT);  // cleared

    // An AND waiter on another thread wakes only when both bits are set.
    std::atomic<bool> done{false};
    uint32_t seen = 0;
    std::thread waiter([&] {
        EXPECT_EQ(oswrap_waitEventFlag(&seen, 3, 0x3, OSWRAP_WAIT_AND), 0u);
        done = true;
    });
    oswrap_setEventFlag(3, 0x1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done.load());
    oswrap_setEventFlag(3, 0x2);
    waiter.join();
    EXPECT_EQ(seen, 0x3u);
    EXPECT_EQ(oswrap_pollEventFlag(&pattern, 3, 0xFFFFFFFF, OSWRAP_WAIT_OR), OSWRAP_E_TIMEOUT);
    EXPECT_EQ(oswrap_checkFlagCondition(0x5, 0x4, OSWRAP_WAIT_AND), 0u);
}

TEST_F(Oswrap, MailboxKeepsOrderAcrossThreads)
{
    const OSWRAP_MBX_DEF def{0, 0, "MB"};
    ASSERT_EQ(oswrap_createMailbox(1, &def), 0u);
    void* msg = reinterpret_cast<void*>(1);
    EXPECT_EQ(oswrap_receiveMailboxTimeout(&msg, 1, 0), OSWRAP_E_TIMEOUT);
    EXPECT_EQ(msg, nullptr);
    EXPECT_EQ(oswrap_receiveMailboxTimeout(&msg, 1, 20), OSWRAP_E_TIMEOUT);

    constexpr int kCount = 200;
    std::vector<KRNL_MESSAGE> messages(kCount);
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) {
            messages[i] = {};
            messages[i].param2 = uint32_t(i);
            ASSERT_EQ(oswrap_sendMailbox(1, &messages[i]), 0u);
        }
    });
    for (int i = 0; i < kCount; ++i) {
        void* got = nullptr;
        ASSERT_EQ(oswrap_receiveMailbox(&got, 1), 0u);
        ASSERT_EQ(got, &messages[i]);  // the sender's record itself, in order
        EXPECT_EQ(static_cast<KRNL_MESSAGE*>(got)->param2, uint32_t(i));
    }
    producer.join();
}

TEST_F(Oswrap, SemaphoreGuardsAcrossThreads)
{
    const OSWRAP_SEM_DEF def{0, 0, 1, "LOCK"};
    ASSERT_EQ(oswrap_createSemaphore(13, &def), 0u);
    int counter = 0;  // guarded only by the semaphore; ThreadSanitizer checks it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                ASSERT_EQ(oswrap_waitSemaphore(13), 0u);
                ++counter;
                ASSERT_EQ(oswrap_signalSemaphore(13), 0u);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 2000);
}

TEST_F(Oswrap, DeletingASemaphoreWakesItsWaiter)
{
    const OSWRAP_SEM_DEF def{0, 0, 0, "GONE"};
    ASSERT_EQ(oswrap_createSemaphore(2, &def), 0u);
    std::atomic<uint32_t> result{0};
    std::atomic<pid_t> waiting{0};
    std::thread waiter([&] {
        waiting = ownThreadId();
        result = oswrap_waitSemaphore(2);
    });
    waitUntilAsleep(waiting);
    EXPECT_EQ(oswrap_deleteSemaphore(2), 0u);
    waiter.join();
    EXPECT_EQ(result.load(), OSWRAP_E_SYSTEM);
}

TEST_F(Oswrap, TaskLifecycleAndTermination)
{
    FlagWaiter w;
    const OSWRAP_TASK_DEF def = taskDef("WAITER", flagWaiterBody);
    ASSERT_EQ(oswrap_createTask(6, &def), 0u);
    EXPECT_EQ(oswrap_createTask(6, &def), OSWRAP_E_STATE);
    EXPECT_EQ(oswrap_terminateTask(6), OSWRAP_E_STATE);  // dormant
    ASSERT_EQ(oswrap_startTask(6, &w), 0u);
    EXPECT_EQ(oswrap_startTask(6, &w), OSWRAP_E_STATE);

    char name[9] = {};
    OSWRAP_TASK_STATUS status{};
    status.nameBuffer = name;
    ASSERT_EQ(oswrap_referTask(&status, 6), 0u);
    EXPECT_TRUE(status.state == OSWRAP_TASK_RUNNING || status.state == OSWRAP_TASK_WAITING) << status.state;
    EXPECT_EQ(status.currentPriority, 16);
    EXPECT_STREQ(name, "WAITER");

    ASSERT_EQ(oswrap_setTaskFlag(6, 0x1), 0u);
    while (w.wakeups.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(w.lastResult.load(), 0u);
    EXPECT_EQ(w.lastFlags.load(), 0x1u);
    EXPECT_EQ(w.ownId.load(), 6);

    // The termination request wakes the wait with the bit removed from the flags.
    oswrap_setTaskFlag(6, 0x4);
    ASSERT_EQ(oswrap_terminateTask(6), 0u);
    EXPECT_EQ(w.lastResult.load(), OSWRAP_E_TERMINATED);
    EXPECT_EQ(w.lastFlags.load(), 0x4u);
    ASSERT_EQ(oswrap_referTask(&status, 6), 0u);
    EXPECT_EQ(status.state, OSWRAP_TASK_DORMANT);
    EXPECT_EQ(oswrap_startTask(6, &w), OSWRAP_E_STATE);  // started once in its life
    EXPECT_EQ(oswrap_deleteTask(6), 0u);
    EXPECT_EQ(oswrap_referTask(&status, 6), OSWRAP_E_STATE);
    EXPECT_EQ(name[0], '\0');
}

TEST_F(Oswrap, TaskThatIgnoresTerminationKeepsItsRecord)
{
    oswrap_setTaskEndTimeoutMs(100);
    // A semaphore wait is a lock wait: an end request does not end it.
    const OSWRAP_SEM_DEF sem{0, 0, 0, "HOLD"};
    ASSERT_EQ(oswrap_createSemaphore(20, &sem), 0u);
    const OSWRAP_TASK_DEF def = taskDef("STUBBORN", [](void*) { oswrap_waitSemaphore(20); });
    ASSERT_EQ(oswrap_createTask(8, &def), 0u);
    ASSERT_EQ(oswrap_startTask(8, nullptr), 0u);
    EXPECT_EQ(oswrap_terminateTask(8), OSWRAP_E_TIMEOUT);
    EXPECT_EQ(oswrap_deleteTask(8), OSWRAP_E_TIMEOUT);
    int32_t found = 0;
    EXPECT_EQ(oswrap_findTask(&found, "STUBBORN"), 0u);  // record kept while the thread runs
    ASSERT_EQ(oswrap_signalSemaphore(20), 0u);
    oswrap_setTaskEndTimeoutMs(10000);
    EXPECT_EQ(oswrap_deleteTask(8), 0u);
    EXPECT_EQ(oswrap_findTask(&found, "STUBBORN"), OSWRAP_E_NOTFOUND);
}

// A task asked to end leaves a wait for a message or an event flag: the wait
// answers 0x80000011, so the task ends at once.
TEST_F(Oswrap, EndRequestEndsTheTasksMessageAndFlagWaits)
{
    const OSWRAP_FLAG_DEF flag{0, OSWRAP_FLAG_CLEAR, 0, "WAITF"};
    ASSERT_EQ(oswrap_createEventFlag(21, &flag), 0u);
    const OSWRAP_MBX_DEF mbx{0, 0, "WAITM"};
    ASSERT_EQ(oswrap_createMailbox(22, &mbx), 0u);
    static std::atomic<uint32_t> answer{0};
    static std::atomic<pid_t> waiting{0};
    const OSWRAP_TASK_ENTRY bodies[] = {
        [](void*) {
            waiting = ownThreadId();
            uint32_t pattern = 0;
            answer = oswrap_waitEventFlag(&pattern, 21, 0x1, OSWRAP_WAIT_OR);
        },
        [](void*) {
            waiting = ownThreadId();
            void* message = nullptr;
            answer = oswrap_receiveMailboxTimeout(&message, 22, 60000);
        },
    };
    // The end is waited for well past the mailbox body's one-minute wait, so
    // a slow machine never cuts it short: a wait that the request does not
    // end is not answered 0x80000011.
    oswrap_setTaskEndTimeoutMs(120000);
    for (OSWRAP_TASK_ENTRY body : bodies) {
        answer = 0;
        waiting = 0;
        const OSWRAP_TASK_DEF def = taskDef("WAITER", body);
        ASSERT_EQ(oswrap_createTask(9, &def), 0u);
        ASSERT_EQ(oswrap_startTask(9, nullptr), 0u);
        waitUntilAsleep(waiting);
        EXPECT_EQ(oswrap_terminateTask(9), 0u);
        EXPECT_EQ(answer.load(), OSWRAP_E_TERMINATED);
        ASSERT_EQ(oswrap_deleteTask(9), 0u);
    }
    // Another thread's waits are not ended by a task's end.
    void* message = nullptr;
    EXPECT_EQ(oswrap_receiveMailboxTimeout(&message, 22, 1), OSWRAP_E_TIMEOUT);
}

TEST_F(Oswrap, TwoCallersEndingOneTaskAtOnce)
{
    // The task lingers after the request, so both callers are still waiting
    // for its thread when it ends; only one of them can join it.
    const OSWRAP_TASK_DEF def = taskDef("SLOWEXIT", [](void*) {
        uint32_t flags = 0;
        while (oswrap_waitTaskFlag(&flags, 0x1, 5000) != OSWRAP_E_TERMINATED) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        oswrap_exitTask();
    });
    struct Case {
        bool secondDeletes;
    } cases[] = {{false}, {true}, {false}, {true}, {true}, {true}};
    for (const Case& c : cases) {
        ASSERT_EQ(oswrap_createTask(5, &def), 0u);
        ASSERT_EQ(oswrap_startTask(5, nullptr), 0u);
        std::atomic<uint32_t> first{1}, second{1};
        std::thread a([&] { first = oswrap_terminateTask(5); });
        std::thread b([&] { second = c.secondDeletes ? oswrap_deleteTask(5) : oswrap_terminateTask(5); });
        a.join();
        b.join();
        EXPECT_TRUE(first == 0u || first == OSWRAP_E_STATE || first == OSWRAP_E_NOTCREATED) << std::hex << first;
        EXPECT_TRUE(second == 0u || second == OSWRAP_E_STATE) << std::hex << second;
        const uint32_t cleanup = oswrap_deleteTask(5);
        EXPECT_TRUE(cleanup == 0u || (c.secondDeletes && cleanup == OSWRAP_E_NOTCREATED)) << std::hex << cleanup;
        int32_t found = 0;
        EXPECT_EQ(oswrap_findTask(&found, "SLOWEXIT"), OSWRAP_E_NOTFOUND);
    }
}

namespace {
std::mutex g_endedMutex;
std::vector<int32_t> g_endedOrder;

void recordEndBody(void*)
{
    uint32_t flags = 0;
    while (oswrap_waitTaskFlag(&flags, 0x1, 5000) != OSWRAP_E_TERMINATED) {
    }
    int32_t id = 0;
    oswrap_getTaskId(&id);
    {
        std::lock_guard<std::mutex> guard(g_endedMutex);
        g_endedOrder.push_back(id);
    }
    oswrap_exitTask();
}
}  // namespace

TEST_F(Oswrap, ExitEndsAutomaticTasksFirstInRisingOrder)
{
    g_endedOrder.clear();
    const OSWRAP_TASK_DEF def = taskDef("ORDER", recordEndBody);
    int32_t id = 0;
    ASSERT_EQ(oswrap_createTaskAuto(&id, &def), 0u);  // 70
    ASSERT_EQ(oswrap_createTaskAuto(&id, &def), 0u);  // 69
    ASSERT_EQ(oswrap_createTask(5, &def), 0u);
    ASSERT_EQ(oswrap_createTask(59, &def), 0u);
    for (int32_t t : {70, 69, 5, 59})
        ASSERT_EQ(oswrap_startTask(t, nullptr), 0u);
    ASSERT_EQ(oswrap_exit(), 0u);
    EXPECT_EQ(g_endedOrder, (std::vector<int32_t>{69, 70, 59, 5}));
    ASSERT_EQ(oswrap_init(), 0u);  // for the fixture's own exit
}

TEST_F(Oswrap, SuspendAndResumeRecordTheState)
{
    FlagWaiter w;
    const OSWRAP_TASK_DEF def = taskDef("SUSP", flagWaiterBody);
    ASSERT_EQ(oswrap_createTask(9, &def), 0u);
    EXPECT_EQ(oswrap_suspendTask(9), OSWRAP_E_STATE);  // no thread yet
    ASSERT_EQ(oswrap_startTask(9, &w), 0u);
    ASSERT_EQ(oswrap_suspendTask(9), 0u);
    OSWRAP_TASK_STATUS status{};
    ASSERT_EQ(oswrap_referTask(&status, 9), 0u);
    EXPECT_EQ(status.state & ~OSWRAP_TASK_WAITING, OSWRAP_TASK_SUSPENDED);
    EXPECT_EQ(status.currentPriority, -1);
    ASSERT_EQ(oswrap_resumeTask(9), 0u);
    ASSERT_EQ(oswrap_referTask(&status, 9), 0u);
    EXPECT_TRUE(status.state == OSWRAP_TASK_RUNNING || status.state == OSWRAP_TASK_WAITING) << status.state;
    EXPECT_EQ(status.currentPriority, 16);
    // A suspended task is still ended by a termination request.
    ASSERT_EQ(oswrap_suspendTask(9), 0u);
    EXPECT_EQ(oswrap_terminateTask(9), 0u);
}

// A task in a kernel wait shows as waiting, with what it waits for; once
// the wait is over the cause is gone.
namespace {

struct WaitingTask {
    int kind = 0;
    std::atomic<bool> stop{false};
};

void waitingBody(void* arg)
{
    auto* w = static_cast<WaitingTask*>(arg);
    uint32_t pattern = 0;
    void* message = nullptr;
    switch (w->kind) {
    case 0:
        while (!w->stop.load())
            oswrap_sleep(1);
        break;
    case 1: oswrap_waitSemaphore(20); break;
    case 2: oswrap_waitEventFlag(&pattern, 20, 0x2, OSWRAP_WAIT_OR); break;
    case 3: oswrap_receiveMailbox(&message, 20); break;
    case 4:
        oswrap_lock();
        oswrap_unlock();
        break;
    case 5: oswrap_waitTaskFlag(&pattern, 0x2, OSWRAP_FOREVER); break;
    }
}

}  // namespace

TEST_F(Oswrap, AWaitingTaskShowsWhatItWaitsFor)
{
    const OSWRAP_SEM_DEF sem{0, 0, 0, "S"};
    const OSWRAP_FLAG_DEF flag{0, OSWRAP_FLAG_CLEAR, 0, "F"};
    const OSWRAP_MBX_DEF mailbox{0, 0, "M"};
    ASSERT_EQ(oswrap_createSemaphore(20, &sem), 0u);
    ASSERT_EQ(oswrap_createEventFlag(20, &flag), 0u);
    ASSERT_EQ(oswrap_createMailbox(20, &mailbox), 0u);
    KRNL_MESSAGE message{};
    const struct {
        const char* wait;
        uint32_t cause;
    } cases[] = {
        {"delay", OSWRAP_WAIT_DELAY},         {"semaphore", OSWRAP_WAIT_SEMAPHORE},
        {"event flag", OSWRAP_WAIT_EVENTFLAG}, {"mailbox", OSWRAP_WAIT_MAILBOX},
        {"kernel lock", OSWRAP_WAIT_MUTEX},    {"task flag", OSWRAP_WAIT_TASKFLAG},
    };
    for (int kind = 0; kind < int(std::size(cases)); ++kind) {
        SCOPED_TRACE(cases[kind].wait);
        WaitingTask w;
        w.kind = kind;
        const OSWRAP_TASK_DEF def = taskDef("WAITS", waitingBody);
        ASSERT_EQ(oswrap_createTask(11, &def), 0u);
        if (kind == 4)
            ASSERT_EQ(oswrap_lock(), 0u);
        ASSERT_EQ(oswrap_startTask(11, &w), 0u);
        OSWRAP_TASK_STATUS status{};
        do {
            std::this_thread::yield();
            ASSERT_EQ(oswrap_referTask(&status, 11), 0u);
        } while (!(status.state & OSWRAP_TASK_WAITING));
        EXPECT_EQ(status.state, OSWRAP_TASK_WAITING);
        EXPECT_EQ(status.waitCause, cases[kind].cause);
        // Suspended while it waits: both (the delaying task wakes between
        // its delays, so it is not always waiting).
        if (kind != 0) {
            ASSERT_EQ(oswrap_suspendTask(11), 0u);
            ASSERT_EQ(oswrap_referTask(&status, 11), 0u);
            EXPECT_EQ(status.state, OSWRAP_TASK_WAITING | OSWRAP_TASK_SUSPENDED);
            ASSERT_EQ(oswrap_resumeTask(11), 0u);
        }
        switch (kind) {
        case 0: w.stop = true; break;
        case 1: oswrap_signalSemaphore(20); break;
        case 2: oswrap_setEventFlag(20, 0x2); break;
        case 3: oswrap_sendMailbox(20, &message); break;
        case 4: oswrap_unlock(); break;
        case 5: oswrap_setTaskFlag(11, 0x2); break;
        }
        ASSERT_EQ(oswrap_deleteTask(11), 0u);  // waits for the body to return
    }
    // A task that runs shows no cause.
    std::atomic<bool> stop{false};
    const OSWRAP_TASK_DEF def = taskDef("SPINS", [](void* arg) {
        while (!static_cast<std::atomic<bool>*>(arg)->load())
            std::this_thread::yield();
    });
    ASSERT_EQ(oswrap_createTask(11, &def), 0u);
    ASSERT_EQ(oswrap_startTask(11, &stop), 0u);
    OSWRAP_TASK_STATUS status{};
    ASSERT_EQ(oswrap_referTask(&status, 11), 0u);
    EXPECT_EQ(status.state, OSWRAP_TASK_RUNNING);
    EXPECT_EQ(status.waitCause, 0u);
    stop = true;
    ASSERT_EQ(oswrap_deleteTask(11), 0u);
}

TEST_F(Oswrap, ForeignThreadIdsAreGivenBackWhenTheThreadEnds)
{
    std::atomic<int> ready{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> holders;
    std::vector<int32_t> ids(OSWRAP_FOREIGN_THREADS);
    for (int i = 0; i < OSWRAP_FOREIGN_THREADS; ++i)
        holders.emplace_back([&, i] {
            EXPECT_EQ(oswrap_getTaskId(&ids[i]), 0u);
            ++ready;
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    while (ready.load() < OSWRAP_FOREIGN_THREADS)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int32_t id : ids) {
        EXPECT_GT(id, int32_t(OSWRAP_FOREIGN_BASE));
        EXPECT_LE(id, int32_t(OSWRAP_FOREIGN_BASE) + OSWRAP_FOREIGN_THREADS);
    }

    int32_t extra = -1;
    uint32_t r = 0;
    std::thread([&] { r = oswrap_getTaskId(&extra); }).join();
    EXPECT_EQ(r, 9u);
    EXPECT_EQ(extra, 0);

    release = true;
    for (auto& th : holders)
        th.join();
    std::thread([&] { r = oswrap_getTaskId(&extra); }).join();
    EXPECT_EQ(r, 0u);
    EXPECT_GT(extra, int32_t(OSWRAP_FOREIGN_BASE));
}

namespace {
std::atomic<uint32_t> g_fakeNow{0};
uint32_t fakeClock() { return g_fakeNow.load(); }
}  // namespace

TEST_F(Oswrap, TimeoutAcrossTheClockWrap)
{
    oswrap_setClockHook(fakeClock);
    OSWRAP_TIMEOUT t{};
    EXPECT_EQ(oswrap_isTimeoutSet(&t), OSWRAP_E_STATE);
    EXPECT_EQ(oswrap_checkTimeout(&t), OSWRAP_E_STATE);
    g_fakeNow = 0xFFFFFFF6u;  // 10 ms before the wrap
    ASSERT_EQ(oswrap_startTimeout(&t, 100), 0u);
    EXPECT_EQ(oswrap_isTimeoutSet(&t), 0u);
    struct Step {
        uint32_t now;
        uint32_t expected;
    } steps[] = {{0xFFFFFFFFu, 0}, {5, 0}, {89, 0}, {90, 12}, {91, 12}};
    for (const Step& s : steps) {
        g_fakeNow = s.now;
        EXPECT_EQ(oswrap_checkTimeout(&t), s.expected) << s.now;
    }
    EXPECT_EQ(oswrap_clearTimeout(&t), 0u);
    EXPECT_EQ(oswrap_checkTimeout(nullptr), OSWRAP_E_ID);
    t.state = OSWRAP_TIMEOUT_REFUSED;
    EXPECT_EQ(oswrap_startTimeout(&t, 5), OSWRAP_E_STATE);
}

TEST_F(Oswrap, CommandCopyRefusesSizesOutsideTheSlot)
{
    KRNL_COMMAND source{};
    source.commandWord = 0x0605;
    std::memset(source.payload, 0xAB, sizeof source.payload);
    KRNL_COMMAND slot{};
    struct Case {
        uint16_t size;
        uint32_t expected;
        uint32_t copied;  // payload bytes taken over
    } cases[] = {{533, OSWRAP_E_COMMANDSIZE, 0}, {0xFFFF, OSWRAP_E_COMMANDSIZE, 0},
                 {7, OSWRAP_E_COMMANDSIZE, 0},   {532, 0, 520},
                 {20, 0, 8},                      {8, 0, 0}};
    for (const Case& c : cases) {
        std::memset(&slot, 0x11, sizeof slot);
        source.size = c.size;
        EXPECT_EQ(oswrap_copyCommand(&slot, &source), c.expected) << c.size;
        if (c.expected != 0) {
            EXPECT_EQ(slot.payload[0], 0x11);  // nothing copied
            continue;
        }
        EXPECT_EQ(slot.commandWord, 0x0605);
        for (uint32_t i = 0; i < KRNL_COMMAND_PAYLOAD; ++i)
            ASSERT_EQ(slot.payload[i], i < c.copied ? 0xAB : 0) << c.size << " at " << i;
    }
}

TEST(OswrapLock, StateChecks)
{
    EXPECT_EQ(oswrap_unlock(), OSWRAP_E_STATE);  // not held by this thread
    ASSERT_EQ(oswrap_initLock(), 0u);
    EXPECT_EQ(oswrap_initLock(), OSWRAP_E_STATE);
    EXPECT_EQ(oswrap_lock(), 0u);
    EXPECT_EQ(oswrap_lock(), 0u);  // recursive for its holder
    EXPECT_EQ(oswrap_unlock(), 0u);
    EXPECT_EQ(oswrap_unlock(), 0u);
    EXPECT_EQ(oswrap_unlock(), OSWRAP_E_STATE);
    EXPECT_EQ(oswrap_deleteLock(), 0u);
    EXPECT_EQ(oswrap_deleteLock(), OSWRAP_E_STATE);
    EXPECT_EQ(oswrap_lock(), OSWRAP_E_STATE);
    EXPECT_EQ(oswrap_exit(), OSWRAP_E_STATE);
}
