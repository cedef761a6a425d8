#include "OrderedNotify.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "BitField.h"
#include "KernelLock.h"
#include "SharedMemWrapper.h"

namespace OrderedNotify {

namespace {

// Holds the queue's kernel semaphore for one operation (none for id 0).
class QueueGuard {
public:
    explicit QueueGuard(uint16_t id) : id_(id) { taken_ = id_ && MMS::kernelSemaphoreWait(id_); }
    ~QueueGuard()
    {
        if (taken_)
            MMS::kernelSemaphoreSignal(id_);
    }
    QueueGuard(const QueueGuard&) = delete;
    QueueGuard& operator=(const QueueGuard&) = delete;

private:
    uint16_t id_;
    bool taken_ = false;
};

struct LinkArray {
    uint32_t count;
    uint32_t reserved;
    QueueLink links[1];  // count links
};

size_t linkArrayBytes(uint32_t count)
{
    return offsetof(LinkArray, links) + sizeof(QueueLink) * static_cast<size_t>(count);
}

uint8_t* addressOf(QueueHeader* header, int64_t offset)
{
    return offset ? reinterpret_cast<uint8_t*>(header) + offset : nullptr;
}

int64_t offsetOf(QueueHeader* header, const void* p)
{
    return static_cast<const uint8_t*>(p) - reinterpret_cast<const uint8_t*>(header);
}

} // namespace

struct OrderedNotifyCore::Group {
    char name[24];
    LinkArray* links;
    QueueLink* firstLink;
    Group* next;
};

void* OrderedNotifyCore::take(size_t bytes)
{
    void* p = allocator_ ? allocator_->allocate(bytes) : std::malloc(bytes);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

void OrderedNotifyCore::give(void* p)
{
    if (!p)
        return;
    if (allocator_)
        allocator_->release(p);
    else
        std::free(p);
}

OrderedNotifyCore::OrderedNotifyCore(uint16_t semaphoreId, MMS::IMemAllocator* allocator)
    : allocator_(allocator), semaphore_(semaphoreId)
{
    header_ = static_cast<QueueHeader*>(take(sizeof(QueueHeader)));
}

OrderedNotifyCore::~OrderedNotifyCore()
{
    QueueGuard guard(semaphore_);
    while (groups_) {
        Group* g = groups_;
        groups_ = g->next;
        give(g->links);
        delete g;
    }
    give(header_);
    header_ = nullptr;
}

uint32_t OrderedNotifyCore::addGroup(const char* name, uint32_t itemCount)
{
    QueueGuard guard(semaphore_);
    if (!header_ || itemCount == 0 || !name)
        return MMS::kErrGeneral;
    const uint32_t length = mms_strnlen(name, 24);
    if (length == 0 || length >= 24)
        return MMS::kErrGeneral;
    Group** tail = &groups_;
    for (Group* g = groups_; g; g = g->next) {
        if (std::strncmp(g->name, name, 24) == 0)
            return MMS::kErrGeneral;
        tail = &g->next;
    }
    auto* links = static_cast<LinkArray*>(take(linkArrayBytes(itemCount)));
    if (!links)
        return MMS::kErrGeneral;
    auto* group = new (std::nothrow) Group{};
    if (!group) {
        give(links);
        return MMS::kErrGeneral;
    }
    links->count = itemCount;
    std::memcpy(group->name, name, length);
    group->links = links;
    group->firstLink = links->links;
    *tail = group;
    return 0;
}

ISetOrderedNotify* OrderedNotifyCore::createNotifier(const char* name)
{
    QueueGuard guard(semaphore_);
    if (!header_ || !name)
        return nullptr;
    const uint32_t length = mms_strnlen(name, 24);
    if (length == 0 || length >= 24)
        return nullptr;
    for (Group* g = groups_; g; g = g->next) {
        if (std::strncmp(g->name, name, 24) == 0)
            return new (std::nothrow) SetOrderNotify(header_, g->links->count, g->firstLink, semaphore_);
    }
    return nullptr;
}

uint32_t OrderedNotifyCore::getNext(char* groupName, uint32_t* itemIndex)
{
    QueueGuard guard(semaphore_);
    if (!groupName || !itemIndex || !header_)
        return MMS::kErrGeneral;
    if (header_->first == 0)
        return 1;
    auto* link = reinterpret_cast<QueueLink*>(addressOf(header_, header_->first));

    // Take the link off the front whether or not a group owns it.
    header_->first = link->next;
    if (header_->first)
        reinterpret_cast<QueueLink*>(addressOf(header_, header_->first))->previous = 0;
    else
        header_->last = 0;
    link->previous = 0;
    link->next = 0;

    for (Group* g = groups_; g; g = g->next) {
        if (link >= g->firstLink && link < g->firstLink + g->links->count) {
            std::memset(groupName, 0, 24);
            std::memcpy(groupName, g->name, 24);
            *itemIndex = static_cast<uint32_t>(link - g->firstLink);
            return 0;
        }
    }
    return MMS::kErrGeneral;
}

uint32_t SetOrderNotify::notify(uint32_t itemIndex)
{
    if (!header_ || itemIndex >= count_)
        return MMS::kErrGeneral;
    QueueGuard guard(semaphore_);
    QueueLink* link = firstLink_ + itemIndex;
    const int64_t self = offsetOf(header_, link);

    if (header_->first == 0) {
        link->previous = 0;
        link->next = 0;
        header_->first = self;
        header_->last = self;
        return 0;
    }
    if (header_->last == self)
        return 0;

    // Unlink where it stands (a link is queued when it is first or has a
    // predecessor), then append.
    const bool queued = header_->first == self || link->previous != 0;
    if (queued) {
        if (link->previous)
            reinterpret_cast<QueueLink*>(addressOf(header_, link->previous))->next = link->next;
        else
            header_->first = link->next;
        if (link->next)
            reinterpret_cast<QueueLink*>(addressOf(header_, link->next))->previous = link->previous;
    }
    auto* last = reinterpret_cast<QueueLink*>(addressOf(header_, header_->last));
    if (!last)
        return MMS::kErrGeneral;
    last->next = self;
    link->previous = header_->last;
    link->next = 0;
    header_->last = self;
    return 0;
}

} // namespace OrderedNotify

namespace MMS {

SetOrderNotifyWrapper::~SetOrderNotifyWrapper()
{
    if (receiver_)
        receiver_->release();
}

Result SetOrderNotifyWrapper::attachReceiver(OrderedNotify::ISetOrderedNotify* notifier)
{
    if (!notifier || receiver_)
        return kErrGeneral;
    receiver_ = notifier;
    return kOk;
}

Result SetOrderNotifyWrapper::notify(uint32_t elementNumber)
{
    return receiver_ ? receiver_->notify(elementNumber) : kOk;
}

} // namespace MMS
