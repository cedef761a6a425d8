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

uint32_t OFastLock::lockShared(int32_t id)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_exclusiveCount > 0 && m_owner == id) {
        ++m_sharedCount;
        ++m_sharedById[id];
        return 0;
    }
    if (!waitFor(lock, [this] { return m_exclusiveCount == 0; }))
        return 0x80000000;
    if (m_onLock != nullptr)
        m_onLock(id);
    ++m_sharedCount;
    ++m_sharedById[id];
    return 0;
}

uint32_t OFastLock::lockExclusive(int32_t id)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_exclusiveCount > 0 && m_owner == id) {
        ++m_exclusiveCount;
        return 0;
    }
    auto own = [this, id]() -> uint32_t {
        auto it = m_sharedById.find(id);
        return it == m_sharedById.end() ? 0 : it->second;
    };
    if (own() > 0 && own() != m_sharedCount)
        return 0x80000000;  // an upgrade while others share it could wait for ever
    if (!waitFor(lock, [this, &own] { return m_exclusiveCount == 0 && m_sharedCount == own(); }))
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
    if (m_sharedCount == 0)
        return 0x80000000;
    --m_sharedCount;
    auto it = m_sharedById.find(id);
    if (it != m_sharedById.end() && --it->second == 0)
        m_sharedById.erase(it);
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
