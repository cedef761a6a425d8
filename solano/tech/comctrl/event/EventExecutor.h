// The receiver of the events the engines send: a fixed table of twelve event
// names, each with its handler and the connection state its unit order must
// have reached. Everything else is refused (0x80000006) and gets no reply.
//
// What the handlers reach beyond the communication task (the device-control
// task's scene commands, the plug-in host, the user interface, the event
// list) goes through hooks the console installs; without them the events
// that need them change nothing. A peer's event never sets the clock of the
// machine the program runs on.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ConsoleEvents.h"
#include "comctrl_CnpMessages.h"

namespace MIXERROR {
class IErrorPool;
}

namespace ComControl {

class IMemoryFacade;

// What the executor needs of the communication task.
class IEventObserver {
public:
    virtual uint32_t publishDirection(uint32_t unitOrder, uint32_t unitId, uint32_t ownUnitId, uint32_t direction,
                                      uint32_t purpose) = 0;
    virtual uint32_t onFullConnectReply(uint32_t result, uint32_t unitOrder, int32_t target, int32_t answering,
                                        int32_t reason) = 0;
    virtual uint32_t hold() = 0;
    virtual bool isSynchronisedAndPaired(uint32_t unitOrder) = 0;
    virtual bool isUnitMode(const char* text, uint32_t length) = 0;
    virtual uint32_t getConnectState(uint32_t unitOrder, uint32_t* progress, uint32_t* snapshotState) = 0;
    virtual uint32_t onPreAnalysisRequest(uint32_t unitOrder, int32_t kind, uint32_t value) = 0;
    virtual IMemoryFacade* findMemoryRoot(uint32_t unitOrder, uint32_t kind, uint32_t index,
                                          const char* rootName) = 0;
    virtual uint32_t markRootChanged(uint32_t unitOrder, uint32_t unitType, uint32_t index, uint32_t kind,
                                     uint32_t flagIndex, uint32_t unitCode) = 0;
    virtual ~IEventObserver() = default;
};

// What other parts of the console software lend the executor.
struct EventExecutorHooks {
    // Mounting and unmounting rack plug-ins by type name.
    uint32_t (*createPlugins)(uint32_t rackType, PluginRequest* records, uint32_t count) = nullptr;
    uint32_t (*deletePlugins)(uint32_t rackType, PluginRequest* records, uint32_t count) = nullptr;
    // The user-interface event receiver (text and length with its terminator).
    uint32_t (*uiEvent)(const char* text, uint32_t length) = nullptr;
    // The pending preset-recall request of the device-control side.
    uint32_t (*storePresetRecall)(const SsRecallPreset& request) = nullptr;
    // The event list: whether it runs, and a library recall at a time code.
    bool (*eventListEnabled)() = nullptr;
    uint32_t (*setTimeCodeLibraryRecall)(const LibraryRecallEventParams& params) = nullptr;
    // Writes a card name into the "Setup" root at the slot's card-name address.
    uint32_t (*writeCardName)(IMemoryFacade* setup, const VirtualCardChange& change) = nullptr;
};

class EventExecutor : public IEventExecutor {
public:
    using Handler = uint32_t (EventExecutor::*)(int32_t unitOrder, uint32_t senderFactor, const char* name,
                                                const char* text);
    struct Row {
        const char* name;
        uint32_t nameSize;
        Handler handler;
        bool checkConnection;
        uint32_t minimumProgress;
        bool requireSnapshotState2;
    };
    static const Row kRows[12];

    static EventExecutor& getInstance();

    uint32_t setMailboxes(uint16_t own, uint16_t target, uint16_t reply);
    uint32_t setErrorPool(MIXERROR::IErrorPool* pool);
    uint32_t setEventObserver(IEventObserver* observer);
    void setHooks(const EventExecutorHooks& hooks);
    // Back to the state of a fresh process (tests and a console that ends).
    void reset();

    uint32_t execute(int32_t unitOrder, uint32_t senderFactor, const char* name, const char* text) override;

private:
    EventExecutor() = default;
    uint32_t sceneRecallNotice(int32_t, uint32_t, const char*, const char*);
    uint32_t recallUndoNotice(int32_t, uint32_t, const char*, const char*);
    uint32_t mountPlugins(int32_t, uint32_t, const char*, const char*);
    uint32_t unmountPlugins(int32_t, uint32_t, const char*, const char*);
    uint32_t dateSet(int32_t, uint32_t, const char*, const char*);
    uint32_t userInterfaceEvent(int32_t, uint32_t, const char*, const char*);
    uint32_t engineError(int32_t, uint32_t, const char*, const char*);
    uint32_t fullConnectReply(int32_t, uint32_t, const char*, const char*);
    uint32_t preAnalysisReply(int32_t, uint32_t, const char*, const char*);
    uint32_t mirroringReply(int32_t, uint32_t, const char*, const char*);
    uint32_t libraryRecall(int32_t, uint32_t, const char*, const char*);
    uint32_t virtualCardChanged(int32_t, uint32_t, const char*, const char*);
    bool mailboxesSet() const;
    uint32_t sendSceneCommand(uint16_t command, const uint8_t* payload, uint32_t payloadSize);

    uint16_t own_ = 0;
    uint16_t target_ = 0;
    uint16_t reply_ = 0;
    MIXERROR::IErrorPool* errorPool_ = nullptr;
    IEventObserver* observer_ = nullptr;
    EventExecutorHooks hooks_;
};

} // namespace ComControl
