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

uint32_t OFastLock::holdsOf(int32_t id) const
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
    const uint32_t own = holdsOf(id);
    if (own > 0 && own != m_sharedCount)
        return 0x80000000;  // an upgrade while others share it could wait for ever
    if (!waitFor(lock, [this, id] { return m_exclusiveCount == 0 && m_sharedCount == holdsOf(id); }))
        return 0x80000000;
    if (m_onLock != nullptr)
        m_onLock(id);
    m_exclusiveCount = 1;
    m_owner = id;
    return 0;
}

uint32_t OFastLock::unlockShared(int32_t id)
{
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
