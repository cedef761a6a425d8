// The kernel object layer's tables, the lock over them and the helpers its
// semaphores, event flags, mailboxes and tasks share.
#pragma once

#include "oswrap.h"

#include "olib_string.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace oswrap_detail {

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
    // What the task's thread waits for now; set by the thread itself, so a
    // delay or the kernel lock can be marked without holding the lock.
    std::atomic<uint32_t> waitCause{0};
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
inline Kernel& kernel()
{
    static Kernel* k = new Kernel;
    return *k;
}

inline thread_local int32_t t_taskId = 0;
inline std::atomic<uint64_t> g_activity{0};
inline thread_local bool t_countsActivity = true;

// Only the console's own tasks count: the kernel task answers what others
// ask it, and threads that are no task (a model waiting for the console
// among them) would count their own asking as the console's progress.
inline void noteActivity()
{
    if (t_countsActivity && t_taskId > 1 && t_taskId <= OSWRAP_MAX_TASK)
        g_activity.fetch_add(1, std::memory_order_relaxed);
}

inline void copyName(char (&target)[9], const char* name)
{
    std::memset(target, 0, sizeof target);
    if (name != nullptr && name[0] != '\0')
        olib_strncpy(target, name, 8);
}

inline bool nameMatches(const char (&entry)[9], const char* name)
{
    return olib_strncmp(entry, name, 9) == 0;
}

// A suspended task stops at its next kernel wait until it is resumed.
inline void waitWhileSuspended(Lock& lock)
{
    if (t_taskId <= 0 || t_taskId > OSWRAP_MAX_TASK)
        return;
    Task& t = kernel().tasks[t_taskId];
    t.flag.cv.wait(lock, [&t] { return !t.suspended || !t.created; });
}

// Marks, for as long as it lives, that the calling task waits for `cause`.
// Threads that are no task are not marked.
class WaitMark {
public:
    explicit WaitMark(uint32_t cause) : cause_(cause)
    {
        if (t_taskId > 0 && t_taskId <= OSWRAP_MAX_TASK)
            task_ = &kernel().tasks[t_taskId];
        if (task_ != nullptr)
            task_->waitCause.fetch_or(cause_, std::memory_order_relaxed);
    }
    ~WaitMark()
    {
        if (task_ != nullptr)
            task_->waitCause.fetch_and(~cause_, std::memory_order_relaxed);
    }
    WaitMark(const WaitMark&) = delete;
    WaitMark& operator=(const WaitMark&) = delete;

private:
    uint32_t cause_;
    Task* task_ = nullptr;
};

// True when the calling thread is a task whose end was requested: its waits
// on event flags and mailboxes end too, so a task waiting for a message or a
// flag that never comes still sees the request and can leave.
inline bool endRequested()
{
    if (t_taskId <= 0 || t_taskId > OSWRAP_MAX_TASK)
        return false;
    const Task& t = kernel().tasks[t_taskId];
    return t.created && t.terminateRequested;
}

// Waits until ready() holds, the deadline passes (ms >= 0), gone() holds or
// the calling task is asked to end; while it waits, the task's status names
// `cause`.
template <typename Ready, typename Gone>
bool waitFor(std::condition_variable_any& cv, Lock& lock, int32_t ms, uint32_t cause, Ready ready, Gone gone)
{
    auto pred = [&] { return ready() || gone() || endRequested(); };
    if (ms == 0 || pred())
        return ready();
    WaitMark mark(cause);
    if (ms < 0)
        cv.wait(lock, pred);
    else
        cv.wait_until(lock, Clock::now() + std::chrono::milliseconds(ms), pred);
    return ready();
}

inline void clearSemaphore(Semaphore& s)
{
    s.created = false;
    s.count = 0;
    s.waiters = 0;
    std::memset(s.name, 0, sizeof s.name);
    s.cv.notify_all();
}

inline void clearFlag(EventFlag& f)
{
    f.created = false;
    f.pattern = 0;
    f.attribute = 0;
    std::memset(f.name, 0, sizeof f.name);
    f.cv.notify_all();
}

inline void clearMailbox(Mailbox& m)
{
    m.created = false;
    m.queue.clear();
    std::memset(m.name, 0, sizeof m.name);
    m.cv.notify_all();
}

inline void clearTaskRecord(Task& t)
{
    if (t.thread.joinable())
        t.thread.join();
    t.created = false;
    t.terminateRequested = false;
    t.def = {};
    std::memset(t.name, 0, sizeof t.name);
    t.currentPriority = 0;
    t.state = 0;
    t.waitCause.store(0, std::memory_order_relaxed);
    clearFlag(t.flag);
    t.started = false;
    t.alive = false;
    t.suspended = false;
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

inline bool semIdOk(int32_t id) { return id >= 1 && id <= OSWRAP_MAX_SEMAPHORE; }
inline bool flagIdOk(int32_t id) { return id >= 1 && id <= OSWRAP_MAX_EVENTFLAG; }
inline bool mbxIdOk(int32_t id) { return id >= 1 && id <= OSWRAP_MAX_MAILBOX; }
inline bool taskIdOk(int32_t id) { return id >= 1 && id <= OSWRAP_MAX_TASK; }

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

}  // namespace oswrap_detail
