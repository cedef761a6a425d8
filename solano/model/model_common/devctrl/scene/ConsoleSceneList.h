// The operations device control uses of the console's scene list and of its
// library lists: the list's slots and items, their data and info values,
// store, recall and undo, the folder watching, the prefetch hand-over and
// the locking proxy's recall queue. ProxySceneListForNimbusConsole.h and
// ConsoleLibraryLists.h answer them over the console's real lists.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "FieldCollection.h"
#include "olib_OVariant.h"
#include "scene_lists.h"

namespace MMSFUNC {
struct SceneInfoChange;
}

namespace DeviceControl {

// A recall asked for through the list (the request form): who asks, and where
// the recall's reply goes.
struct SceneRecallRequest {
    uint32_t callerTask = 0;
    uint32_t zero = 0;
    const void* first = nullptr;   // the title, a terminated text (null: none)
    const void* second = nullptr;
    uint16_t replyMailbox = 0;
    uint16_t peerTask = 0;
    uint8_t flag = 0;              // preview
    uint8_t option = 0;            // the second flag
    uint32_t zeros[2] = {};        // [0]: the request's parameter
};

// What a recall carried out by device control passes on to the list.
struct SceneRecallParameters {
    uint8_t digest[16] = {};
    uint32_t unitId = 0;
    uint8_t firstFlag = 0;
    uint8_t secondFlag = 0;
    char title[73] = {};
};

struct SceneStoreRecord {
    uint32_t words[4] = {};  // the second: the caller's value, the overlay switch
};
struct SceneStoreFlags {
    uint8_t bytes[8] = {};  // byte 0: both caller flags set
};

class IConsoleSceneList : public MMSFUNC::ISceneList {
public:
    // --- slots and items ---------------------------------------------------------
    virtual uint32_t size() = 0;
    virtual MMSFUNC::ListItemHandle getItemHandle(uint32_t slot) = 0;
    virtual uint32_t getItemNumber(uint32_t slot, char* text, uint32_t size) = 0;
    virtual uint32_t getCurrentItem(MMSFUNC::ListItemHandle* handle) = 0;
    virtual uint32_t setCurrentItem(const MMSFUNC::ListItemHandle& handle) = 0;
    virtual bool hasValidData(const MMSFUNC::ListItemHandle& handle) = 0;
    // 0 a scene; other types are the list's own.
    virtual uint32_t getItemKind(const MMSFUNC::ListItemHandle& handle) = 0;
    virtual bool isItemLoaded(const MMSFUNC::ListItemHandle& handle) = 0;
    virtual uint32_t loadItemData(const MMSFUNC::ListItemHandle& handle, uint32_t a, uint32_t b) = 0;
    virtual uint32_t releaseItemData(const MMSFUNC::ListItemHandle& handle) = 0;
    virtual uint32_t convertItem(const MMSFUNC::ListItemHandle& handle, bool* converted, uint32_t mode) = 0;
    // Removes the list folder's files that no entry names.
    virtual uint32_t removeUnreferencedFiles() = 0;

    // --- info values -----------------------------------------------------------------
    virtual uint32_t getItemInfo(const MMSFUNC::ListItemHandle& handle, const char* path, const uint32_t* indices,
                                 uint32_t count, OVariant* value) = 0;
    virtual uint32_t setItemInfo(const MMSFUNC::ListItemHandle& handle, const char* path, const uint32_t* indices,
                                 uint32_t count, const OVariant& value) = 0;
    // Several values of one scene's information, its file written once for
    // all of them (see MMSFUNC::SceneListForNimbusConsole::setInfos).
    virtual uint32_t setItemInfos(const MMSFUNC::ListItemHandle& handle,
                                  std::vector<MMSFUNC::SceneInfoChange>& changes) = 0;
    virtual uint32_t loadItem(const MMSFUNC::ListItemHandle& handle) = 0;
    virtual uint32_t writeItem(const MMSFUNC::ListItemHandle& handle) = 0;
    // Gives the scene another number; the initial scene keeps its own.
    virtual uint32_t changeNumber(const MMSFUNC::ListItemHandle& handle, const char* newNumber) = 0;

    // --- store, recall, undo -------------------------------------------------------------
    virtual uint32_t store(const char* number, const char* first, const char* second, uint32_t a, uint32_t b,
                           uint32_t c, const SceneStoreRecord& record, const SceneStoreFlags& flags) = 0;
    // Asks for a recall; a keyword handle (slot 0, "inc", "dec", "current") names a step.
    virtual uint32_t requestRecall(const MMSFUNC::ListItemHandle& handle, const SceneRecallRequest& request) = 0;
    // Carries a recall out into the memories of the collection (device control's side).
    virtual uint32_t recallItem(const MMSFUNC::ListItemHandle& handle, uint16_t sourceId,
                                const SceneRecallParameters& parameters, char* followUp, uint32_t followUpSize,
                                MMSFUNC::FieldCollection* fields) = 0;
    virtual uint32_t recallUndo(uint32_t value, uint32_t unitId) = 0;

    // --- watching and list upkeep -------------------------------------------------------
    virtual uint32_t refresh(uint32_t mode) = 0;
    virtual uint32_t checkModificationAfter(uint32_t elapsedMs) = 0;
    virtual uint32_t stopWatching() = 0;
    virtual uint32_t startWatching() = 0;
    virtual uint32_t doDeferredWork() = 0;
    // Answers how many items changed.
    virtual uint32_t updateListInfo() = 0;
    virtual uint32_t clearRecallUndo() = 0;
    virtual uint32_t refreshRecallUndo(uint32_t mode) = 0;
    // After a change that bypassed the scene fields' change keys (a show
    // load): the recall undo waits for a whole capture at doDeferredWork.
    virtual uint32_t requestRecallUndoCapture(bool recompute) = 0;
    virtual uint32_t resetRecallSettings(uint32_t kind) = 0;
    virtual uint32_t setPrefetchCandidates(uint32_t kind, uint32_t count, const char (*numbers)[8], uint32_t task) = 0;

    // --- the locking proxy's queue ------------------------------------------------------
    virtual uint32_t clearRecallQueue() = 0;
    virtual uint32_t recallWithoutQueuing(const MMSFUNC::ListItemHandle& handle, uint16_t sourceId,
                                          uint32_t requester) = 0;
    virtual uint32_t getQueuedNumber(char* number8) = 0;
};

// A library recall as the library recall mailbox carries it.
struct LibraryRecallRequest {
    int32_t kind = 0;  // command kind 0: recall with the event list
    int32_t libraryKind = 0;
    std::string number, name, destination, presetType;
    std::map<std::string, OVariant> placeholders;
    MMSFUNC::DataHash digest;
    uint8_t firstFlag = 0, secondFlag = 0;
    int32_t extra = 0;
};

class IConsoleLibraryList : public MMSFUNC::ILibraryList {
public:
    virtual int32_t libraryKind() = 0;
    // Removes the list folder's files that no entry names.
    virtual uint32_t removeUnreferencedFiles() = 0;
    virtual uint32_t findItem(MMSFUNC::ListItemHandle* handle, const char* number) = 0;
    virtual uint32_t getItemNumber(const MMSFUNC::ListItemHandle& handle, char* text, uint32_t size) = 0;
    virtual uint32_t itemDigest(const MMSFUNC::ListItemHandle& handle, MMSFUNC::DataHash* digest) = 0;
    virtual uint32_t store(const char* number, const char* kindText, const char* title,
                           const std::map<std::string, OVariant>& placeholders, const char* presetType,
                           const char* presetOption) = 0;
    // The low 16 bits of the answer tell the outcome (6: handed on, the
    // item's data given back in the digest).
    virtual uint32_t recall(const MMSFUNC::ListItemHandle& handle, const char* kindText,
                            const std::map<std::string, OVariant>& placeholders, const char* presetType,
                            uint8_t firstFlag, uint8_t secondFlag, MMSFUNC::DataHash* digest,
                            MMSFUNC::FieldCollection* fields) = 0;
    virtual uint32_t refresh() = 0;
    virtual uint32_t checkModificationAfter(uint32_t elapsedMs) = 0;
    virtual uint32_t stopWatching() = 0;
    virtual uint32_t startWatching() = 0;
    virtual uint32_t updateListInfo() = 0;
};

} // namespace DeviceControl
