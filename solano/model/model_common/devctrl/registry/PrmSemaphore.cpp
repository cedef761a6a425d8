#include "PrmSemaphore.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "oswrap.h"

namespace DeviceControl {

PrmSemaphore::PrmSemaphore(uint16_t tableIndex, uint16_t semaphoreId, OFastLock::Callback onLock,
                           OFastLock::Callback onUnlock)
    : tableIndex_(tableIndex), semaphoreId_(semaphoreId), fastLock_(onLock, onUnlock)
{
    fastLock_.setTimeoutMs(OFastLock::kWaitForHolder);
}

int32_t PrmSemaphore::callerId()
{
    int32_t id = 0;
    if (olib_getCurrentThreadId(&id) != 0)
        return kFree;
    return id;
}

int32_t PrmSemaphore::owner(int level) const
{
    if (level == 1)
        return readOwner_.load(std::memory_order_relaxed);
    if (level == 3)
        return accessOwner_.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(state_);
    return level == 2 ? owner_[1] : kFree;
}

uint16_t PrmSemaphore::depth(int level) const
{
    if (level == 3)
        return accessDepth_.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(state_);
    return level >= 1 && level <= 2 ? depth_[level - 1] : 0;
}

uint32_t PrmSemaphore::accessReleases() const
{
    return accessReleases_.load(std::memory_order_relaxed);
}

MMS::Result PrmSemaphore::lockRead()
{
    const int32_t id = callerId();
    const MMS::Result r = fastLock_.lockShared(id);
    if (r != 0)
        return r;
    // The shared level has no depth, and its owner is a note for
    // diagnostics: an atomic keeps it without a second lock per read.
    readOwner_.store(id == kFree ? kUnknownOwner : id, std::memory_order_relaxed);
    return 0;
}

MMS::Result PrmSemaphore::unlockRead()
{
    const int32_t id = callerId();
    readOwner_.store(kFree, std::memory_order_relaxed);
    return fastLock_.unlockShared(id);
}

MMS::Result PrmSemaphore::lockWrite()
{
    const int32_t id = callerId();
    {
        std::lock_guard<std::mutex> lock(state_);
        if (id != kFree && owner_[1] == id) {
            ++depth_[1];
            return 0;
        }
    }
    const MMS::Result r = fastLock_.lockExclusive(id);
    if (r != 0)
        return r;
    std::lock_guard<std::mutex> lock(state_);
    owner_[1] = id == kFree ? kUnknownOwner : id;
    depth_[1] = 0;
    return 0;
}

MMS::Result PrmSemaphore::unlockWrite()
{
    return unlockLevel(2);
}

MMS::Result PrmSemaphore::lock()
{
    return lockAccess(callerId());
}

MMS::Result PrmSemaphore::lockAccessRead(int32_t* token)
{
    // The same steps as lock() then lockRead(), with the caller looked up
    // once for both and handed back in the token for the release.
    const int32_t id = callerId();
    *token = id;
    if (const MMS::Result r = lockAccess(id); r != 0)
        return r;
    if (const MMS::Result r = fastLock_.lockShared(id); r != 0) {
        unlockAccess(id);
        return r;
    }
    readOwner_.store(id == kFree ? kUnknownOwner : id, std::memory_order_relaxed);
    return 0;
}

MMS::Result PrmSemaphore::unlockAccessRead(int32_t token)
{
    readOwner_.store(kFree, std::memory_order_relaxed);
    const MMS::Result r = fastLock_.unlockShared(token);
    const MMS::Result a = unlockAccess(token);
    return r != 0 ? r : a;
}

MMS::Result PrmSemaphore::lockAccess(int32_t id)
{
    const int32_t mark = id == kFree ? kUnknownOwner : id;
    // Only this thread can have put its own id there.
    if (id != kFree && accessOwner_.load(std::memory_order_relaxed) == id) {
        accessDepth_.store(uint16_t(accessDepth_.load(std::memory_order_relaxed) + 1), std::memory_order_relaxed);
        return 0;
    }
    auto take = [this, mark] {
        int32_t free = kFree;
        return accessOwner_.compare_exchange_strong(free, mark, std::memory_order_acquire,
                                                    std::memory_order_relaxed);
    };
    if (!take()) {
        // The holder may be a long load or recall: the wait lasts as long as
        // its hold. Giving up on a clock would leave the caller the choice of
        // failing a sound operation or running it beside the holder.
        std::unique_lock<std::mutex> lock(state_);
        accessWaiters_.fetch_add(1, std::memory_order_seq_cst);
        accessFreed_.wait(lock, take);
        accessWaiters_.fetch_sub(1, std::memory_order_relaxed);
    }
    accessDepth_.store(0, std::memory_order_relaxed);
    return 0;
}

MMS::Result PrmSemaphore::unlock()
{
    return unlockAccess(callerId());
}

MMS::Result PrmSemaphore::unlockAccess(int32_t id)
{
    const int32_t mark = id == kFree ? kUnknownOwner : id;
    if (accessOwner_.load(std::memory_order_relaxed) != mark)
        return 0x80000000;
    if (const uint16_t depth = accessDepth_.load(std::memory_order_relaxed); depth > 0) {
        accessDepth_.store(uint16_t(depth - 1), std::memory_order_relaxed);
        return 0;
    }
    accessReleases_.fetch_add(1, std::memory_order_relaxed);
    accessOwner_.store(kFree, std::memory_order_seq_cst);
    // A waiter counts itself before it looks at the owner word, and looks
    // under state_ until it sleeps: either it sees the word free, or it is
    // counted here and is asleep (or about to be) once state_ is ours.
    if (accessWaiters_.load(std::memory_order_seq_cst) != 0) {
        { std::lock_guard<std::mutex> lock(state_); }
        accessFreed_.notify_one();
    }
    return 0;
}

MMS::Result PrmSemaphore::unlockLevel(int level)
{
    if (level == 3)
        return unlockAccess(callerId());
    if (level != 2)
        return 0x80000000;
    const int32_t id = callerId();
    std::unique_lock<std::mutex> lock(state_);
    const int i = level - 1;
    const bool mine = id == kFree ? owner_[i] == kUnknownOwner : owner_[i] == id;
    if (!mine)
        return 0x80000000;
    if (depth_[i] > 0) {
        --depth_[i];
        return 0;
    }
    owner_[i] = kFree;
    lock.unlock();
    return fastLock_.unlockExclusive(id);
}

PrmSemaphoreCollection& PrmSemaphoreCollection::getInstance()
{
    // Never destroyed, like the registry: a memory still locking at exit finds its lock.
    static PrmSemaphoreCollection* instance = new PrmSemaphoreCollection;
    return *instance;
}

PrmSemaphoreCollection::~PrmSemaphoreCollection()
{
    for (PrmSemaphore*& s : slots_) {
        delete s;
        s = nullptr;
    }
}

PrmSemaphore* PrmSemaphoreCollection::get(uint16_t tableIndex, uint16_t semaphoreId)
{
    if (tableIndex >= kSlots || semaphoreId >= kSlots)
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (slots_[tableIndex] == nullptr)
        slots_[tableIndex] = new (std::nothrow) PrmSemaphore(tableIndex, semaphoreId);
    return slots_[tableIndex];
}

struct PrmNoticeHold::Held {
    std::thread::id thread;
    uint32_t bits[OSWRAP_MAX_TASK + 1] = {};
};

namespace {

// The threads holding their notices; the count lets every raise of a
// thread that holds none pass without taking the lock.
std::atomic<int> g_holds{0};
std::mutex g_holdsMutex;
std::vector<PrmNoticeHold::Held*>& holds()
{
    static std::vector<PrmNoticeHold::Held*>* list = new std::vector<PrmNoticeHold::Held*>;
    return *list;
}

} // namespace

PrmNoticeHold::PrmNoticeHold()
{
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(g_holdsMutex);
    for (const Held* h : holds())
        if (h->thread == self)
            return;
    held_ = new Held;
    held_->thread = self;
    holds().push_back(held_);
    g_holds.fetch_add(1);
}

PrmNoticeHold::~PrmNoticeHold()
{
    if (held_ == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(g_holdsMutex);
        std::vector<Held*>& list = holds();
        list.erase(std::find(list.begin(), list.end(), held_));
        g_holds.fetch_sub(1);
    }
    const std::unique_ptr<Held> held(held_);
    for (int32_t task = 0; task <= OSWRAP_MAX_TASK; ++task)
        if (held->bits[task] != 0)
            oswrap_setTaskFlag(task, held->bits[task]);
}

bool PrmNoticeHold::gather(uint32_t task, uint32_t bits)
{
    if (g_holds.load() == 0 || task > uint32_t(OSWRAP_MAX_TASK))
        return false;
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(g_holdsMutex);
    for (Held* h : holds())
        if (h->thread == self) {
            h->bits[task] |= bits;
            return true;
        }
    return false;
}

MMS::Result PrmNotifier::raise(uint8_t force, uint32_t changingTask, const MMS::TaskChain& chain)
{
    if (chain.base == nullptr)
        return 0;
    if (bits_ == 0)
        return 0x80000005;
    uint32_t changing = changingTask & 0xFFFF;
    if (changing == 0) {
        int32_t id = 0;
        if (oswrap_getTaskId(&id) != 0)
            return 0x80000005;
        changing = uint32_t(id) & 0xFFFF;
    }
    uint32_t visited = 0;
    for (const MMS::TaskRecord* r = chain.firstRecord(); r != nullptr; r = chain.next(r)) {
        ++visited;
        const uint32_t subscriber = r->taskId & 0xFFFF;
        if (!force && subscriber == changing)
            continue;
        if (!PrmNoticeHold::gather(subscriber, bits_))
            oswrap_setTaskFlag(int32_t(subscriber), bits_);
    }
    return visited == 0 ? 0x80000005 : visited;
}

} // namespace DeviceControl
