// A latest-change queue: producers notify items of named groups, a consumer
// takes them from the front, each item at most once, at the position of its
// latest notification. Roots hand it the element number of every changed
// element; the command repository the slot of every posted command.
#pragma once
#include <cstddef>
#include <cstdint>

#include "MmsResult.h"

namespace MMS {
class IMemAllocator;
}

namespace OrderedNotify {

class ISetOrderedNotify {
public:
    virtual void release() = 0;                     // deletes the object
    virtual uint32_t notify(uint32_t itemIndex) = 0;
    virtual ~ISetOrderedNotify() = default;
};

class IGetOrderedNotify {
public:
    // 0 with the group name (24 bytes) and item; 1 when the queue is empty.
    virtual uint32_t getNext(char* groupName, uint32_t* itemIndex) = 0;
    virtual ~IGetOrderedNotify() = default;
};

// 64-bit offsets from the queue header (the link arrays are separate blocks).
struct QueueHeader {
    int64_t first;
    int64_t last;
};
struct QueueLink {
    int64_t previous;
    int64_t next;
};

class OrderedNotifyCore : public IGetOrderedNotify {
public:
    // semaphoreId 0: no lock. allocator null: the process heap.
    OrderedNotifyCore(uint16_t semaphoreId, MMS::IMemAllocator* allocator);
    ~OrderedNotifyCore() override;
    OrderedNotifyCore(const OrderedNotifyCore&) = delete;
    OrderedNotifyCore& operator=(const OrderedNotifyCore&) = delete;

    uint32_t addGroup(const char* name, uint32_t itemCount);
    // Null when the name is invalid or names no group, or no memory.
    ISetOrderedNotify* createNotifier(const char* name);
    uint32_t getNext(char* groupName, uint32_t* itemIndex) override;

private:
    struct Group;
    void* take(size_t bytes);
    void give(void* p);

    Group* groups_ = nullptr;
    QueueHeader* header_ = nullptr;
    MMS::IMemAllocator* allocator_;
    uint16_t semaphore_;
};

class SetOrderNotify : public ISetOrderedNotify {
public:
    SetOrderNotify(QueueHeader* header, uint32_t count, QueueLink* firstLink, uint16_t semaphoreId)
        : header_(header), count_(count), firstLink_(firstLink), semaphore_(semaphoreId) {}
    void release() override { delete this; }
    uint32_t notify(uint32_t itemIndex) override;

private:
    QueueHeader* header_;
    uint32_t count_;
    QueueLink* firstLink_;
    uint16_t semaphore_;
};

} // namespace OrderedNotify

namespace MMS {

// Holds a root's receiver of element numbers.
class SetOrderNotifyWrapper {
public:
    SetOrderNotifyWrapper() = default;
    virtual ~SetOrderNotifyWrapper();
    SetOrderNotifyWrapper(const SetOrderNotifyWrapper&) = delete;
    SetOrderNotifyWrapper& operator=(const SetOrderNotifyWrapper&) = delete;

    // 0x80000000 when the notifier is null or one is set already.
    Result attachReceiver(OrderedNotify::ISetOrderedNotify* notifier);
    // Passes the number on; 0 when there is no receiver.
    Result notify(uint32_t elementNumber);
    bool hasReceiver() const { return receiver_ != nullptr; }

private:
    OrderedNotify::ISetOrderedNotify* receiver_ = nullptr;
};

} // namespace MMS
