// The items the communication side shares with the other tasks by path
// ("Engine00/Event", "Engine00/Mixing", "CtrledUnitList"): memory roots,
// reached through a facade per acquisition, and service objects (the command
// repositories). The console's device control publishes them; the process
// names the broker the communication side uses (setItemBroker). Until one is
// named, or when an item is not published, the communication side simply
// finds nothing.
//
// LocalItemBroker is a small broker of its own, used where no device control
// runs (the command repositories of the communication task, the tests).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "MemoryFacade.h"

namespace MMS {
class IField;
}

namespace ComControl {

constexpr int32_t ITEM_PUBLISHED = 1;

class IItemBroker {
public:
    virtual uint32_t getItemState(int32_t* state, const char* path) = 0;
    virtual uint32_t addComposite(const char* path) = 0;
    virtual uint32_t removeItem(const char* path) = 0;
    virtual uint32_t addObjectItem(void* object, const char* path) = 0;
    virtual uint32_t removeObjectItem(void** object, const char* path) = 0;
    virtual uint32_t acquireObject(void** object, const char* path) = 0;
    virtual uint32_t releaseObject(void** object, const char* path) = 0;
    // notificationCode: the task (and unit order << 16) told of changes.
    virtual uint32_t acquireFacade(IMemoryFacade** facade, const char* path, uint32_t clientTask,
                                   uint32_t notificationCode) = 0;
    virtual uint32_t releaseFacade(IMemoryFacade** facade, const char* path) = 0;
    virtual ~IItemBroker() = default;
};

IItemBroker* itemBroker();
void setItemBroker(IItemBroker* broker);

class LocalItemBroker : public IItemBroker {
public:
    LocalItemBroker();
    ~LocalItemBroker() override;

    uint32_t getItemState(int32_t* state, const char* path) override;
    uint32_t addComposite(const char* path) override;
    uint32_t removeItem(const char* path) override;
    uint32_t addObjectItem(void* object, const char* path) override;
    uint32_t removeObjectItem(void** object, const char* path) override;
    uint32_t acquireObject(void** object, const char* path) override;
    uint32_t releaseObject(void** object, const char* path) override;
    uint32_t acquireFacade(IMemoryFacade** facade, const char* path, uint32_t clientTask,
                           uint32_t notificationCode) override;
    uint32_t releaseFacade(IMemoryFacade** facade, const char* path) override;

    // Publishes a parameter memory; each acquisition makes a facade over it
    // for the acquiring task.
    uint32_t addFieldItem(MMS::IField* field, const char* path);
    uint32_t removeFieldItem(const char* path);
    // What a task is told when an item comes or goes (task flag 0x00800000).
    void setChangeNotifier(void (*notify)());

private:
    struct Item {
        int kind = 0;  // 1 composite, 2 object, 3 field
        void* object = nullptr;
        MMS::IField* field = nullptr;
        int users = 0;
    };
    void changed();
    // Every kind of item comes and goes the same way; kind 0 withdraws any,
    // and a withdrawn object is handed back where asked.
    uint32_t publish(const char* path, const Item& item);
    uint32_t withdraw(const char* path, int kind, void** object);

    std::mutex mutex_;
    std::map<std::string, Item> items_;
    std::map<IMemoryFacade*, std::unique_ptr<IMemoryFacade>> facades_;
    void (*notify_)() = nullptr;
};

} // namespace ComControl
