// Semaphores, event flags and mailboxes of the kernel object layer.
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

bool conditionMet(uint32_t pattern, uint32_t waitPattern, uint32_t mode)
{
    return (mode & OSWRAP_WAIT_OR) ? (pattern & waitPattern) != 0 : (pattern & waitPattern) == waitPattern;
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
    if (s.count <= 0) {
        WaitMark mark(OSWRAP_WAIT_SEMAPHORE);
        s.cv.wait(lock, [&s] { return s.count > 0 || !s.created; });
    }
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
        f.cv, lock, ms, OSWRAP_WAIT_EVENTFLAG, [&] { return f.created && conditionMet(f.pattern, waitPattern, mode); }, [&] { return !f.created; });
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
        m.cv, lock, ms, OSWRAP_WAIT_MAILBOX, [&] { return m.created && !m.queue.empty(); }, [&] { return !m.created; });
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

