// The item registry of the console software: the one place where tasks share
// their parameter memories and a few service objects by path.
//
// Paths put the unit first ("Engine00/Mixing", "TARN101/Setup"); names are
// 1 to 23 characters, compared exactly; a run of "/" counts as one separator
// and a path that begins with "/" is never found. Three kinds of item:
// - a field item: one parameter memory, reached through a facade (Facade.h)
//   made for each acquisition; its access mode 1 gives every task but the
//   writer task a read-only facade;
// - an object item: any other shared object, handed out as is;
// - a composite item: a unit grouping items, which may carry the unit's
//   link framework.
//
// Only the task that added an item may remove it. Removing an item still in
// use answers 0x80000004 and leaves it withdrawing (state 2): no new
// acquisition succeeds, every task is told to refresh its facades, and when
// the last user releases it its owner is told, who then removes it. Every
// change tells the notifier, which sets task flag 0x800000 (refresh facades).
//
// Results are console return codes:
//   0x80000001 calling task unknown; item missing right after its add; link framework refused
//   0x80000002 missing argument; kind out of range; unknown access mode
//   0x80000003 no memory
//   0x80000004 already initialised; item not published; composite has children;
//              item in use (now withdrawing); not a composite; framework attached
//   0x80000005 no root; item without field or object; no access
//   0x80000006 path not found; a name empty or longer than 23 characters
//   0x80000007 user count at its limit
//   0x80000008 a child of that name exists; event-flag registration failed
//   0x80000009 not initialised
//   0x8000000a remover is not the owner; adding below a leaf
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "Facade.h"

namespace DeviceControl {

// Told of registry changes: task 0 means every task; kind 0 items added or
// removed, 1 an item is being withdrawn, 2 a withdrawn item lost its last user.
class IBrokerNotifier {
public:
    virtual uint32_t notify(uint32_t taskId, uint32_t kind) = 0;
    virtual ~IBrokerNotifier() = default;
};

// Told by syncFacade when a task's facade comes or goes.
class IFacadeNotifier {
public:
    virtual void attached(const char* rootName, IFacade* facade) = 0;
    virtual void detached(const char* rootName, IFacade* facade) = 0;
    virtual ~IFacadeNotifier() = default;
};

// Told that an item still in use is being withdrawn, on the removing task,
// after the registry's lock is let go: a holder no task refresh reaches (a
// service console run from any thread) gives its facades back here. The
// owner waits for that release, so a listener must not wait on it.
class IWithdrawalListener {
public:
    virtual void withdrawing(const char* path) = 0;
    virtual ~IWithdrawalListener() = default;
};

class CompositeMmsItem;

class Broker {
public:
    static constexpr int32_t kStatePublished = 1;
    static constexpr int32_t kStateWithdrawing = 2;
    static constexpr int32_t kAccessAll = 0;
    static constexpr int32_t kAccessWriterOnly = 1;

    static Broker& getInstance();

    // The kernel task calls it once (kernel semaphore 13, the task-flag notifier).
    uint32_t initialize(uint32_t semaphoreId, IBrokerNotifier* notifier);

    // writerTask 0: the calling task.
    uint32_t addFieldItem(MMS::IField* field, const char* path, int32_t accessMode, uint16_t writerTask);
    uint32_t addObjectItem(void* object, const char* path);
    uint32_t addComposite(const char* path);
    uint32_t removeItem(const char* path);
    uint32_t removeFieldItem(MMS::IField** field, const char* path);
    uint32_t removeObjectItem(void** object, const char* path);
    // A unit path of null or "" is the top of the tree.
    uint32_t setLinkFramework(DeviceControl::IUnitLinks* framework, const char* unitPath);
    // Hands the framework out and detaches it: a second call gives null.
    uint32_t getLinkFramework(DeviceControl::IUnitLinks** framework, const char* unitPath);
    uint32_t getItemState(int32_t* state, const char* path);

    // clientTask 0: the calling task. With registerFlags the facade registers
    // the client's event flags (taskMask, mode as bank count, no initial notice).
    uint32_t acquireFacade(IFacade** facade, const char* path, uint8_t registerFlags, uint32_t taskMask,
                           uint32_t mode, uint32_t clientTask);
    uint32_t releaseFacade(IFacade** facade, const char* path);
    uint32_t acquireObject(void** object, const char* path);
    uint32_t releaseObject(void** object, const char* path);
    // The object's second interface (setObjectInterface; the object itself
    // when none was given).
    uint32_t acquireObjectInterface(void** object, const char* path);
    uint32_t releaseObjectInterface(void** object, const char* path);

    // Brings a task's facade pointer in line with the item: acquires for a
    // published item when the pointer is null, releases and nulls it for a
    // withdrawing one; the observer hears of either. Mode 0 registers no
    // event flags, a mode above 2 counts as 2.
    uint32_t syncFacade(IFacade** facade, const char* path, uint32_t taskMask, uint32_t mode, uint32_t clientTask,
                        IFacadeNotifier* observer);
    uint32_t syncFacadeSimple(IFacade** facade, const char* path, uint32_t mode, uint32_t clientTask);

    // An object item's owner names the object's second interface.
    uint32_t setObjectInterface(const char* path, void* second);

    // Listeners outlive reset(). Removing one waits for a call it is in.
    void addWithdrawalListener(IWithdrawalListener* listener);
    void removeWithdrawalListener(IWithdrawalListener* listener);

    // Tests and a console that ends: forgets every item and the notifier.
    void reset();

private:
    Broker();
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    uint32_t addItemCore(int kind, MMS::IField* field, void* object, const char* path, int32_t accessMode,
                         uint16_t writerTask);
    uint32_t removeItemCore(void** out, int handBack, const char* path, bool* inUse);
    uint32_t removeAndTell(void** out, int handBack, const char* path);
    void tellWithdrawal(const char* path);
    uint32_t acquireCore(void** out, int kind, const char* path, uint8_t registerFlags, uint32_t taskMask,
                         uint32_t mode, uint32_t clientTask);
    uint32_t releaseCore(void** pointer, int kind, const char* path);
    uint32_t getItemStateCore(int32_t* state, const char* path);

    std::mutex mutex_;
    CompositeMmsItem* root_ = nullptr;
    uint32_t semaphoreId_ = 0;
    IBrokerNotifier* notifier_ = nullptr;
    bool initialised_ = false;
    std::mutex listenersMutex_;
    std::vector<IWithdrawalListener*> listeners_;
};

} // namespace DeviceControl
