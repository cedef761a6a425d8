#include "ItemBroker.h"

#include <atomic>

#include "FieldMemoryFacade.h"

namespace ComControl {

namespace {

std::atomic<IItemBroker*> g_broker{nullptr};

constexpr uint32_t kMissing = 0x80000002;
constexpr uint32_t kInUse = 0x80000004;
constexpr uint32_t kNotFound = 0x80000006;
constexpr uint32_t kExists = 0x80000008;

} // namespace

IItemBroker* itemBroker()
{
    return g_broker.load();
}

void setItemBroker(IItemBroker* broker)
{
    g_broker.store(broker);
}

LocalItemBroker::LocalItemBroker() = default;

LocalItemBroker::~LocalItemBroker()
{
    if (g_broker.load() == this)
        g_broker.store(nullptr);
}

void LocalItemBroker::setChangeNotifier(void (*notify)())
{
    std::lock_guard<std::mutex> lock(mutex_);
    notify_ = notify;
}

void LocalItemBroker::changed()
{
    void (*notify)() = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notify = notify_;
    }
    if (notify)
        notify();
}

uint32_t LocalItemBroker::getItemState(int32_t* state, const char* path)
{
    if (state == nullptr || path == nullptr)
        return kMissing;
    std::lock_guard<std::mutex> lock(mutex_);
    *state = items_.count(path) ? ITEM_PUBLISHED : 0;
    return *state ? 0 : kNotFound;
}

uint32_t LocalItemBroker::publish(const char* path, const Item& item)
{
    if (path == nullptr || *path == '\0')
        return kMissing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (items_.count(path))
            return kExists;
        items_[path] = item;
    }
    changed();
    return 0;
}

uint32_t LocalItemBroker::withdraw(const char* path, int kind, void** object)
{
    if (path == nullptr)
        return kMissing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = items_.find(path);
        if (it == items_.end() || (kind != 0 && it->second.kind != kind))
            return kNotFound;
        if (it->second.users > 0)
            return kInUse;
        if (object)
            *object = it->second.object;
        items_.erase(it);
    }
    changed();
    return 0;
}

uint32_t LocalItemBroker::addComposite(const char* path)
{
    return publish(path, Item{.kind = 1});
}

uint32_t LocalItemBroker::removeItem(const char* path)
{
    return withdraw(path, 0, nullptr);
}

uint32_t LocalItemBroker::addObjectItem(void* object, const char* path)
{
    if (object == nullptr)
        return kMissing;
    return publish(path, Item{.kind = 2, .object = object});
}

uint32_t LocalItemBroker::removeObjectItem(void** object, const char* path)
{
    return withdraw(path, 2, object);
}

uint32_t LocalItemBroker::acquireObject(void** object, const char* path)
{
    if (object == nullptr || path == nullptr)
        return kMissing;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = items_.find(path);
    if (it == items_.end() || it->second.kind != 2)
        return kNotFound;
    ++it->second.users;
    *object = it->second.object;
    return 0;
}

uint32_t LocalItemBroker::releaseObject(void** object, const char* path)
{
    if (object == nullptr || path == nullptr)
        return kMissing;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = items_.find(path);
    if (it != items_.end() && it->second.users > 0)
        --it->second.users;
    *object = nullptr;
    return 0;
}

uint32_t LocalItemBroker::addFieldItem(MMS::IField* field, const char* path)
{
    if (field == nullptr)
        return kMissing;
    return publish(path, Item{.kind = 3, .field = field});
}

uint32_t LocalItemBroker::removeFieldItem(const char* path)
{
    return withdraw(path, 3, nullptr);
}

uint32_t LocalItemBroker::acquireFacade(IMemoryFacade** facade, const char* path, uint32_t clientTask,
                                        uint32_t notificationCode)
{
    if (facade == nullptr || path == nullptr)
        return kMissing;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = items_.find(path);
    if (it == items_.end() || it->second.kind != 3)
        return kNotFound;
    // Each acquisition reads its own change list: the unit order the
    // notification code names keeps the two engines' lists apart.
    const uint32_t client = (notificationCode & 0xFFFF0000u) | (clientTask & 0xFFFF);
    auto made = std::make_unique<FieldMemoryFacade>(it->second.field, client ? client : 0x10000);
    IMemoryFacade* raw = made.get();
    facades_[raw] = std::move(made);
    ++it->second.users;
    *facade = raw;
    return 0;
}

uint32_t LocalItemBroker::releaseFacade(IMemoryFacade** facade, const char* path)
{
    if (facade == nullptr || path == nullptr)
        return kMissing;
    std::lock_guard<std::mutex> lock(mutex_);
    auto f = facades_.find(*facade);
    if (f != facades_.end()) {
        facades_.erase(f);
        auto it = items_.find(path);
        if (it != items_.end() && it->second.users > 0)
            --it->second.users;
    }
    *facade = nullptr;
    return 0;
}

} // namespace ComControl
