// Shared/exclusive lock for short holds on parameter data. Ids are whatever
// the caller passes (normally olib_getCurrentThreadId). The exclusive owner
// may also take shared holds and nest exclusive ones.
//
// Waiting blocks on a condition variable and ends with 0x80000000 after the
// lock's time-out, or, with kWaitForHolder, waits for as long as the holder
// keeps the lock. A holder of shared holds that
// asks for an exclusive one gets it when it is the only shared holder, and
// 0x80000000 at once otherwise (waiting would wait for itself).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

class OFastLock {
public:
    using Callback = void (*)(int32_t id);

    static constexpr uint32_t DEFAULT_TIMEOUT_MS = 10000;
    // No time-out: a wait ends only when the holder gives the lock back.
    static constexpr uint32_t kWaitForHolder = 0xFFFFFFFFu;
    // Ids whose shared holds are counted without allocating; more holders
    // at once spill into a map.
    static constexpr int kHolderRows = 16;

    explicit OFastLock(Callback onLock = nullptr, Callback onUnlock = nullptr);
    ~OFastLock();
    OFastLock(const OFastLock&) = delete;
    OFastLock& operator=(const OFastLock&) = delete;

    // 0, or 0x80000000 when the hold could not be granted in time.
    uint32_t lockShared(int32_t id);
    uint32_t lockExclusive(int32_t id);
    // 0, or 0x80000000 when there is no such hold (also when the id holds
    // no shared hold while others do).
    uint32_t unlockShared(int32_t id);
    uint32_t unlockExclusive(int32_t id);

    // Longest wait of a lock operation (kWaitForHolder: no limit).
    void setTimeoutMs(uint32_t ms);

private:
    template <class Pred>
    bool waitFor(std::unique_lock<std::mutex>& lock, Pred pred);

    // Shared holds per id; all under m_mutex. An id is counted in a row or
    // in the spill map, never in both.
    struct HolderRow {
        int32_t id = 0;
        uint32_t count = 0;  // 0: the row is free
    };
    uint32_t holdsOf(int32_t id) const;
    void addHold(int32_t id);
    bool dropHold(int32_t id);  // false when the id holds none

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Callback m_onLock;
    Callback m_onUnlock;
    uint32_t m_sharedCount = 0;
    uint32_t m_exclusiveCount = 0;
    int32_t m_owner = -1;
    HolderRow m_holders[kHolderRows];
    uint32_t m_rowsInUse = 0;  // rows from here on are free
    std::map<int32_t, uint32_t> m_spilled;  // holders beyond the rows
    uint32_t m_timeoutMs = DEFAULT_TIMEOUT_MS;
};

// Stores a process-unique id of the calling thread; 0x80000000 for null.
uint32_t olib_getCurrentThreadId(int32_t* id);
