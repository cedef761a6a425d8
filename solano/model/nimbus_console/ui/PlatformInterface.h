// The door between the console kernel and one UI side (1 GUI, 2 HUI): the
// side's task waits on it for task-flag and event-flag patterns; any thread
// sends 532-byte task messages through it on a reply mailbox of its own;
// it holds the finished flags and the results of file, scene and library
// operations, whose changes wake a waiting caller; it owns the collection builder of
// the side's model data, the current-memory view, the cache manager and the
// local parameter memories.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "CollectionBuilder.h"
#include "CurrentMemoryView.h"
#include "ModelAccess.h"
#include "ModelDefineInterface.h"
#include "UIResults.h"
#include "krnl.h"
#include "sysinfo.h"

namespace UIComponents {

class IUIComponent {
public:
    virtual ~IUIComponent() = default;
};

class ILocalMMSCreator : public IUIComponent {
public:
    virtual ModelFramework::IModelAccess* createLocalMMS(const char* name) = 0;
    virtual bool deleteLocalMMS(ModelFramework::IModelAccess* wrapper) = 0;
};

} // namespace UIComponents

namespace MMS {
class Field;
}

namespace KestrelFunc {
struct PluginInfo;
}

namespace UI {

class PAPlatformInterfaceCacheManager;

// One local parameter memory of a side: the field and its access.
struct LocalMMS {
    std::unique_ptr<MMS::Field> field;
    std::unique_ptr<ModelFramework::MMSWrapper> wrapper;
};
uint32_t makeLocalMMS(LocalMMS* out, const char* folder, const char* name);

class PAPlatformInterface : public UIComponents::ILocalMMSCreator {
public:
    // Which finished flag a caller waits for.
    enum class Operation { Load, Save, Recall, Store };

    PAPlatformInterface(const char* parentName, const char* ownName, uint32_t startValue,
                        const IModelDefineInterface* model, int32_t side);
    ~PAPlatformInterface() override;
    PAPlatformInterface(const PAPlatformInterface&) = delete;
    PAPlatformInterface& operator=(const PAPlatformInterface&) = delete;

    int32_t side() const { return side_; }

    // --- model data (1-11, 29, 80, 94-96) ----------------------------------------
    ModelFramework::IModelAccess* getModelAccess(uint32_t unitType, uint32_t unitNumber, uint32_t rootKind);
    UIComponents::ILocalMMSCreator* getLocalMMSCreator() { return this; }
    uint32_t bindGuiMainThread();
    uint32_t bindHuiMainThread();
    uint32_t notifyModelChanges(bool flag);
    uint32_t notifyModelValues();
    ModelFramework::IModelDataCollection* getModelDataCollection();
    ModelFramework::IModelDataCollection* getCurrentModelDataCollection();
    uint32_t getModelCoreCount();
    ModelFramework::ModelCore* getModelCoreAt(uint32_t index, uint32_t* unitType, uint32_t* unitNumber,
                                              uint32_t* rootKind);
    uint32_t getRootList(std::vector<ModelFramework::RootChange>* list);
    uint32_t buildModelData();
    uint32_t getSceneEditFlag(uint8_t* flag);
    PAPlatformInterfaceCacheManager* getCacheManager() { return cache_.get(); }
    uint32_t beginCoreUpdate();
    uint32_t endCoreUpdate();
    ModelFramework::ModelCoreCollectionBuilder* builder() { return builder_.get(); }

    // --- waiting and decoding (12-28) --------------------------------------------
    bool waitEvent(uint32_t* taskFlags, uint32_t* eventFlags, int32_t timeoutMs);
    bool postOwnEvent(uint32_t bits);
    static uint32_t bit(uint32_t pattern, int n) { return (pattern >> n) & 1u; }
    uint32_t isExitRequested(uint32_t taskFlags, uint32_t) const { return bit(taskFlags, 27); }
    uint32_t isShutdownRequested(uint32_t eventFlags) const { return bit(eventFlags, 31); }
    uint32_t isRestartRequested(uint32_t eventFlags) const { return bit(eventFlags, 28); }
    uint32_t isMMSChanged(uint32_t taskFlags) const { return bit(taskFlags, 25); }
    uint32_t isSceneStored(uint32_t taskFlags) const { return bit(taskFlags, 21); }
    uint32_t isEventBit0Set(uint32_t eventFlags) const { return bit(eventFlags, 0); }
    uint32_t isEventBit2Set(uint32_t eventFlags) const { return bit(eventFlags, 2); }
    uint32_t isEventBit1Set(uint32_t eventFlags) const { return bit(eventFlags, 1); }
    uint32_t isMessageArrived(uint32_t taskFlags) const { return bit(taskFlags, 30); }
    uint32_t isBit18Set(uint32_t pattern) const { return bit(pattern, 18); }
    uint32_t isSystemInfoChanged(uint32_t taskFlags) const { return bit(taskFlags, 29); }
    uint32_t isRecallStartChanged(uint32_t taskFlags) const { return bit(taskFlags, 24); }
    uint32_t isRecallEndChanged(uint32_t taskFlags) const { return bit(taskFlags, 22); }
    uint32_t isLoadFinishedChanged(uint32_t taskFlags) const { return bit(taskFlags, 18); }
    uint32_t isModelReadyChanged(uint32_t taskFlags) const { return bit(taskFlags, 23); }
    uint32_t isRecallFinishedChanged(uint32_t taskFlags) const { return bit(taskFlags, 20); }

    // --- finished flags and results (30-37) --------------------------------------
    uint8_t getIsLoadFinished() const { return loadFinished_.load(); }
    uint32_t setIsLoadFinished(uint32_t flag) { return setFlag(loadFinished_, flag); }
    uint8_t getIsSaveFinished() const { return saveFinished_.load(); }
    uint32_t setIsSaveFinished(uint32_t flag) { return setFlag(saveFinished_, flag); }
    uint8_t getIsRecallFinished() const { return recallFinished_.load(); }
    uint32_t setIsRecallFinished(uint32_t flag) { return setFlag(recallFinished_, flag); }
    uint8_t getIsStoreFinished() const { return storeFinished_.load(); }
    uint32_t setIsStoreFinished(uint32_t flag) { return setFlag(storeFinished_, flag); }
    // Blocks until seen() holds or the time-out passes, woken by every change
    // of a finished flag: a caller waiting for an operation's end sleeps
    // instead of polling. Answers seen()'s last answer.
    template <class Seen>
    bool waitForFlags(Seen seen, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(flagsMutex_);
        return flagsChanged_.wait_for(lock, timeout, seen);
    }
    // The result the device-control task gave the last load and save (the
    // finished flag alone cannot tell a failed file operation from a done one).
    uint32_t getLastLoadResult() const { return lastLoadResult_.load(); }
    uint32_t getLastSaveResult() const { return lastSaveResult_.load(); }
    void setLastLoadResult(uint32_t result) { lastLoadResult_.store(result); }
    void setLastSaveResult(uint32_t result) { lastSaveResult_.store(result); }
    // Waits for the operation's finished flag, woken when it is set and
    // looking at the progress every pollMs, at most
    // idleLimitMs without progress: the "Load"/"Save" progress of the system
    // information extends the wait while it moves. Clears the flag it saw.
    // A load or save answers the device-control task's result; a time-out
    // kWaitTimedOut.
    uint32_t waitFinished(Operation operation, uint32_t idleLimitMs, uint32_t pollMs = 100);

    // --- requests (38-128) ------------------------------------------------------
    uint32_t sendUnitCommandWithData(uint32_t type, uint8_t a, uint8_t b, uint8_t c, uint16_t d, const void* data,
                                     uint32_t length);
    uint32_t sendUnitCommand(uint32_t type, uint8_t a, uint8_t b, uint8_t c, uint16_t d);
    uint32_t unsupportedRequest40() { return kFailed; }
    uint32_t sendMirrorSelection(const uint8_t* a, uint32_t aSize, const uint8_t* b, uint32_t bSize,
                                 const uint8_t* c, uint32_t cSize, const uint8_t* d, uint32_t dSize);
    uint32_t checkMirrorSelectionSizes(const uint8_t* a, uint32_t aSize, const uint8_t* b, uint32_t bSize,
                                       const uint8_t* c, uint32_t cSize, const uint8_t* d, uint32_t dSize);
    uint32_t getProgramVersionText(char* buffer, uint32_t size);
    uint32_t formatVersionText(uint16_t version, char* buffer, uint32_t size);
    uint32_t getConnectedUnitIds(int32_t* values, uint32_t count);
    uint32_t getUnitId(uint16_t* id);
    uint32_t getConsoleNumber(uint32_t* number);
    uint32_t getPortAddress(uint32_t* address);
    static uint32_t flagToResult(uint32_t flag) { return flag ? 0 : kFailed; }
    uint32_t getMacAddress(uint8_t* buffer);
    bool isConnected();
    uint32_t getConnectProgress(uint32_t link, uint32_t* value);
    uint32_t unsupportedRequest53() { return kFailed; }
    uint32_t getStartUpCondition(uint8_t* condition);
    bool requestExit(uint32_t restart);
    uint32_t getCurrentTaskId();
    uint32_t getParentMailboxId() const { return uint32_t(parentMailbox_); }
    uint32_t getCallerReplyMailboxId();
    uint32_t sendRequest(KRNL_COMMAND* message);
    uint32_t sendDateSet(const char* text);
    uint32_t sendIdentify(uint32_t type, uint32_t number, uint32_t cardKind, const char* pattern,
                          uint32_t patternLength, uint32_t out, uint32_t off);
    uint32_t takeError(uint32_t kind, bool urgent, uint32_t* a, uint32_t* b, uint32_t* count, char (*texts)[64]);
    uint32_t sendUIEvent(const char* text, uint32_t length);
    uint32_t sendOperatingNotify(uint32_t value);
    static uint32_t isOne(uint32_t value) { return value == 1 ? 1 : 0; }
    // The unit kind of a unit type (console, engine, I/O rack, CSIO unit),
    // as unit commands and identify requests name it; 0 for other types.
    static uint8_t unitKindOf(uint32_t type);
    uint32_t sendCommand1101(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
    uint32_t sendCommand1102(uint32_t consoleNumber, uint32_t mode);
    uint32_t sendCommand1103(uint32_t value);
    uint32_t sendCommand1104(uint8_t value);
    uint32_t postShellEvent();
    uint32_t reserved71() { return 0; }
    uint32_t reserved72() { return 0; }
    uint32_t sendCommand1001(uint32_t value);
    uint32_t sendCommand1002(uint32_t a, uint32_t b);
    uint32_t sendCommand1003(uint32_t value, uint32_t flag);
    uint32_t sendCommand1004(uint32_t a, uint32_t b);
    uint32_t postHuiNotice77();
    uint32_t postNotice78();
    uint32_t postNotice79();
    uint32_t saveFile(const char* folder, const char* name, const char* text, uint32_t selection,
                      const std::vector<int32_t>& items, int32_t firstTarget);
    uint32_t loadFile(const char* folder, const char* name, uint32_t selection, const std::vector<int32_t>& items,
                      int32_t firstTarget);
    uint32_t readProjectComment(const char* folder, const char* name, char* buffer, uint32_t size);
    uint32_t writeProjectComment(const char* folder, const char* name, const char* text);
    uint32_t readProjectSubName(const char* folder, const char* name, char* buffer, uint32_t size);
    uint32_t getFirmwareArchiveVersion(char drive, uint32_t* version);
    uint32_t sendFirmwareCommand(uint8_t unit, uint32_t flag);
    uint32_t getFirmwareUpdateState(uint32_t* a, uint32_t* b, uint32_t* c);
    uint32_t setFirmwareUpdateValue(uint32_t value);
    uint32_t setFirmwareUpdateMode(uint32_t mode);
    uint32_t getInitializationResult(uint32_t* value);
    // Mounts (unmounts) the plug-ins of the list in the effect racks (kind
    // 0), the GEQ racks (1) or other racks (2): through the plug-in host here
    // while it edits locally or no engine is connected, else as an event to
    // engine 0. Each record's result is written back on the local road.
    uint32_t createPlugin(uint32_t kind, KestrelFunc::PluginInfo* list, uint32_t count);
    uint32_t deletePlugin(uint32_t kind, KestrelFunc::PluginInfo* list, uint32_t count);
    uint32_t setRefreshOption(uint32_t value) { return refreshOption_ = value, 0; }
    uint32_t isRefreshOptionClear() const { return refreshOption_ == 0 ? 1 : 0; }
    uint32_t refreshOption() const { return refreshOption_; }
    uint32_t refreshDanteNetwork(uint32_t slot);
    uint32_t mountDeviceIdentify(uint32_t slot, uint32_t rack, uint32_t on);
    uint32_t deviceIdentify(uint32_t slot, const char* product, const char* uniqueId, uint32_t on);
    uint32_t portIdentify(uint32_t slot, uint32_t rack, uint32_t unit, uint32_t out, const char* pattern,
                          uint32_t length, uint32_t on);
    uint32_t requestMeter(uint32_t slot, uint32_t on, uint32_t interval);
    uint32_t changeVCard(uint32_t type, uint32_t a, uint32_t kind, uint32_t b, const char* name);
    uint32_t setPreviewMode(bool on);
    uint32_t updateGuardedA(uint32_t value);
    uint32_t beginGuardA() { return guardA_.active = 1, 0; }
    uint32_t endGuardA() { return guardA_.active = 0, 0; }
    uint32_t isGuardAActive() const { return guardA_.active; }
    uint32_t requestNoticeA(uint32_t value);
    uint32_t flushNoticeA();
    uint32_t updateGuardedB(uint32_t value);
    uint32_t beginGuardB() { return guardB_.active = 1, 0; }
    uint32_t endGuardB() { return guardB_.active = 0, 0; }
    uint32_t isGuardBActive() const { return guardB_.active; }
    uint32_t requestNoticeB();
    uint32_t flushNoticeB();
    uint32_t sendTimeCodeNotice0(uint32_t timeCode);
    uint32_t sendTimeCodeNotice3();
    uint32_t sendTimeCodeNotice5();
    uint32_t sendTimeCodeNotice4();
    uint32_t sendTimeCodeNotice1(uint32_t timeCode);
    uint32_t makeRequesterWord(uint32_t a, uint32_t b);
    uint32_t requestIOMeters(uint32_t duration, uint32_t interval, uint32_t main, uint32_t sub, uint32_t csio);
    uint32_t notifyHuiKind80();

    // --- local memories --------------------------------------------------------
    ModelFramework::IModelAccess* createLocalMMS(const char* name) override;
    bool deleteLocalMMS(ModelFramework::IModelAccess* wrapper) override;

    // --- the task loop's own steps -----------------------------------------------
    // false: the task must end.
    bool receiveMessage(KRNL_COMMAND* buffer, uint32_t* result = nullptr);
    uint32_t stopTask();
    uint32_t requestKernelShutdown();
    SysInfo& sysInfo() { return sysInfo_; }
    uint16_t taskState() const { return state_; }

private:
    struct Binding {
        std::atomic<uint16_t> taskId{0};
        uint16_t mailbox = 0;
        uint16_t replyMailbox = 0;
    };
    struct GuardA {
        uint8_t active = 0, pending = 0;
        uint32_t value = 0;
    };
    struct GuardB {
        uint8_t active = 0, pending = 0;
    };

    // Posts a guard's held system-info notice once the guard is over.
    uint32_t flushNotice(uint8_t active, uint8_t* pending, uint32_t kind);
    // Hands an event command to the "Event" item of engine 0 or 1 for the
    // unit it is connected to; to every engine, failing when one fails.
    uint32_t sendEngineEvent(const char* command, const char* text, uint32_t engine);
    uint32_t sendEngineEventToAll(const char* command, const char* text);
    // kind 0 and 1 carry the packed time code; 3, 4 and 5 a blank one.
    uint32_t sendTimeCodeNotice(uint32_t kind, uint32_t timeCode);
    uint32_t plugins(bool create, uint32_t kind, KestrelFunc::PluginInfo* list, uint32_t count);
    const Binding* callerBinding() const;
    bool isOwnThread() const;
    uint32_t reportState(uint16_t state);
    uint32_t bindMainThread(uint16_t mailbox);
    uint32_t sendFixed(uint16_t commandWord, const uint8_t* payload, size_t bytes);
    uint32_t readInfoValue(const char* folder, const char* name, const char* key, char* buffer, uint32_t size);
    uint32_t buildFileRequest(bool load, const char* folder, const char* name, const char* text,
                              uint32_t selection, const std::vector<int32_t>& items, int32_t firstTarget);

    SysInfo sysInfo_;
    uint16_t state_ = 0;
    int32_t taskId_ = 0, mailbox_ = 0, replyMailbox_ = 0, eventFlag_ = 0;
    std::atomic<uint8_t> loadFinished_{0}, saveFinished_{0}, recallFinished_{0}, storeFinished_{0};
    // A flag is stored, then the mutex taken and let go before the notice:
    // a waiter between its test and its sleep holds the mutex, so the
    // notice cannot fall between the two.
    uint32_t setFlag(std::atomic<uint8_t>& flag, uint32_t value)
    {
        flag.store(uint8_t(value));
        { std::lock_guard<std::mutex> lock(flagsMutex_); }
        flagsChanged_.notify_all();
        return 0;
    }
    std::mutex flagsMutex_;
    std::condition_variable flagsChanged_;
    std::atomic<uint32_t> lastLoadResult_{0}, lastSaveResult_{0};
    int32_t parentTaskId_ = 0, parentMailbox_ = 0;
    Binding bindings_[3];
    size_t bindingCount_ = 0;
    // Threads that are not bound share the last reply mailbox: one of them
    // sends at a time, so no answer is taken by the wrong sender.
    std::mutex unboundSend_;
    std::unique_ptr<ModelFramework::ModelCoreCollectionBuilder> builder_;
    std::unique_ptr<ModelFramework::ModelCoreCollectionNimbusForCurrentWrapper> view_;
    const IModelDefineInterface* model_;
    std::mutex localMutex_;
    std::vector<LocalMMS> locals_;
    int32_t side_;
    KRNL_CYCLIC_EVENT cyclic_{};
    bool cyclicRegistered_ = false;
    std::unique_ptr<PAPlatformInterfaceCacheManager> cache_;
    uint32_t refreshOption_ = 0;
    GuardA guardA_;
    GuardB guardB_;
    bool sysInfoOpen_ = false;
};

} // namespace UI
