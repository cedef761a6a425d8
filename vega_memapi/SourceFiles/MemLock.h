// The memory lock. The console memory calls locked operations from inside
// procs and dispatches events under the lock, so a real lock must be
// re-entrant for its holder.
#pragma once

#include <cstdint>
#include <mutex>

namespace vega {

class TLock {
public:
    virtual ~TLock() = default;
    // False for a lock that does nothing: a guard then makes no call at all.
    bool Holds() const { return holds_; }
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual uint32_t TryState() { return 0; }
    virtual uint16_t GetId() const = 0;
    virtual uint8_t GetContextIndex() const = 0;

protected:
    TLock() = default;
    explicit TLock(bool holds) : holds_(holds) {}

private:
    bool holds_ = true;
};

// The lock of a memory used by one thread only: does nothing.
class TLockNone final : public TLock {
public:
    explicit TLockNone(uint16_t id = 0) : TLock(false), id_(id) {}
    void Lock() override {}
    void Unlock() override {}
    uint16_t GetId() const override { return id_; }
    uint8_t GetContextIndex() const override { return 0; }

private:
    uint16_t id_;
};

// A re-entrant lock for memories shared between threads.
class TLockRecursive final : public TLock {
public:
    explicit TLockRecursive(uint16_t id = 0) : id_(id) {}
    void Lock() override { mutex_.lock(); }
    void Unlock() override { mutex_.unlock(); }
    uint16_t GetId() const override { return id_; }
    uint8_t GetContextIndex() const override { return 0; }

private:
    std::recursive_mutex mutex_;
    uint16_t id_;
};

// Scoped hold of an optional lock.
class MemLockGuard {
public:
    explicit MemLockGuard(TLock* lock) : lock_(lock && lock->Holds() ? lock : nullptr)
    {
        if (lock_) lock_->Lock();
    }
    ~MemLockGuard()
    {
        if (lock_) lock_->Unlock();
    }
    MemLockGuard(const MemLockGuard&) = delete;
    MemLockGuard& operator=(const MemLockGuard&) = delete;

private:
    TLock* lock_;
};

}  // namespace vega
