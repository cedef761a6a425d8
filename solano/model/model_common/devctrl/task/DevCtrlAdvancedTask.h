// The device-control task with the console's working modules: the field
// collections over the published memories, the scene list, one library list
// per library kind, the edit flags of the current scene, the global paste,
// scene recall with its fade display, the prefetch of scene data and the
// synchronisation with a remote unit. The modules are wired once the
// memories exist and driven on every wake-up of the task loop.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ConsoleSceneList.h"
#include "DevCtrlAbstractTask.h"
#include "FileCacheResult.h"
#include "PlayerLibraryEditMarker.h"
#include "chlink/ChannelLinkManager.h"
#include "config/FieldCollectionForNimbus.h"
#include "filters/IsolateImplForNimbus.h"
#include "filters/LibraryRecallFilterForNimbus.h"
#include "oswrap.h"
#include "scene_lists.h"
#include "snapshot_api.h"

namespace DeviceControl {

class DevCtrlAdvancedTask;
class ProxySceneListForNimbusConsole;

// The actor library: its entries belong to one input channel each.
inline constexpr int32_t kPlayerLibraryKind = 28;

// The steps of a recall the console task extends.
class ISceneOperation {
public:
    virtual ~ISceneOperation() = default;
    virtual uint32_t clearEditFlag(IConsoleSceneList* list, const MMSFUNC::ListItemHandle& item, bool preview) = 0;
    virtual uint32_t afterRecall(IConsoleSceneList* list, const MMSFUNC::ListItemHandle& item, bool preview,
                                 uint32_t unitId) = 0;
    virtual uint32_t selectChannelOnRecall(int32_t kind, int32_t channel) = 0;
    virtual uint32_t selectChannelOnRecallAndReport(int32_t kind, int32_t channel) = 0;
    virtual void setPending(uint32_t bits) = 0;
    virtual uint32_t requestListRefresh() = 0;
};

// Where a recalled channel library entry selects its channel: the console
// surface's channel selection. This program runs no surface, so nothing is
// selected unless a host of the console sets one.
class IChannelSelectionTarget {
public:
    virtual ~IChannelSelectionTarget() = default;
    virtual uint32_t selectInputChannel(uint32_t channel) = 0;
};

// The edit flag of the current (or previewed) scene: set when a memory that
// tracks edits changed since the scene was recalled or stored.
class EditFlagManager {
public:
    EditFlagManager(MMS::IField* memory, const char* path, uint32_t levels)
        : memory_(memory), path_(path), levels_(levels)
    {
    }
    uint32_t attach(MMSFUNC::FieldCollection* fields, int32_t clientId);
    uint32_t update(bool set, bool readOnly);
    int32_t flag() const { return flag_; }
    int32_t clientId() const { return clientId_; }

private:
    int32_t flag_ = 0;
    MMSFUNC::FieldCollection* fields_ = nullptr;
    int32_t clientId_ = 0;
    MMS::IField* memory_;
    const char* path_;
    uint32_t levels_;
};

// Told of the scene and library lists' item and list notifications.
class DevCtrlListObserver : public LibraryListObserver {
public:
    explicit DevCtrlListObserver(DevCtrlAdvancedTask& task) : task_(task) {}
    virtual ~DevCtrlListObserver() = default;
    uint32_t addTask(int32_t taskId);
    void setMailboxes(int32_t supervisor, int32_t reply)
    {
        supervisorMailbox_ = supervisor;
        replyMailbox_ = reply;
    }
    uint32_t itemNotification(IConsoleSceneList* list, const MMSFUNC::ListItemHandle& item, uint32_t code,
                              uint32_t value, bool preview);
    uint32_t listNotification(void* list, uint32_t code, int32_t kind, int32_t channel);
    virtual uint32_t storeLastSceneNumber(const char* number, uint32_t length, uint32_t task, bool preview);

protected:
    DevCtrlAdvancedTask& task_;
    int32_t supervisorMailbox_ = 0;
    int32_t replyMailbox_ = 0;
    int32_t tasks_[5] = {};
};

// One library recall waiting for device control; made on first use.
class LibraryRecallMailbox {
public:
    static LibraryRecallMailbox& getInstance();
    uint32_t start();
    bool isStarted() const { return started_; }
    uint32_t put(const LibraryRecallRequest& request);
    uint32_t take(LibraryRecallRequest* out);
    void reset();

private:
    std::mutex mutex_;
    LibraryRecallRequest pending_;
    uint32_t count_ = 0;
    bool started_ = false;
};

// Device control's handle on the link plug-ins of the console's parameter
// links: their nodes are set up once the field collections exist, and the
// stereo links (and after a load the cue stack) follow the memories again
// after loads, recalls and synchronisations.
class LinkPluginManager {
public:
    void bind(ParameterLink::ConsoleLinks* links) { links_ = links; }
    uint32_t setup(MMSFUNC::FieldCollection* fields, MMSFUNC::FieldCollection* preview)
    {
        return links_ ? links_->setupNodes(fields, preview) : 0;
    }
    // clearCues: the cue stack also takes the loaded cue target anew.
    // While a conversion writes into the console the links stay still, so
    // no refresh copies one channel of a pair onto the other halfway; the
    // conversion's end refreshes them from everything it wrote.
    uint32_t refreshLinks(bool clearCues)
    {
        return active() ? links_->manager().refreshLinks(clearCues ? 1 : 0) : 0;
    }
    uint32_t refreshStereoLinks() { return active() ? links_->manager().refreshStereoLinks() : 0; }
    uint32_t switchPreview(bool on)
    {
        preview_ = on;
        return links_ ? links_->manager().setPreviewMode(on) : 0;
    }
    bool preview() const { return preview_; }

private:
    bool active() const { return links_ != nullptr && !links_->inConversionWrites(); }

    ParameterLink::ConsoleLinks* links_ = nullptr;
    bool preview_ = false;
};

// One library kind's pair of lists: the console list and its locking
// communicator; null when the kind has none.
struct LibrarySlot {
    IConsoleLibraryList* list = nullptr;
    IConsoleLibraryList* communicator = nullptr;
    bool holds(const void* p) const { return p && (p == list || p == communicator); }
};

class DevCtrlAdvancedTask : public DevCtrlAbstractTask, public MMSFUNC::IFieldBroker, public ISceneOperation {
public:
    static constexpr uint32_t kLibrarySlotCount = 91;

    DevCtrlAdvancedTask(uint16_t consoleModel, bool withPreview);
    ~DevCtrlAdvancedTask() override;

    // --- MMSFUNC::IFieldBroker -----------------------------------------------------------
    MMS::IField* getField(const char* name) override;

    // --- ISceneOperation -----------------------------------------------------------------
    uint32_t clearEditFlag(IConsoleSceneList* list, const MMSFUNC::ListItemHandle& item, bool preview) override;
    uint32_t afterRecall(IConsoleSceneList* list, const MMSFUNC::ListItemHandle& item, bool preview,
                         uint32_t unitId) override;
    uint32_t selectChannelOnRecall(int32_t, int32_t) override { return 0; }
    uint32_t selectChannelOnRecallAndReport(int32_t, int32_t) override { return 0; }
    void setPending(uint32_t bits) override { pendingBits_ |= bits; }
    uint32_t requestListRefresh() override;

    // --- the task's operations -----------------------------------------------------------
    uint32_t onWakeup(uint32_t taskFlags, uint32_t events) override;
    uint32_t changedSystemInfo(SysInfo* info) override;
    uint32_t release() override;
    uint32_t createSnapshotModules(bool announce) override;
    uint32_t destroySnapshotModules() override;
    uint32_t onTick(uint32_t periodMs) override;
    virtual uint32_t snapshotFaderLevels();
    struct SceneRecall {
        IConsoleSceneList* list = nullptr;
        MMSFUNC::ListItemHandle item;
        char number[8] = {};
        uint16_t sourceId = 0;
        SceneRecallParameters parameters;
        char followUp[8] = {};
        MMSFUNC::FieldCollection* fields = nullptr;
    };
    virtual uint32_t recallScene(SceneRecall& request);
    virtual uint32_t recallLibraryCommand(int32_t kind, const LibraryRecallRequest& request, uint32_t mode);
    virtual uint32_t recallLibraryWithEventList(const LibraryRecallRequest& request, uint32_t mode,
                                                MMSFUNC::FieldCollection* fields);
    uint32_t reportConversionProgress(bool active, uint32_t percent);
    uint32_t reportSyncProgress(bool active, uint32_t value);
    virtual uint32_t afterSync() { return 0; }
    virtual bool isBusy() { return syncUnit_ >= 0; }
    virtual uint32_t applySnakeAssignment(uint32_t network) = 0;
    virtual uint32_t yieldDuringSync() { return 0; }
    virtual uint32_t createFieldCollections();
    virtual uint32_t createEditFlagManagers();
    virtual uint32_t createLibraryListObserver();
    virtual uint32_t createChannelLinkManagers();
    virtual uint32_t createSceneModule();
    virtual uint32_t createLibrarySlots();

    // --- the link plug-in appender through the manager ----------------------------------
    uint32_t appendLinkPlugins(MMS::IField* field, const char* unitName, int32_t argument) override;
    uint32_t refreshLinkPlugins(MMS::IField* field) override;

    // --- used by the console task ----------------------------------------------------------
    // Tells the supervisor the scene number a recall asked for (or, when it
    // ended, recalled), for the system information.
    uint32_t reportSceneNumber(const char* number, bool recalled);
    IConsoleSceneList* getSceneList() const;
    LibrarySlot* getLibrarySlot(uint32_t kind);
    uint32_t findLibraryKind(const void* list) const;
    uint32_t clearCue(uint32_t cue);
    uint32_t refreshAfterLoad(bool applySnake, bool clearCues);
    uint32_t watchConnectProgress(MMSFUNC::FieldCollection* fields, IConsoleSceneList* list, uint32_t clientId,
                                  bool notify);
    uint32_t reloadEditFlags();
    uint32_t applyStoredSnakeCards();
    uint32_t applyStoredEngineCards();
    uint32_t serveCardSwapRequests(MMS::IField* field, bool snake, bool forced);

    // Scene recall and fading.
    uint32_t lockForRecall();
    uint32_t unlockForRecall();
    uint32_t prepareSceneFade(IConsoleSceneList* list, const MMSFUNC::ListItemHandle& item);
    uint32_t notifyRecallDone();
    // Brings the list's scene files up to the current layout. The files of
    // passOver (left out of a load already) are neither converted nor
    // failed; the file of each scene that could not be brought up to date
    // goes into failed.
    uint32_t convertScenesWithProgress(IConsoleSceneList* list, bool full,
                                       const std::vector<std::string>* passOver = nullptr,
                                       std::vector<std::string>* failed = nullptr);
    uint32_t readLastSceneNumber(OVariant* value);
    uint32_t restoreSceneNumber(IConsoleSceneList* list);
    bool isRecallBusy() const { return recallBusy_ != 0; }

    // Prefetch of scene data.
    struct PrefetchEntry {
        char number[9] = {};
        int32_t kind = 0;
        uint8_t front = 0;
    };
    class PrefetchWaitingList {
    public:
        static constexpr uint32_t kCapacity = 13;
        // 1 when the list was empty before, 0 otherwise, 0x80000007 when no room could be made.
        uint32_t add(const char* number, int32_t kind, bool front, char* evicted, int32_t* evictedKind);
        uint32_t removeKind(int32_t kind);
        PrefetchEntry popFront();
        bool evictOldestOfKind(int32_t kind, char* number, int32_t* evictedKind);
        size_t size() const { return entries_.size(); }
        const std::vector<PrefetchEntry>& entries() const { return entries_; }

    private:
        bool evictUnmarked(int32_t kind, char* number, int32_t* evictedKind);
        std::vector<PrefetchEntry> entries_;
    };
    struct CurrentPrefetch {
        char number[8] = {};
        int32_t kind = 0;
        // Read by the prefetch task's file read while a request is out.
        FILECACHE::AbortFlag stop{0};
        int32_t state = 0;
    };
    uint32_t readPrefetchCandidates(bool forced, MMS::IField* field);
    uint32_t refreshCandidateKind(MMS::IField* field, const uint32_t* ids, uint32_t idCount, uint32_t kind, bool forced,
                                  uint32_t levelIndex, uint32_t arrayLength);
    static uint32_t compactSceneNumbers(uint32_t elementSize, char* buffer, uint32_t count);
    uint32_t queueCandidate(const char* number, bool front, int32_t kind);
    uint32_t startNextPrefetch();
    static bool prefetchNeverStarted(uint32_t sent);
    uint32_t waitForPrefetch(const char* number);
    uint32_t checkListInfo();
    uint32_t prefetchReported(uint32_t events);
    uint32_t beginPrefetch(const char* number, int32_t kind);
    uint32_t cancelPrefetch(const char* number, int32_t kind);
    uint32_t finishPrefetch();
    const PrefetchWaitingList& waitingList() const { return waiting_; }
    const CurrentPrefetch& currentPrefetch() const { return prefetch_; }
    // How long a recall waits for the prefetch it needs.
    void setPrefetchWaitLimitMs(uint32_t ms) { prefetchWaitMs_ = ms; }

    MMSFUNC::PreviewableFieldCollectionForNimbus* fieldCollection() const { return fields_.get(); }
    MMSFUNC::FieldCollectionForNimbus* currentCollection() const { return current_.get(); }
    EditFlagManager* sceneEditFlag() const { return editFlag_.get(); }
    EditFlagManager* previewEditFlag() const { return previewEditFlag_.get(); }
    PlayerLibraryEditMarker* playerEditMarker() const { return editMarker_.get(); }
    LinkPluginManager& linkPluginManager() { return linkManager_; }
    // Set by the host of the console from its own thread.
    void setSelectionTarget(IChannelSelectionTarget* target) { selectionTarget_ = target; }
    IChannelSelectionTarget* selectionTarget() const { return selectionTarget_; }
    Snapshot::GlobalPasteDirector* globalPaste() const { return globalPaste_.get(); }
    uint32_t syncStatus() const { return syncStatus_; }
    DevCtrlListObserver* listObserver() const { return observer_.get(); }
    MMSFUNC::IsolateImplForNimbus* isolateFilter(bool preview) const
    {
        return preview ? previewIsolate_.get() : isolate_.get();
    }
    MMSFUNC::ChannelLinkManager* currentChannelLinks() const { return currentLinks_.get(); }
    MMSFUNC::ChannelLinkManager* previewChannelLinks() const { return previewLinks_.get(); }

protected:
    std::unique_ptr<Snapshot::GlobalPasteDirector> globalPaste_;
    std::unique_ptr<EditFlagManager> previewEditFlag_;
    std::unique_ptr<DevCtrlListObserver> observer_;
    std::unique_ptr<MMSFUNC::PreviewableFieldCollectionForNimbus> fields_;
    std::unique_ptr<MMSFUNC::FieldCollectionForNimbus> current_;
    std::unique_ptr<MMSFUNC::PreviewableFieldCollectionForNimbus> preview_;
    // The channel link of the current memories and, on a console with a
    // preview, of the preview memories.
    std::unique_ptr<MMSFUNC::ChannelLinkManager> currentLinks_;
    std::unique_ptr<MMSFUNC::ChannelLinkManager> previewLinks_;
    // Tells both channel-link managers (where made).
    void notifyChannelLinks(MMSFUNC::E_NOTIFY_MODE mode);

private:
    uint32_t readFadeLevels(MMS::IField* field, const FadeKindRow& kind, const char* path, uint32_t count,
                            std::vector<int32_t>* values, bool channelFirst);
    uint32_t channelCount(ChannelCount kind) const;

    uint16_t consoleModel_;
    bool withPreview_;
    std::unique_ptr<ProxySceneListForNimbusConsole> sceneList_;
    char reportedScene_[2][16] = {};  // asked for, recalled: read by the supervisor
    std::unique_ptr<EditFlagManager> editFlag_;
    std::unique_ptr<PlayerLibraryEditMarker> editMarker_;
    LinkPluginManager linkManager_;
    uint32_t pendingBits_ = 0;
    std::array<LibrarySlot, kLibrarySlotCount> slots_{};
    // Shared by every library list of this console; outlives them.
    std::unique_ptr<MMSFUNC::LibraryRecallFilterForNimbus> libraryFilter_;
    std::vector<std::unique_ptr<IConsoleLibraryList>> ownedLists_;
    bool slotsMade_ = false;
    LibraryRecallMailbox* mailbox_ = nullptr;
    int32_t syncUnit_ = -1;
    uint32_t syncStatus_ = 0;
    uint8_t snakeAssignment_[2] = {};
    int32_t connectPurpose_ = 0;
    std::unique_ptr<MMSFUNC::RecursiveMutex> mutex_;
    // The isolate filter and, on a console with a preview, the preview's.
    std::unique_ptr<MMSFUNC::IsolateImplForNimbus> isolate_;
    std::unique_ptr<MMSFUNC::IsolateImplForNimbus> previewIsolate_;
    PrefetchWaitingList waiting_;
    CurrentPrefetch prefetch_;
    uint32_t candidateCounts_[4] = {};
    uint32_t prefetchWaitMs_ = 30000;
    uint8_t recallBusy_ = 0;
    OSWRAP_TIMEOUT recallTimeout_{};
    bool snapshotRegistered_ = false;
    std::atomic<IChannelSelectionTarget*> selectionTarget_{nullptr};
};

} // namespace DeviceControl
