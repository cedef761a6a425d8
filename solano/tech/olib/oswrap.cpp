// Kernel object layer on std::thread: one recursive kernel mutex guards every
// table; each object waits on a condition variable bound to it, so a wait
// leaves the lock, sleeps, retakes it and tests again.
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

// Depth of oswrap_lock holds of the calling thread.
thread_local int32_t t_lockDepth = 0;

std::atomic<uint32_t (*)()> g_clockHook{nullptr};

uint32_t nowMs()
{
    if (auto hook = g_clockHook.load(std::memory_order_acquire))
        return hook();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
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
    if (!k.mutex.try_lock()) {
        WaitMark mark(OSWRAP_WAIT_MUTEX);
        k.mutex.lock();
    }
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
    WaitMark mark(OSWRAP_WAIT_DELAY);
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
