// Device control's face of the console's scene list: the scene files of the
// working folder's "Snapshot" folder, reached only through the list's
// exclusive decorator (one lock for every task).
//
// A recall asked for through the list goes to device control as a task
// message (code 0x601); device control carries it out with recallItem.
// Requests made while one is pending wait in the list's queue; the message
// is sent after the list's lock is let go, so a sender never holds the list
// while it waits for another task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleSceneList.h"
#include "PrefetchedSceneList.h"
#include "filters/RecallSafeImplForNimbus.h"
#include "scenelist/ExclusiveSceneList.h"

namespace DeviceControl {

class ProxySceneListForNimbusConsole : public IConsoleSceneList, public IPrefetchSceneSource {
public:
    // fields: the collection whose scene memories a scene holds; sceneInfo:
    // the memory of the current scene's settings.
    ProxySceneListForNimbusConsole(MMSFUNC::FieldCollection* fields, MMS::IField* sceneInfo);
    ~ProxySceneListForNimbusConsole() override = default;

    // MMSFUNC::ISceneList
    uint32_t findItem(MMSFUNC::ListItemHandle* handle, const char* number) override;
    // pasteData: the captured values (MMSFUNC::GlobalPasteSettingData);
    // the scene's file is rewritten only when the whole paste succeeded.
    uint32_t paste(const MMSFUNC::ListItemHandle& handle, const void* pasteData, uint32_t option) override;
    uint32_t checkModification() override { return 0; }

    uint32_t size() override;
    MMSFUNC::ListItemHandle getItemHandle(uint32_t slot) override;
    uint32_t getItemNumber(uint32_t slot, char* text, uint32_t size) override;
    uint32_t getCurrentItem(MMSFUNC::ListItemHandle* handle) override;
    uint32_t setCurrentItem(const MMSFUNC::ListItemHandle& handle) override;
    bool hasValidData(const MMSFUNC::ListItemHandle& handle) override;
    uint32_t getItemKind(const MMSFUNC::ListItemHandle& handle) override;
    bool isItemLoaded(const MMSFUNC::ListItemHandle& handle) override;
    uint32_t loadItemData(const MMSFUNC::ListItemHandle&, uint32_t, uint32_t) override { return 8; }
    uint32_t releaseItemData(const MMSFUNC::ListItemHandle&) override { return 0; }
    uint32_t convertItem(const MMSFUNC::ListItemHandle& handle, bool* converted, uint32_t mode) override;
    uint32_t removeUnreferencedFiles() override;
    uint32_t getItemInfo(const MMSFUNC::ListItemHandle& handle, const char* path, const uint32_t* indices,
                         uint32_t count, OVariant* value) override;
    uint32_t setItemInfo(const MMSFUNC::ListItemHandle& handle, const char* path, const uint32_t* indices,
                         uint32_t count, const OVariant& value) override;
    uint32_t setItemInfos(const MMSFUNC::ListItemHandle& handle,
                          std::vector<MMSFUNC::SceneInfoChange>& changes) override;
    uint32_t loadItem(const MMSFUNC::ListItemHandle& handle) override;
    uint32_t writeItem(const MMSFUNC::ListItemHandle& handle) override;
    uint32_t changeNumber(const MMSFUNC::ListItemHandle& handle, const char* newNumber) override;
    uint32_t store(const char* number, const char* first, const char* second, uint32_t a, uint32_t b, uint32_t c,
                   const SceneStoreRecord& record, const SceneStoreFlags& flags) override;
    uint32_t requestRecall(const MMSFUNC::ListItemHandle& handle, const SceneRecallRequest& request) override;
    uint32_t recallItem(const MMSFUNC::ListItemHandle& handle, uint16_t sourceId,
                        const SceneRecallParameters& parameters, char* followUp, uint32_t followUpSize,
                        MMSFUNC::FieldCollection* fields) override;
    uint32_t recallUndo(uint32_t value, uint32_t unitId) override;
    uint32_t refresh(uint32_t) override;
    uint32_t checkModificationAfter(uint32_t elapsedMs) override;
    // Scene files changed elsewhere reach the list at checkModificationAfter.
    uint32_t stopWatching() override;
    uint32_t startWatching() override;
    // The periodic pass: the recall undo follows the console's changes.
    uint32_t doDeferredWork() override;
    uint32_t requestRecallUndoCapture(bool recompute) override;
    uint32_t updateListInfo() override { return 0; }
    uint32_t clearRecallUndo() override;
    uint32_t refreshRecallUndo(uint32_t) override { return 0; }
    // Kind 0 reads the recall-safe settings again; the isolate settings
    // (kind 1) are read by the recall-safe filter itself.
    uint32_t resetRecallSettings(uint32_t kind) override;
    uint32_t setPrefetchCandidates(uint32_t, uint32_t, const char (*)[8], uint32_t) override { return 0; }
    uint32_t clearRecallQueue() override;
    // The follow-up recall of a queued request, asked for by device control
    // (taskId) once a recall is done: sent as a recall task message with the
    // kernel's answer going to that task's own reply mailbox; 0x80000000
    // for a scene without number, a number too long for the message, or a
    // task the kernel does not know.
    uint32_t recallWithoutQueuing(const MMSFUNC::ListItemHandle& handle, uint16_t sourceId, uint32_t taskId) override;
    uint32_t getQueuedNumber(char* number8) override;

    // IPrefetchSceneSource: reads a scene's data ahead of its recall. cancel
    // is the address of the requester's FILECACHE::AbortFlag (0: none).
    uint32_t prefetch(bool reload, uint32_t kind, const char* number, uint32_t mode, uint32_t passed,
                      uintptr_t cancel, FILECACHE::IMBDFObserver* observer) override;
    // Whether a scene's data are held for its recall.
    bool isPrefetched(const std::string& number);

    // Where recall requests are sent (the kernel's mailbox) and who sends them.
    void setKernelMailbox(int32_t mailbox) { kernelMailbox_ = mailbox; }

    // The list itself, for callers that reach it beside device control.
    MMSFUNC::ExclusiveConsoleSceneList& exclusive() { return exclusive_; }
    // False when the list could not start (no folder, no initial scene).
    bool isStarted() const { return started_; }
    // Where the scene files are kept.
    const std::string& folder() const { return folder_; }

private:
    MMSFUNC::SceneSlot slotOf(const MMSFUNC::ListItemHandle& handle);
    static MMSFUNC::ListItemHandle handleOf(const MMSFUNC::SceneSlot& slot);
    // The recall task message of a request: its title, flags and parameter
    // travel with the number.
    uint32_t sendRecall(const std::string& number, const SceneRecallRequest& request);

    MMSFUNC::FieldCollection* fields_;
    std::string folder_;
    // The scene-list memory keeps the positions; a memory without them
    // leaves the positions to this run alone.
    std::unique_ptr<MMSFUNC::FieldSceneListArrays> fieldArrays_;
    MMSFUNC::MemorySceneListArrays memoryArrays_;
    std::unique_ptr<MMSFUNC::SceneListForNimbusConsole> list_;
    MMSFUNC::RecursiveMutex mutex_{"SCENELIST"};
    // Keeps the recall-safe channels and categories out of a scene recall;
    // null when the console has no setup memory.
    std::unique_ptr<MMSFUNC::RecallSafeImplForNimbus> recallSafe_;
    MMSFUNC::ExclusiveConsoleSceneList exclusive_;
    bool started_ = false;
    int32_t kernelMailbox_ = 1;
};

} // namespace DeviceControl
