// The device-control task DEVCTRL of this console model: its memories and
// units, the file service that loads and saves show files (message 0x605),
// the restore of the memories from the working folder's backups with the
// compatibility conversion of older data, the scene recall commands, and
// the clean-up of card memories after a load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DevCtrlAdvancedTask.h"
#include "FileRequest.h"
#include "MBDF.h"
#include "ProjectFile.h"

namespace MMSFUNC {
class GlobalPasteSettingData;
class LoadItemSelectorForNimbus;
}

namespace DeviceControl {

// Every whole show-file load counts itself in the backup memory
// ("ProjectFile/All/LoadCount"): 1 for the first load after a start. A host
// that starts new work on a running console restarts the count, so that
// the saved setup of that work is the one a fresh console would save.
void restartLoadCount();

class DevCtrlConsoleTask : public DevCtrlAdvancedTask, public FILECACHE::IMBDFObserver {
public:
    DevCtrlConsoleTask();
    ~DevCtrlConsoleTask() override;

    // The body of the kernel task DEVCTRL.
    static int taskMain(const char* parent, const char* own, void* startArgument);

    // --- the console model's answers ----------------------------------------------------------
    const char* getProductName() override;
    const char* getProductSubName() override;
    uint32_t onWakeup(uint32_t taskFlags, uint32_t events) override;
    uint32_t changedSystemInfo(SysInfo* info) override;
    uint32_t reportStartUpCondition() override;
    uint32_t setLocalProductName() override;
    uint32_t setUnitProductName() override;
    uint32_t convertForCompatibility(bool load, const char* productName, const char* productSubName,
                                     std::vector<std::vector<uint8_t>>* exports) override;
    uint32_t restoreRootFromBackups(MMS::IField* field, std::vector<uint8_t>* exportSlot, const char* unitPrefix,
                                    const char* memoryName, bool load) override;
    uint32_t checkRestoreFailure(int32_t* out, bool mark) override;
    bool hasLinkFramework(uint32_t unitKind, uint32_t unitIndex) override;
    uint32_t release() override;
    std::vector<const MemoryDefinition*> getConsoleRootList() override;
    std::vector<const MemoryDefinition*> getUnitRootList(uint32_t unitKind) override;
    uint32_t getUnitCount(uint32_t unitKind) override;
    uint32_t formatUnitName(char* buffer, uint32_t size, uint32_t unitKind, uint32_t unitIndex) override;
    uint32_t formatUnitPrefix(char* buffer, uint32_t size, uint32_t unitKind, uint32_t unitIndex) override;
    bool isEngineUnit(uint32_t unitKind) override { return unitKind == 1; }
    bool sharesLinksOfKind(uint32_t unitKind, uint32_t frameworkKind) override
    {
        return frameworkKind == 1 && (unitKind == 2 || unitKind == 7);
    }
    bool linkUnitType(const char* unitName, ParameterLink::UnitType* type) override;
    bool hasPreviewLinks() override { return true; }
    uint32_t createSnapshotModules(bool announce) override;
    uint32_t onTick(uint32_t periodMs) override;
    uint32_t handleMessage(KRNL_COMMAND* message) override;
    uint32_t snapshotFaderLevels() override;
    uint32_t recallScene(SceneRecall& request) override;
    uint32_t recallLibraryCommand(int32_t kind, const LibraryRecallRequest& request, uint32_t mode) override;
    uint32_t recallLibraryWithEventList(const LibraryRecallRequest& request, uint32_t mode,
                                        MMSFUNC::FieldCollection* fields) override;
    uint32_t afterRecall(IConsoleSceneList* list, const MMSFUNC::ListItemHandle& item, bool preview,
                         uint32_t unitId) override;
    bool isBusy() override { return DevCtrlAdvancedTask::isBusy() || pending_.active; }
    uint32_t applySnakeAssignment(uint32_t) override { return 0; }
    uint32_t createFieldCollections() override;
    uint32_t createEditFlagManagers() override;
    uint32_t createChannelLinkManagers() override;
    uint32_t createLibraryListObserver() override;

    // --- FILECACHE::IMBDFObserver: progress of the show-file reader and writer --------------
    FILECACHE::Result onMBDFProgressChanged(int direction, uint32_t position, uint32_t total, const char* item,
                                            const char* text, bool final) override;
    FILECACHE::Result onMBDFErrorOccurred(int, const char*, FILECACHE::Result) override { return 0; }

    // --- the file service ----------------------------------------------------------------------
    // How long a load or save may wait for the history backup or the
    // communication task, while the console stands still, before it ends
    // with an error: partners that still work are waited for.
    void setFileRequestLimitMs(uint32_t ms) { fileRequestLimitMs_ = ms; }
    uint32_t execSaveLoad(bool load, const char* folder, const char* name, const char* text, bool scenes);
    uint32_t stageShowFile(const char* folder, const char* name);
    uint32_t convertStagedScenes(const MMSFUNC::FileItemList& scenes, uint32_t step);
    uint32_t dropAbsentCardRoots();

    // --- restore --------------------------------------------------------------------------------
    uint32_t restoreRootsFromBackups(bool load, std::vector<std::vector<uint8_t>>* exports);
    uint32_t importCurrentParamFiles();
    uint32_t loadFromLatestBackup(const std::string& file, MMS::IField* field, std::vector<uint8_t>* exportSlot,
                                  const char* memoryName, const char* blockName, bool load);
    bool restoreFailed() const { return restoreError_ != 0; }

    // --- scene commands --------------------------------------------------------------------------
    uint32_t handleRecallRequest(const uint8_t* payload);
    uint32_t handleRecallNotification(const uint8_t* payload);
    uint32_t handleRecallUndo(const uint8_t* payload);
    uint32_t captureSceneRecall(const SceneRecall& request);
    uint32_t selectChannelOnRecall(int32_t kind, int32_t channel) override;
    uint32_t selectChannelOnRecallAndReport(int32_t kind, int32_t channel) override;
    // The input channel a recall of the actor library selected, -1 when none.
    int32_t selectRecalledChannel(int32_t kind, int32_t channel);
    uint32_t captureLibraryRecall(const LibraryRecallRequest& request, uint32_t mode);

    // --- global paste ------------------------------------------------------------------------
    // Starts a global paste on the running task: the console's present state
    // is captured now (with applyOverlay, "Mixing" as the overlay makes it
    // sound; with pasteFocus, the scene's focus settings go along), and
    // DEVCTRL pastes what the "GlobalPaste" switches of the console setup
    // choose into the given scenes (numbers times 100), one scene per step.
    // 0x80000000 without a running task or an empty list, 0x80000006 while a
    // paste is under way, a failed capture's code (nothing is started).
    // The console's task once its modules are made (null before and after).
    static DevCtrlConsoleTask* running();
    static uint32_t requestGlobalPaste(const std::vector<uint32_t>& scenes, bool applyOverlay, bool pasteFocus);
    MMSFUNC::GlobalPasteSettingData* globalPasteData() const { return pasteData_.get(); }

private:
    struct PendingRequest {
        bool active = false;
        uint8_t payload[KRNL_COMMAND_PAYLOAD] = {};
        FileRequestFields fields;
        MMSFUNC::LoadItemSelectorForNimbus* selector = nullptr;
        bool ownsSelector = false;
        uint32_t loadResult = 0;
        bool paused = false;  // HISTBCK or COMCLI asked to stand still
        OSWRAP_TIMEOUT deadline{};
        uint64_t activitySeen = 0;
        // Scene files left out of the load, each with why: it could not be
        // read, or its layout could not be brought up to date.
        std::vector<std::pair<std::string, const char*>> refusedScenes;
    };
    uint32_t intake(const KRNL_COMMAND* message);
    uint32_t replyFileRequest(uint32_t result, const uint8_t* payload);
    uint32_t reportProgress(uint32_t kind, uint32_t percent);
    uint32_t failFileRequest();
    void endFileRequest();
    void serveFileEvents(uint32_t events);
    bool isWholeFileLoad() const;
    bool loadsScenes() const;
    uint32_t keepCurrentValues(MMS::IField* field, const char* memoryName, const char* blockName,
                               std::vector<std::vector<uint8_t>>* kept, std::vector<std::string>* paths,
                               std::vector<std::vector<uint32_t>>* indices, std::vector<uint8_t>* exportSlot,
                               bool* option);
    // Names, once the loaded list is read, the scene of each file left out.
    void nameRefusedScenes(IConsoleSceneList* list);
    // Brings the loaded scenes up to date; a scene that cannot be is left out
    // of the working folder like those refused at staging, and all are named.
    void convertLoadedScenes(IConsoleSceneList* list, const char* name);
    uint32_t serveWatchedMemories();
    uint32_t switchPreviewState();

    PendingRequest pending_;
    uint8_t progressKind_ = 0;
    uint8_t progressCurrent_ = 0;
    uint8_t progressLimit_ = 100;
    uint8_t restoreError_ = 0;
    bool buildFailed_ = false;
    uint32_t lastConnect_[2] = {};
    uint32_t lastSync_[2] = {};
    uint32_t fileRequestLimitMs_ = 120000;
    std::string productName_, productSubName_;
    std::vector<std::vector<uint16_t>> fadeBefore_;
    // What the global paste pastes, bound to the field collection.
    std::unique_ptr<MMSFUNC::GlobalPasteSettingData> pasteData_;
};

} // namespace DeviceControl
