// The parameter memories' companions: the three-level lock every console
// memory serialises on (shared read, recursive write, recursive access), the
// process-wide table of 31 such locks that memories share by slot, and the
// change trigger that wakes the tasks subscribed to a memory.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Field.h"
#include "olib_OFastLock.h"

namespace DeviceControl {

// Levels as the parameter memory names them: lockRead is level 1 (shared),
// lockWrite level 2 (exclusive, recursive for its owner), lock level 3
// (access, recursive for its owner). A holder of level 1 that asks for level
// 2 is refused at once instead of waiting for its own hold; callers that will
// write take level 2 first. A wait for a level another thread holds lasts
// as long as that hold: a busy holder makes the waiter slower, never failed.
class PrmSemaphore : public MMS::IMutex {
public:
    static constexpr int32_t kFree = -1;
    static constexpr int32_t kUnknownOwner = -2;

    PrmSemaphore(uint16_t tableIndex, uint16_t semaphoreId, OFastLock::Callback onLock = nullptr,
                 OFastLock::Callback onUnlock = nullptr);
    ~PrmSemaphore() override = default;
    PrmSemaphore(const PrmSemaphore&) = delete;
    PrmSemaphore& operator=(const PrmSemaphore&) = delete;

    MMS::Result lockRead() override;
    MMS::Result unlockRead() override;
    MMS::Result lockWrite() override;
    MMS::Result unlockWrite() override;
    MMS::Result lock() override;
    MMS::Result unlock() override;
    // lock() then lockRead() with one look-up of the caller; the token is
    // the caller's id.
    MMS::Result lockAccessRead(int32_t* token) override;
    MMS::Result unlockAccessRead(int32_t token) override;

    uint16_t tableIndex() const { return tableIndex_; }
    uint16_t semaphoreId() const { return semaphoreId_; }
    // Owner thread and further holds of a level (1 to 3), for diagnostics and tests.
    int32_t owner(int level) const;
    uint16_t depth(int level) const;
    // How many times level 3 was handed back to waiters (its semaphore signalled).
    uint32_t accessReleases() const;

private:
    static int32_t callerId();
    MMS::Result unlockLevel(int level);
    MMS::Result lockAccess(int32_t id);
    MMS::Result unlockAccess(int32_t id);

    const uint16_t tableIndex_;
    const uint16_t semaphoreId_;
    mutable std::mutex state_;
    std::condition_variable accessFreed_;
    // Level 2 (indices 0 and 2 unused: the shared level's owner is
    // readOwner_, the access level's accessOwner_).
    int32_t owner_[3] = {kFree, kFree, kFree};
    std::atomic<int32_t> readOwner_{kFree};
    uint16_t depth_[3] = {0, 0, 0};
    // The access level is taken and given back on its owner word alone
    // while nobody waits for it; a waiter counts itself in accessWaiters_
    // and sleeps on accessFreed_ under state_. The depth is written by the
    // owner only.
    std::atomic<int32_t> accessOwner_{kFree};
    std::atomic<uint16_t> accessDepth_{0};
    std::atomic<uint32_t> accessWaiters_{0};
    std::atomic<uint32_t> accessReleases_{0};
    OFastLock fastLock_;
};

// The 31 shared lock slots; a slot's first request fixes its semaphore id.
class PrmSemaphoreCollection {
public:
    static constexpr uint16_t kSlots = 31;
    static PrmSemaphoreCollection& getInstance();
    ~PrmSemaphoreCollection();
    // Null when either value is 31 or more.
    PrmSemaphore* get(uint16_t tableIndex, uint16_t semaphoreId);

private:
    PrmSemaphoreCollection() = default;
    std::mutex mutex_;
    PrmSemaphore* slots_[kSlots] = {};
};

// Sets its task-flag bits on every task subscribed to the changed part of a
// memory, except the changing task unless forced.
class PrmNotifier : public MMS::IEventFlagTrigger {
public:
    explicit PrmNotifier(uint32_t bits) : bits_(bits) {}
    MMS::Result raise(uint8_t force, uint32_t changingTask, const MMS::TaskChain& chain) override;
    uint32_t bits() const { return bits_; }

private:
    uint32_t bits_;
};

// Holds the notices of the thread that makes it: while it lasts, the flags
// that thread's changes raise are gathered per task instead of waking the
// subscribers at every single value, and they are set, each task's once,
// when the hold ends (on whatever thread it ends). The change marks
// themselves are set as always, so a subscriber woken at the end sees every
// change of the held stretch at once. A thread already holding gets an
// inactive second hold: its notices go with the first.
class PrmNoticeHold {
public:
    PrmNoticeHold();
    ~PrmNoticeHold();
    PrmNoticeHold(const PrmNoticeHold&) = delete;
    PrmNoticeHold& operator=(const PrmNoticeHold&) = delete;

    // The flags a raise of this thread would set on a task, gathered when the
    // thread holds its notices (true) or left to be set now (false).
    static bool gather(uint32_t task, uint32_t bits);

    struct Held;

private:
    Held* held_ = nullptr;
};

} // namespace DeviceControl
