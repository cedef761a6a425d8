// Tasks of the kernel object layer: creation, start, suspension, end and
// the flags of each task, and the ids of threads that are no task.
#include "oswrap.h"

#include "olib_log.h"
#include "olib_string.h"
#include "oswrap_kernel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

using namespace oswrap_detail;

namespace {

// Thrown by oswrap_exitTask and caught in the task's thread entry.
struct TaskExit {};

// Ids of threads that are no kernel task, given back when the thread ends.
std::atomic<bool> g_foreignUsed[OSWRAP_FOREIGN_THREADS];

struct ForeignId {
    int index = -1;
    ~ForeignId()
    {
        if (index >= 0)
            g_foreignUsed[index].store(false, std::memory_order_release);
    }
};
thread_local ForeignId t_foreignId;

std::atomic<uint32_t> g_taskEndTimeoutMs{OSWRAP_TASK_END_TIMEOUT_MS};

std::chrono::milliseconds taskEndTimeout()
{
    return std::chrono::milliseconds(g_taskEndTimeoutMs.load(std::memory_order_relaxed));
}

void taskMain(int32_t id, OSWRAP_TASK_ENTRY entry, void* argument)
{
    t_taskId = id;
    try {
        entry(argument);
    } catch (const TaskExit&) {
    } catch (const std::exception& e) {
        olib_log("console task %d ended by an exception: %s\n", int(id), e.what());
    } catch (...) {
        olib_log("console task %d ended by an unknown exception\n", int(id));
    }
    Kernel& k = kernel();
    Lock lock(k.mutex);
    Task& t = k.tasks[id];
    t.state = OSWRAP_TASK_DORMANT;
    t.currentPriority = 0;
    t.flag.pattern = 0;
    t.alive = false;
    t.ended.notify_all();
}

// Whatever message or flag the task that is asked to end waits for, it must
// see the request.
void wakeEveryWaiter(Kernel& k)
{
    for (auto& f : k.flags)
        f.cv.notify_all();
    for (auto& m : k.mailboxes)
        m.cv.notify_all();
}

}  // namespace

// ---------------------------------------------------------------- tasks

namespace {

uint32_t createTaskAt(Kernel& k, int32_t id, const OSWRAP_TASK_DEF* definition)
{
    Task& t = k.tasks[id];
    if (t.created || t.alive)
        return OSWRAP_E_STATE;
    if (t.thread.joinable())
        t.thread.join();
    t.created = true;
    t.terminateRequested = false;
    t.def = *definition;
    copyName(t.name, definition->name);
    t.def.name = t.name;
    t.currentPriority = 0;
    t.state = OSWRAP_TASK_DORMANT;
    t.flag.created = true;
    t.flag.pattern = 0;
    t.flag.attribute = OSWRAP_FLAG_CLEAR;
    copyName(t.flag.name, definition->name);
    t.started = false;
    t.alive = false;
    t.suspended = false;
    return 0;
}

}  // namespace

uint32_t oswrap_createTask(int32_t id, const OSWRAP_TASK_DEF* definition)
{
    return createWithId(id, 60, definition, createTaskAt);
}

uint32_t oswrap_createTaskAuto(int32_t* id, const OSWRAP_TASK_DEF* definition)
{
    return createWithAutoId(
        id, OSWRAP_MAX_TASK, 60, definition,
        [](Kernel& k, int32_t n) { return !k.tasks[n].created && !k.tasks[n].alive; }, createTaskAt);
}

uint32_t oswrap_startTask(int32_t id, void* startArgument)
{
    if (!taskIdOk(id))
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    Task& t = k.tasks[id];
    if (!t.created)
        return OSWRAP_E_NOTCREATED;
    if (t.started || t.def.entry == nullptr)
        return OSWRAP_E_STATE;
    try {
        t.alive = true;
        t.thread = std::thread(taskMain, id, t.def.entry, startArgument);
    } catch (const std::system_error&) {
        t.alive = false;
        return OSWRAP_E_SYSTEM;
    }
    t.started = true;
    t.currentPriority = t.def.priority;
    t.state = OSWRAP_TASK_RUNNING;
    return 0;
}

uint32_t oswrap_suspendTask(int32_t id)
{
    if (!taskIdOk(id))
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    Task& t = k.tasks[id];
    if (!t.created)
        return OSWRAP_E_NOTCREATED;
    if (!t.alive)
        return OSWRAP_E_STATE;
    t.suspended = true;
    t.state = OSWRAP_TASK_SUSPENDED;
    t.currentPriority = -1;
    return 0;
}

uint32_t oswrap_resumeTask(int32_t id)
{
    if (!taskIdOk(id))
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    Task& t = k.tasks[id];
    if (!t.created)
        return OSWRAP_E_NOTCREATED;
    if (!t.alive)
        return OSWRAP_E_STATE;
    t.suspended = false;
    t.state = OSWRAP_TASK_RUNNING;
    t.currentPriority = t.def.priority;
    t.flag.cv.notify_all();
    return 0;
}

uint32_t oswrap_terminateTask(int32_t id)
{
    if (!taskIdOk(id))
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    Task& t = k.tasks[id];
    if (!t.created)
        return OSWRAP_E_NOTCREATED;
    if (!t.started || t.state == OSWRAP_TASK_DORMANT) {
        if (t.thread.joinable() && !t.alive)
            t.thread.join();
        return OSWRAP_E_STATE;
    }
    // A task cannot wait for its own end.
    if (t_taskId == id)
        return OSWRAP_E_STATE;
    t.terminateRequested = true;
    t.flag.pattern |= OSWRAP_TERMINATE_BIT;
    t.suspended = false;
    t.flag.cv.notify_all();
    wakeEveryWaiter(k);
    if (!t.ended.wait_for(lock, taskEndTimeout(), [&t] { return !t.alive; }))
        return OSWRAP_E_TIMEOUT;
    // The thread has left the body; joining only waits for its last return.
    // Another caller that waited for the same end may have joined it already.
    std::thread ended = std::move(t.thread);
    lock.unlock();
    if (ended.joinable())
        ended.join();
    return 0;
}

uint32_t oswrap_exitTask()
{
    if (!taskIdOk(t_taskId))
        return OSWRAP_E_ID;
    throw TaskExit{};
}

uint32_t oswrap_deleteTask(int32_t id)
{
    if (!taskIdOk(id))
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    Task& t = k.tasks[id];
    if (!t.created)
        return OSWRAP_E_NOTCREATED;
    if (t_taskId == id)
        return OSWRAP_E_STATE;
    if (!t.ended.wait_for(lock, taskEndTimeout(), [&t] { return !t.alive; }))
        return OSWRAP_E_TIMEOUT;  // never free the record of a thread that still runs
    std::thread ended = std::move(t.thread);
    clearTaskRecord(t);
    lock.unlock();
    if (ended.joinable())
        ended.join();
    return 0;
}

uint32_t oswrap_setTaskFlag(int32_t id, uint32_t bits)
{
    if (!taskIdOk(id))
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    Task& t = k.tasks[id];
    if (!t.created)
        return OSWRAP_E_NOTCREATED;
    t.flag.pattern |= bits;
    t.flag.cv.notify_all();
    noteActivity();
    return 0;
}

uint32_t oswrap_waitTaskFlag(uint32_t* flags, uint32_t waitPattern, int32_t ms)
{
    if (flags == nullptr)
        return OSWRAP_E_ID;
    *flags = 0;
    const int32_t id = t_taskId;
    if (!taskIdOk(id))
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    if (ms != 0)
        waitWhileSuspended(lock);
    Task& t = k.tasks[id];
    if (!t.created)
        return OSWRAP_E_NOTCREATED;
    const uint32_t pattern = waitPattern | OSWRAP_TERMINATE_BIT;
    const bool met = waitFor(
        t.flag.cv, lock, ms, OSWRAP_WAIT_TASKFLAG, [&] { return (t.flag.pattern & pattern) != 0; },
        [&] { return !t.created; });
    if (!met)
        return OSWRAP_E_TIMEOUT;
    const uint32_t got = t.flag.pattern;
    t.flag.pattern = 0;
    if (got & OSWRAP_TERMINATE_BIT) {
        *flags = got & ~OSWRAP_TERMINATE_BIT;
        return OSWRAP_E_TERMINATED;
    }
    *flags = got;
    return 0;
}

uint32_t oswrap_referTask(OSWRAP_TASK_STATUS* status, int32_t id)
{
    if (status == nullptr || !taskIdOk(id))
        return OSWRAP_E_ID;
    char* nameBuffer = status->nameBuffer;
    const bool wantName = nameBuffer != nullptr && nameBuffer != reinterpret_cast<char*>(-1);
    *status = {};
    status->nameBuffer = nameBuffer;
    if (wantName)
        std::memset(nameBuffer, 0, 9);
    Kernel& k = kernel();
    Lock lock(k.mutex);
    Task& t = k.tasks[id];
    if (!t.created || !t.started)
        return OSWRAP_E_STATE;
    status->attribute = t.def.attribute;
    status->currentPriority = t.currentPriority;
    // A task in a kernel wait is waiting (and, when it was suspended there,
    // waiting and suspended).
    const uint32_t cause = t.alive ? t.waitCause.load(std::memory_order_relaxed) : 0;
    status->state = t.state;
    if (cause != 0 && t.state != OSWRAP_TASK_DORMANT) {
        status->state = t.state == OSWRAP_TASK_SUSPENDED ? uint16_t(OSWRAP_TASK_WAITING | OSWRAP_TASK_SUSPENDED)
                                                          : OSWRAP_TASK_WAITING;
        status->waitCause = cause;
    }
    status->flagPattern = t.flag.pattern;
    status->entry = t.def.entry;
    status->priority = t.def.priority;
    status->reserved = t.def.reserved;
    if (wantName)
        std::memcpy(nameBuffer, t.name, 9);
    return 0;
}

uint32_t oswrap_getTaskId(int32_t* id)
{
    if (id == nullptr)
        return OSWRAP_E_ID;
    if (t_taskId != 0) {
        *id = t_taskId;
        return 0;
    }
    if (t_foreignId.index < 0) {
        for (int n = 0; n < OSWRAP_FOREIGN_THREADS; ++n) {
            bool expected = false;
            if (g_foreignUsed[n].compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
                t_foreignId.index = n;
                break;
            }
        }
        if (t_foreignId.index < 0) {
            *id = 0;
            return 9;
        }
    }
    *id = static_cast<int32_t>(OSWRAP_FOREIGN_BASE) + t_foreignId.index + 1;
    return 0;
}

uint32_t oswrap_findTask(int32_t* id, const char* name)
{
    return findByName(id, name, &Kernel::tasks);
}

uint32_t oswrap_waitKernelTaskEnd()
{
    Kernel& k = kernel();
    Lock lock(k.mutex);
    Task& t = k.tasks[1];
    t.ended.wait(lock, [&t] { return !t.alive; });
    return 0;
}

uint64_t oswrap_activity()
{
    return g_activity.load(std::memory_order_relaxed);
}

bool oswrap_setCountsActivity(bool counts)
{
    const bool before = t_countsActivity;
    t_countsActivity = counts;
    return before;
}

void oswrap_setTaskEndTimeoutMs(uint32_t ms)
{
    g_taskEndTimeoutMs.store(ms, std::memory_order_relaxed);
}

