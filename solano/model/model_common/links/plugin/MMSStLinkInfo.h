// The stereo-link state of a mixing memory: per input channel (kind 0, 144),
// mix (kind 1, 72) and matrix (kind 2, 36) 0 not linked, 1 first channel of a
// pair (partner above), 2 second channel (partner below). The stereo-link
// node of the mixing root writes them; the nodes of the other roots read
// them while it does, so every operation holds the "MMSLink" lock.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace ParameterLink {

// The "MMSLink" lock: recursive for the thread that holds it; only the owner
// may release it. The console software lives in one process, so an
// in-process lock stands for the named semaphore.
class MMSLinkMutex {
public:
    MMSLinkMutex() = default;
    ~MMSLinkMutex() = default;
    MMSLinkMutex(const MMSLinkMutex&) = delete;
    MMSLinkMutex& operator=(const MMSLinkMutex&) = delete;

    uint32_t lock();
    // 0x80000000 when the caller does not hold the lock.
    uint32_t unlock();

private:
    std::mutex guard_;
    std::condition_variable free_;
    std::thread::id owner_;
    bool held_ = false;
    int32_t count_ = 0;
};

class MMSStLinkInfo {
public:
    enum : uint32_t { kInputs = 144, kMixes = 72, kMatrices = 36 };

    MMSStLinkInfo() = default;
    virtual ~MMSStLinkInfo() = default;
    MMSStLinkInfo(const MMSStLinkInfo&) = delete;
    MMSStLinkInfo& operator=(const MMSStLinkInfo&) = delete;

    // Kinds 0-2 within their tables store the state (0); anything else 0x80000000.
    uint32_t setState(uint32_t kind, uint32_t index, uint32_t state);
    // Kinds 0-2: the stored state (0 out of range); kind 5: 0; kinds 3, 4
    // and above 5 pair by parity: 1 even, 2 odd.
    uint32_t getState(uint32_t kind, uint32_t index);
    bool isLinked(uint32_t kind, uint32_t index);
    uint32_t getPartner(uint32_t kind, uint32_t index);

    MMSLinkMutex& mutex() { return mutex_; }

private:
    uint32_t* table(uint32_t kind, uint32_t* size);

    MMSLinkMutex mutex_;
    uint32_t inputs_[kInputs] = {};
    uint32_t mixes_[kMixes] = {};
    uint32_t matrices_[kMatrices] = {};
};

// Takes the "MMSLink" lock for a scope.
class MMSLinkLock {
public:
    explicit MMSLinkLock(MMSLinkMutex& mutex) : mutex_(mutex) { locked_ = mutex_.lock() == 0; }
    ~MMSLinkLock()
    {
        if (locked_)
            mutex_.unlock();
    }
    MMSLinkLock(const MMSLinkLock&) = delete;
    MMSLinkLock& operator=(const MMSLinkLock&) = delete;

private:
    MMSLinkMutex& mutex_;
    bool locked_;
};

} // namespace ParameterLink
