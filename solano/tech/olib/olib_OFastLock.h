// Shared/exclusive lock for short holds on parameter data. Ids are whatever
// the caller passes (normally olib_getCurrentThreadId). The exclusive owner
// may also take shared holds and nest exclusive ones.
//
// Waiting blocks on a condition variable and ends with 0x80000000 after the
// lock's time-out, or, with kWaitForHolder, waits for as long as the holder
// keeps the lock. Shared holds of one id at a time are taken and given
// back on an atomic word without the mutex while nobody holds or waits for
// the lock exclusively; every other hold goes through the mutex, which
// counts the word's holds with its own. A holder of shared holds that
// asks for an exclusive one gets it when it is the only shared holder, and
// 0x80000000 at once otherwise (waiting would wait for itself).
#pragma once

#include <atomic>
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
    // The word: bit 63 closes the quick path (an exclusive hold or a
    // request for one), bits 32-62 count the quick shared holds and the low
    // 32 bits name the id that has them.
    static constexpr uint64_t kClosed = uint64_t(1) << 63;
    static constexpr uint64_t kOneHold = uint64_t(1) << 32;
    static uint32_t quickCount(uint64_t w) { return uint32_t((w & ~kClosed) >> 32); }
    static int32_t quickId(uint64_t w) { return int32_t(uint32_t(w)); }
    bool tryQuickShared(int32_t id);
    bool tryQuickRelease(int32_t id);
    // Under m_mutex: shared holds in all, and those of one id.
    uint32_t sharedTotal() const;
    uint32_t holdsOf(int32_t id) const;
    uint32_t rowHoldsOf(int32_t id) const;
    void closeQuickPath();
    void reopenQuickPathIfIdle();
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
    uint32_t m_exclusiveWaiters = 0;  // under m_mutex
    std::atomic<uint64_t> m_word{0};
};

// Stores a process-unique id of the calling thread; 0x80000000 for null.
uint32_t olib_getCurrentThreadId(int32_t* id);
