#include "olib_OFastLock.h"

#include <atomic>
#include <chrono>

OFastLock::OFastLock(Callback onLock, Callback onUnlock) : m_onLock(onLock), m_onUnlock(onUnlock) {}

OFastLock::~OFastLock() = default;

void OFastLock::setTimeoutMs(uint32_t ms)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_timeoutMs = ms;
}

template <class Pred>
bool OFastLock::waitFor(std::unique_lock<std::mutex>& lock, Pred pred)
{
    if (m_timeoutMs == kWaitForHolder) {
        m_changed.wait(lock, pred);
        return true;
    }
    return m_changed.wait_for(lock, std::chrono::milliseconds(m_timeoutMs), pred);
}

bool OFastLock::tryQuickShared(int32_t id)
{
    // Callbacks are run under the mutex, so a lock with callbacks has no
    // quick path.
    if (m_onLock != nullptr || m_onUnlock != nullptr)
        return false;
    uint64_t w = m_word.load(std::memory_order_relaxed);
    for (;;) {
        const uint32_t n = quickCount(w);
        if ((w & kClosed) != 0 || (n != 0 && quickId(w) != id) || n == 0x7FFFFFFFu)
            return false;
        const uint64_t next = (uint64_t(n + 1) << 32) | uint32_t(id);
        if (m_word.compare_exchange_weak(w, next, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    }
}

bool OFastLock::tryQuickRelease(int32_t id)
{
    uint64_t w = m_word.load(std::memory_order_relaxed);
    for (;;) {
        const uint32_t n = quickCount(w);
        if (n == 0 || quickId(w) != id)
            return false;
        const uint64_t next = (w & kClosed) | (n > 1 ? (w & ~kClosed) - kOneHold : 0);
        if (m_word.compare_exchange_weak(w, next, std::memory_order_release, std::memory_order_relaxed))
            break;
    }
    // The path was closed by a request for an exclusive hold, which waits on
    // the condition under the mutex: taking the mutex before waking it makes
    // sure it is either waiting already or sees this release when it looks.
    if ((w & kClosed) != 0) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_changed.notify_all();
    }
    return true;
}

void OFastLock::closeQuickPath()
{
    ++m_exclusiveWaiters;
    m_word.fetch_or(kClosed, std::memory_order_acq_rel);
}

void OFastLock::reopenQuickPathIfIdle()
{
    if (m_exclusiveCount == 0 && m_exclusiveWaiters == 0)
        m_word.fetch_and(~kClosed, std::memory_order_release);
}

uint32_t OFastLock::sharedTotal() const
{
    return m_sharedCount + quickCount(m_word.load(std::memory_order_acquire));
}

uint32_t OFastLock::holdsOf(int32_t id) const
{
    const uint64_t w = m_word.load(std::memory_order_acquire);
    const uint32_t quick = quickCount(w) != 0 && quickId(w) == id ? quickCount(w) : 0;
    return quick + rowHoldsOf(id);
}

uint32_t OFastLock::rowHoldsOf(int32_t id) const
{
    for (uint32_t i = 0; i < m_rowsInUse; ++i)
        if (m_holders[i].count > 0 && m_holders[i].id == id)
            return m_holders[i].count;
    if (m_spilled.empty())
        return 0;
    auto it = m_spilled.find(id);
    return it == m_spilled.end() ? 0 : it->second;
}

void OFastLock::addHold(int32_t id)
{
    HolderRow* freeRow = nullptr;
    for (uint32_t i = 0; i < m_rowsInUse; ++i) {
        HolderRow& row = m_holders[i];
        if (row.count == 0) {
            if (freeRow == nullptr)
                freeRow = &row;
        } else if (row.id == id) {
            ++row.count;
            return;
        }
    }
    // An id that spilled while the rows were full stays in the map until
    // its last hold goes, so that it is never counted in two places.
    if (!m_spilled.empty()) {
        auto it = m_spilled.find(id);
        if (it != m_spilled.end()) {
            ++it->second;
            return;
        }
    }
    if (freeRow == nullptr && m_rowsInUse < kHolderRows)
        freeRow = &m_holders[m_rowsInUse++];
    if (freeRow != nullptr) {
        freeRow->id = id;
        freeRow->count = 1;
        return;
    }
    ++m_spilled[id];
}

bool OFastLock::dropHold(int32_t id)
{
    for (uint32_t i = 0; i < m_rowsInUse; ++i)
        if (m_holders[i].count > 0 && m_holders[i].id == id) {
            if (--m_holders[i].count == 0)
                while (m_rowsInUse > 0 && m_holders[m_rowsInUse - 1].count == 0)
                    --m_rowsInUse;
            return true;
        }
    if (m_spilled.empty())
        return false;
    auto it = m_spilled.find(id);
    if (it == m_spilled.end())
        return false;
    if (--it->second == 0)
        m_spilled.erase(it);
    return true;
}

uint32_t OFastLock::lockShared(int32_t id)
{
    if (tryQuickShared(id))
        return 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_exclusiveCount > 0 && m_owner == id) {
        ++m_sharedCount;
        addHold(id);
        return 0;
    }
    if (!waitFor(lock, [this] { return m_exclusiveCount == 0; }))
        return 0x80000000;
    if (m_onLock != nullptr)
        m_onLock(id);
    ++m_sharedCount;
    addHold(id);
    return 0;
}

uint32_t OFastLock::lockExclusive(int32_t id)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_exclusiveCount > 0 && m_owner == id) {
        ++m_exclusiveCount;
        return 0;
    }
    // No quick shared hold starts from here on: the holds counted below
    // can only go.
    closeQuickPath();
    const uint32_t own = holdsOf(id);
    const bool granted = !(own > 0 && own != sharedTotal()) &&  // an upgrade while others share it could wait for ever
                         waitFor(lock, [this, id] { return m_exclusiveCount == 0 && sharedTotal() == holdsOf(id); });
    --m_exclusiveWaiters;
    if (!granted) {
        reopenQuickPathIfIdle();
        return 0x80000000;
    }
    if (m_onLock != nullptr)
        m_onLock(id);
    m_exclusiveCount = 1;
    m_owner = id;
    return 0;
}

uint32_t OFastLock::unlockShared(int32_t id)
{
    if (tryQuickRelease(id))
        return 0;
    std::lock_guard<std::mutex> guard(m_mutex);
    // Only a holder gives back a hold: a release by another id would take
    // a reader's hold away and let a writer in while it still reads.
    if (m_sharedCount == 0 || !dropHold(id))
        return 0x80000000;
    --m_sharedCount;
    if (m_onUnlock != nullptr)
        m_onUnlock(id);
    m_changed.notify_all();
    return 0;
}

uint32_t OFastLock::unlockExclusive(int32_t id)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_owner != id || m_exclusiveCount == 0)
        return 0x80000000;
    --m_exclusiveCount;
    if (m_onUnlock != nullptr)
        m_onUnlock(id);
    if (m_exclusiveCount == 0) {
        m_owner = -1;
        reopenQuickPathIfIdle();
        m_changed.notify_all();
    }
    return 0;
}

uint32_t olib_getCurrentThreadId(int32_t* id)
{
    if (id == nullptr)
        return 0x80000000;
    static std::atomic<int32_t> next{1};
    thread_local const int32_t mine = next.fetch_add(1, std::memory_order_relaxed);
    *id = mine;
    return 0;
}
