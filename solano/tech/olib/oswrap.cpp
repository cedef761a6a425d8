// Kernel object layer on std::thread: one recursive kernel mutex guards every
// table; each object waits on a condition variable bound to it, so a wait
// leaves the lock, sleeps, retakes it and tests again.
#include "oswrap.h"

#include "olib_log.h"
#include "olib_string.h"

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

namespace {

using Clock = std::chrono::steady_clock;
using Lock = std::unique_lock<std::recursive_mutex>;

struct Semaphore {
    bool created = false;
    int32_t count = 0;
    uint32_t waiters = 0;
    char name[9] = {};
    std::condition_variable_any cv;
};

struct EventFlag {
    bool created = false;
    uint32_t pattern = 0;
    uint32_t attribute = 0;
    char name[9] = {};
    std::condition_variable_any cv;
};

struct Mailbox {
    bool created = false;
    std::deque<void*> queue;
    char name[9] = {};
    std::condition_variable_any cv;
};

struct Task {
    bool created = false;
    bool terminateRequested = false;
    OSWRAP_TASK_DEF def = {};
    char name[9] = {};
    int32_t currentPriority = 0;
    uint16_t state = 0;
    EventFlag flag;
    bool started = false;   // a task is started once in the life of its record
    bool alive = false;     // its thread runs the body
    bool suspended = false;
    std::thread thread;
    std::condition_variable_any ended;
};

struct Kernel {
    std::recursive_mutex mutex;
    bool lockExists = false;
    Semaphore sems[OSWRAP_MAX_SEMAPHORE + 1];
    EventFlag flags[OSWRAP_MAX_EVENTFLAG + 1];
    Mailbox mailboxes[OSWRAP_MAX_MAILBOX + 1];
    Task tasks[OSWRAP_MAX_TASK + 1];
};

// Never destroyed: console threads may still use it while the process exits.
Kernel& kernel()
{
    static Kernel* k = new Kernel;
    return *k;
}

// Thrown by oswrap_exitTask and caught in the task's thread entry.
struct TaskExit {};

thread_local int32_t t_taskId = 0;
// Depth of oswrap_lock holds of the calling thread.
thread_local int32_t t_lockDepth = 0;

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

std::atomic<uint32_t (*)()> g_clockHook{nullptr};
std::atomic<uint64_t> g_activity{0};
thread_local bool t_countsActivity = true;

// Only the console's own tasks count: the kernel task answers what others
// ask it, and threads that are no task (a model waiting for the console
// among them) would count their own asking as the console's progress.
void noteActivity()
{
    if (t_countsActivity && t_taskId > 1 && t_taskId <= OSWRAP_MAX_TASK)
        g_activity.fetch_add(1, std::memory_order_relaxed);
}
std::atomic<uint32_t> g_taskEndTimeoutMs{OSWRAP_TASK_END_TIMEOUT_MS};

std::chrono::milliseconds taskEndTimeout()
{
    return std::chrono::milliseconds(g_taskEndTimeoutMs.load(std::memory_order_relaxed));
}

uint32_t nowMs()
{
    if (auto hook = g_clockHook.load(std::memory_order_acquire))
        return hook();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void copyName(char (&target)[9], const char* name)
{
    std::memset(target, 0, sizeof target);
    if (name != nullptr && name[0] != '\0')
        olib_strncpy(target, name, 8);
}

bool nameMatches(const char (&entry)[9], const char* name)
{
    return olib_strncmp(entry, name, 9) == 0;
}

bool conditionMet(uint32_t pattern, uint32_t waitPattern, uint32_t mode)
{
    return (mode & OSWRAP_WAIT_OR) ? (pattern & waitPattern) != 0 : (pattern & waitPattern) == waitPattern;
}

// A suspended task stops at its next kernel wait until it is resumed.
void waitWhileSuspended(Lock& lock)
{
    if (t_taskId <= 0 || t_taskId > OSWRAP_MAX_TASK)
        return;
    Task& t = kernel().tasks[t_taskId];
    t.flag.cv.wait(lock, [&t] { return !t.suspended || !t.created; });
}

// True when the calling thread is a task whose end was requested: its waits
// on event flags and mailboxes end too, so a task waiting for a message or a
// flag that never comes still sees the request and can leave.
bool endRequested()
{
    if (t_taskId <= 0 || t_taskId > OSWRAP_MAX_TASK)
        return false;
    const Task& t = kernel().tasks[t_taskId];
    return t.created && t.terminateRequested;
}

// Waits until ready() holds, the deadline passes (ms >= 0), gone() holds or
// the calling task is asked to end.
template <typename Ready, typename Gone>
bool waitFor(std::condition_variable_any& cv, Lock& lock, int32_t ms, Ready ready, Gone gone)
{
    auto pred = [&] { return ready() || gone() || endRequested(); };
    if (ms < 0)
        cv.wait(lock, pred);
    else if (ms > 0)
        cv.wait_until(lock, Clock::now() + std::chrono::milliseconds(ms), pred);
    return ready();
}

void clearSemaphore(Semaphore& s)
{
    s.created = false;
    s.count = 0;
    s.waiters = 0;
    std::memset(s.name, 0, sizeof s.name);
    s.cv.notify_all();
}

void clearFlag(EventFlag& f)
{
    f.created = false;
    f.pattern = 0;
    f.attribute = 0;
    std::memset(f.name, 0, sizeof f.name);
    f.cv.notify_all();
}

void clearMailbox(Mailbox& m)
{
    m.created = false;
    m.queue.clear();
    std::memset(m.name, 0, sizeof m.name);
    m.cv.notify_all();
}

void clearTaskRecord(Task& t)
{
    if (t.thread.joinable())
        t.thread.join();
    t.created = false;
    t.terminateRequested = false;
    t.def = {};
    std::memset(t.name, 0, sizeof t.name);
    t.currentPriority = 0;
    t.state = 0;
    clearFlag(t.flag);
    t.started = false;
    t.alive = false;
    t.suspended = false;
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

// Start and end of the layer both leave every semaphore, flag and mailbox
// unused, waking whoever still waits on one.
void clearObjectTables(Kernel& k)
{
    for (auto& s : k.sems)
        clearSemaphore(s);
    for (auto& f : k.flags)
        clearFlag(f);
    for (auto& m : k.mailboxes)
        clearMailbox(m);
}

// Names need not be unique: the lowest id bearing the name is the one found.
template <typename Entry, std::size_t N>
uint32_t findByName(int32_t* id, const char* name, Entry (Kernel::*table)[N])
{
    if (id == nullptr || name == nullptr)
        return OSWRAP_E_ID;
    *id = 0;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    Entry(&entries)[N] = k.*table;
    for (int32_t n = 1; n < static_cast<int32_t>(N); ++n) {
        if (entries[n].created && nameMatches(entries[n].name, name)) {
            *id = n;
            return 0;
        }
    }
    return OSWRAP_E_NOTFOUND;
}

bool semIdOk(int32_t id) { return id >= 1 && id <= OSWRAP_MAX_SEMAPHORE; }
bool flagIdOk(int32_t id) { return id >= 1 && id <= OSWRAP_MAX_EVENTFLAG; }
bool mbxIdOk(int32_t id) { return id >= 1 && id <= OSWRAP_MAX_MAILBOX; }
bool taskIdOk(int32_t id) { return id >= 1 && id <= OSWRAP_MAX_TASK; }

}  // namespace

// ---------------------------------------------------------------- start, end

uint32_t oswrap_initLock()
{
    Kernel& k = kernel();
    Lock lock(k.mutex);
    if (k.lockExists)
        return OSWRAP_E_STATE;
    k.lockExists = true;
    return 0;
}

uint32_t oswrap_deleteLock()
{
    Kernel& k = kernel();
    Lock lock(k.mutex);
    if (!k.lockExists)
        return OSWRAP_E_STATE;
    k.lockExists = false;
    return 0;
}

uint32_t oswrap_lock()
{
    Kernel& k = kernel();
    k.mutex.lock();
    if (!k.lockExists) {
        k.mutex.unlock();
        return OSWRAP_E_STATE;
    }
    ++t_lockDepth;
    return 0;
}

uint32_t oswrap_unlock()
{
    Kernel& k = kernel();
    // Only a holder may release; a caller without the lock gets an error
    // rather than undefined behaviour.
    if (t_lockDepth <= 0)
        return OSWRAP_E_STATE;
    --t_lockDepth;
    k.mutex.unlock();
    return 0;
}

uint32_t oswrap_init()
{
    if (oswrap_initLock() != 0)
        return OSWRAP_E_STATE;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    clearObjectTables(k);
    for (auto& t : k.tasks)
        if (!t.alive)
            clearTaskRecord(t);
    return 0;
}

uint32_t oswrap_exit()
{
    Kernel& k = kernel();
    {
        Lock lock(k.mutex);
        if (!k.lockExists)
            return OSWRAP_E_STATE;
    }
    bool threadsLeft = false;
    auto endTask = [&](int32_t id) {
        oswrap_terminateTask(id);
        Lock lock(k.mutex);
        Task& t = k.tasks[id];
        if (t.alive)
            threadsLeft = true;
        else if (t.created)
            clearTaskRecord(t);
    };
    for (int32_t id = 60; id <= OSWRAP_MAX_TASK; ++id)
        endTask(id);
    for (int32_t id = 59; id >= 1; --id)
        endTask(id);
    Lock lock(k.mutex);
    clearObjectTables(k);
    // Threads that outlived their time-out still use the tables and the lock.
    if (threadsLeft)
        return OSWRAP_E_TIMEOUT;
    k.lockExists = false;
    return 0;
}

// ---------------------------------------------------------------- semaphores

namespace {

uint32_t createSemaphoreAt(Kernel& k, int32_t id, const OSWRAP_SEM_DEF* definition)
{
    Semaphore& s = k.sems[id];
    if (s.created)
        return OSWRAP_E_STATE;
    if (definition->initialCount < 0)
        return OSWRAP_E_SYSTEM;
    s.created = true;
    s.count = definition->initialCount;
    s.waiters = 0;
    copyName(s.name, definition->name);
    return 0;
}

// Creates object `id` of a table whose automatic ids start at `autoFrom`;
// fixed ids lie below it.
template <class Definition, class CreateAt>
uint32_t createWithId(int32_t id, int32_t autoFrom, const Definition* definition, CreateAt createAt)
{
    if (id < 1 || id >= autoFrom || definition == nullptr)
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    if (!k.lockExists)
        return OSWRAP_E_STATE;
    return createAt(k, id, definition);
}

// Creates an object at the highest free automatic id, from `highest` down to
// `autoFrom`, and hands the id back; *id stays 0 on failure.
template <class Id, class Definition, class IsFree, class CreateAt>
uint32_t createWithAutoId(Id* id, int32_t highest, int32_t autoFrom, const Definition* definition,
                          IsFree isFree, CreateAt createAt)
{
    if (id == nullptr || definition == nullptr)
        return OSWRAP_E_ID;
    *id = 0;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    if (!k.lockExists)
        return OSWRAP_E_STATE;
    for (int32_t n = highest; n >= autoFrom; --n) {
        if (!isFree(k, n))
            continue;
        const uint32_t r = createAt(k, n, definition);
        if (r == 0)
            *id = static_cast<Id>(n);
        return r;
    }
    return OSWRAP_E_NOAUTOID;
}

}  // namespace

uint32_t oswrap_createSemaphore(int32_t id, const OSWRAP_SEM_DEF* definition)
{
    return createWithId(id, 80, definition, createSemaphoreAt);
}

uint32_t oswrap_createSemaphoreAuto(uint16_t* id, const OSWRAP_SEM_DEF* definition)
{
    return createWithAutoId(
        id, OSWRAP_MAX_SEMAPHORE, 80, definition, [](Kernel& k, int32_t n) { return !k.sems[n].created; },
        createSemaphoreAt);
}

uint32_t oswrap_deleteSemaphore(int32_t id)
{
    if (!semIdOk(id))
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    if (!k.sems[id].created)
        return OSWRAP_E_STATE;
    clearSemaphore(k.sems[id]);
    return 0;
}

uint32_t oswrap_waitSemaphore(int32_t id)
{
    if (!semIdOk(id))
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    waitWhileSuspended(lock);
    Semaphore& s = k.sems[id];
    if (!s.created)
        return OSWRAP_E_STATE;
    ++s.waiters;
    // A semaphore is a lock its holder gives back soon: its wait is not ended
    // by an end request, so no caller goes on unguarded.
    s.cv.wait(lock, [&s] { return s.count > 0 || !s.created; });
    if (!s.created)
        return OSWRAP_E_SYSTEM;  // deleted while waiting
    --s.waiters;
    --s.count;
    return 0;
}

uint32_t oswrap_signalSemaphore(int32_t id)
{
    if (!semIdOk(id))
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    Semaphore& s = k.sems[id];
    if (!s.created)
        return OSWRAP_E_STATE;
    if (s.count == 0x7FFFFFFF)
        return OSWRAP_E_SYSTEM;
    ++s.count;
    s.cv.notify_one();
    return 0;
}

// ---------------------------------------------------------------- event flags

uint32_t oswrap_createEventFlag(int32_t id, const OSWRAP_FLAG_DEF* definition)
{
    if (id < 1 || id >= 60 || definition == nullptr)
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    if (!k.lockExists)
        return OSWRAP_E_STATE;
    EventFlag& f = k.flags[id];
    if (f.created)
        return OSWRAP_E_STATE;
    f.created = true;
    f.pattern = definition->initialPattern;
    f.attribute = definition->flagAttribute;
    copyName(f.name, definition->name);
    return 0;
}

uint32_t oswrap_setEventFlag(int32_t id, uint32_t bits)
{
    if (!flagIdOk(id))
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    EventFlag& f = k.flags[id];
    if (!f.created)
        return OSWRAP_E_NOTCREATED;
    f.pattern |= bits;
    f.cv.notify_all();
    noteActivity();
    return 0;
}

uint32_t oswrap_checkFlagCondition(uint32_t pattern, uint32_t waitPattern, uint32_t mode)
{
    return conditionMet(pattern, waitPattern, mode) ? 0 : OSWRAP_E_TIMEOUT;
}

namespace {

uint32_t flagWait(uint32_t* pattern, int32_t id, uint32_t waitPattern, uint32_t mode, int32_t ms)
{
    if (pattern == nullptr || !flagIdOk(id))
        return OSWRAP_E_ID;
    *pattern = 0;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    if (ms != 0)
        waitWhileSuspended(lock);
    EventFlag& f = k.flags[id];
    if (!f.created)
        return OSWRAP_E_NOTCREATED;
    const bool met = waitFor(
        f.cv, lock, ms, [&] { return f.created && conditionMet(f.pattern, waitPattern, mode); }, [&] { return !f.created; });
    if (!f.created)
        return OSWRAP_E_NOTCREATED;
    if (!met)
        return (ms != 0 && endRequested()) ? OSWRAP_E_TERMINATED : OSWRAP_E_TIMEOUT;
    *pattern = f.pattern;
    if (f.attribute & OSWRAP_FLAG_CLEAR)
        f.pattern = 0;
    return 0;
}

}  // namespace

uint32_t oswrap_pollEventFlag(uint32_t* pattern, int32_t id, uint32_t waitPattern, uint32_t mode)
{
    return flagWait(pattern, id, waitPattern, mode, 0);
}

uint32_t oswrap_waitEventFlag(uint32_t* pattern, int32_t id, uint32_t waitPattern, uint32_t mode)
{
    return flagWait(pattern, id, waitPattern, mode, OSWRAP_FOREVER);
}

uint32_t oswrap_findEventFlag(int32_t* id, const char* name)
{
    return findByName(id, name, &Kernel::flags);
}

// ---------------------------------------------------------------- mailboxes

uint32_t oswrap_createMailbox(int32_t id, const OSWRAP_MBX_DEF* definition)
{
    if (id < 1 || id >= 100 || definition == nullptr)
        return OSWRAP_E_ID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    if (!k.lockExists)
        return OSWRAP_E_STATE;
    Mailbox& m = k.mailboxes[id];
    if (m.created)
        return OSWRAP_E_STATE;
    m.created = true;
    m.queue.clear();
    copyName(m.name, definition->name);
    return 0;
}

uint32_t oswrap_sendMailbox(int32_t id, void* message)
{
    if (!mbxIdOk(id) || message == nullptr)
        return OSWRAP_E_MBXID;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    Mailbox& m = k.mailboxes[id];
    if (!m.created)
        return OSWRAP_E_NOTCREATED;
    m.queue.push_back(message);
    m.cv.notify_all();
    noteActivity();
    return 0;
}

uint32_t oswrap_receiveMailboxTimeout(void** message, int32_t id, int32_t ms)
{
    if (message == nullptr || !mbxIdOk(id))
        return OSWRAP_E_MBXID;
    *message = nullptr;
    Kernel& k = kernel();
    Lock lock(k.mutex);
    if (ms != 0)
        waitWhileSuspended(lock);
    Mailbox& m = k.mailboxes[id];
    if (!m.created)
        return OSWRAP_E_NOTCREATED;
    const bool got = waitFor(
        m.cv, lock, ms, [&] { return m.created && !m.queue.empty(); }, [&] { return !m.created; });
    if (!m.created)
        return OSWRAP_E_NOTCREATED;
    if (!got)
        return (ms != 0 && endRequested()) ? OSWRAP_E_TERMINATED : OSWRAP_E_TIMEOUT;
    *message = m.queue.front();
    m.queue.pop_front();
    return 0;
}

uint32_t oswrap_receiveMailbox(void** message, int32_t id)
{
    return oswrap_receiveMailboxTimeout(message, id, OSWRAP_FOREVER);
}

uint32_t oswrap_findMailbox(int32_t* id, const char* name)
{
    return findByName(id, name, &Kernel::mailboxes);
}

uint32_t oswrap_copyCommand(KRNL_COMMAND* slot, const KRNL_COMMAND* source)
{
    if (slot == nullptr || source == nullptr)
        return OSWRAP_E_ID;
    if (source->size < KRNL_COMMAND_MIN_SIZE || source->size > KRNL_COMMAND_SIZE)
        return OSWRAP_E_COMMANDSIZE;
    // The header fields, then as much of the payload as the size field covers.
    slot->size = source->size;
    slot->sender = source->sender;
    slot->commandWord = source->commandWord;
    slot->spare = source->spare;
    slot->progress = source->progress;
    const uint32_t payload = source->size > 12 ? uint32_t(source->size) - 12 : 0;
    std::memcpy(slot->payload, source->payload, payload);
    std::memset(slot->payload + payload, 0, KRNL_COMMAND_PAYLOAD - payload);
    return 0;
}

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
        t.flag.cv, lock, ms, [&] { return (t.flag.pattern & pattern) != 0; }, [&] { return !t.created; });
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
    status->state = t.state;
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

// ---------------------------------------------------------------- time, atomics

uint32_t oswrap_getTimeMs(uint32_t* ms)
{
    if (ms == nullptr)
        return OSWRAP_E_ID;
    *ms = nowMs();
    return 0;
}

void oswrap_setClockHook(uint32_t (*clock)())
{
    g_clockHook.store(clock, std::memory_order_release);
}

uint32_t oswrap_sleep(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}

uint32_t oswrap_clearTimeout(OSWRAP_TIMEOUT* t)
{
    if (t == nullptr)
        return OSWRAP_E_ID;
    t->state = OSWRAP_TIMEOUT_IDLE;
    return 0;
}

uint32_t oswrap_startTimeout(OSWRAP_TIMEOUT* t, uint32_t ms)
{
    if (t == nullptr)
        return OSWRAP_E_ID;
    if (t->state == OSWRAP_TIMEOUT_REFUSED)
        return OSWRAP_E_STATE;
    t->start = nowMs();
    t->duration = ms;
    t->state = OSWRAP_TIMEOUT_RUNNING;
    return 0;
}

uint32_t oswrap_checkTimeout(OSWRAP_TIMEOUT* t)
{
    if (t == nullptr)
        return OSWRAP_E_ID;
    if (t->state == OSWRAP_TIMEOUT_EXPIRED)
        return 12;
    if (t->state != OSWRAP_TIMEOUT_RUNNING)
        return OSWRAP_E_STATE;
    const uint32_t now = nowMs();
    uint32_t elapsed = now - t->start;
    if (now < t->start && elapsed < t->duration) {
        // The clock wrapped: restart at now with what is left.
        t->start = now;
        t->duration -= elapsed;
        elapsed = 0;
    }
    if (elapsed < t->duration)
        return 0;
    t->state = OSWRAP_TIMEOUT_EXPIRED;
    return 12;
}

uint32_t oswrap_isTimeoutSet(const OSWRAP_TIMEOUT* t)
{
    if (t == nullptr)
        return OSWRAP_E_ID;
    return t->state == OSWRAP_TIMEOUT_IDLE ? OSWRAP_E_STATE : 0;
}

int32_t oswrap_atomicIncrement(int32_t* address)
{
    return std::atomic_ref<int32_t>(*address).fetch_add(1);
}

int32_t oswrap_atomicDecrement(int32_t* address)
{
    return std::atomic_ref<int32_t>(*address).fetch_sub(1);
}

int32_t oswrap_atomicExchange(int32_t* address, int32_t value)
{
    return std::atomic_ref<int32_t>(*address).exchange(value);
}

int32_t oswrap_atomicCompareExchange(int32_t* address, int32_t newValue, int32_t comparand)
{
    std::atomic_ref<int32_t>(*address).compare_exchange_strong(comparand, newValue);
    return comparand;
}
