// The thread-safe face of the console's scene list: every operation takes
// the list's lock, forwards and lets go. loadItem and writeItem bracket an
// edit of one scene: a successful loadItem keeps the lock until writeItem,
// so the caller owns the list in between (the lock is recursive: the
// caller's own calls still pass).
//
// Nothing that may wait on another task (a kernel or link send) is done
// under the lock: callers ask for the number to send, let go, and send.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scene_lists.h"
#include "scenelist/ConsoleSceneList.h"

namespace MMSFUNC {

class ExclusiveConsoleSceneList {
public:
    ExclusiveConsoleSceneList() = default;
    // 0x80000001 without list or lock, 0x80000002 when one is set already.
    uint32_t setList(SceneListForNimbusConsole* list, RecursiveMutex* mutex);

    uint32_t lock();
    uint32_t unlock();

    // Without a list every operation answers 0x80000002 (size 0, kind 3,
    // empty slots and texts) and never waits.
    uint32_t size();
    SceneSlot slotOf(uint32_t slot);
    SceneSlot find(const std::string& number);
    std::string numberOf(const SceneSlot& slot);
    bool isValid(const SceneSlot& slot);
    bool hasFile(const SceneSlot& slot);
    uint32_t kindOf(const SceneSlot& slot);
    SceneSlot current();
    uint32_t setCurrent(const SceneSlot& slot);
    uint32_t store(const std::string& number, const std::string& title, const std::string& comment,
                   const std::string& owner, bool withOverlay = false);
    uint32_t copy(const std::string& sourceNumber, const std::string& targetNumber);
    uint32_t remove(const std::string& number);
    uint32_t changeNumber(const SceneSlot& slot, const std::string& newNumber);
    uint32_t undoStore();
    uint32_t undoRemove();
    uint32_t undoCopy();
    uint32_t getInfo(const SceneSlot& slot, const char* path, const uint32_t* indices, uint32_t count,
                     OVariant* value);
    uint32_t setInfo(const SceneSlot& slot, const char* path, const uint32_t* indices, uint32_t count,
                     const OVariant& value);
    uint32_t setInfos(const SceneSlot& slot, std::vector<SceneInfoChange>& changes);
    uint32_t loadItem(const SceneSlot& slot);
    uint32_t writeItem(const SceneSlot& slot);
    uint32_t recall(const SceneSlot& slot, ISceneFilterImpl* recallSafe, const SceneRecallRecord* record);
    uint32_t recallUndo();
    uint32_t clearRecallUndo();
    bool isRecallUndoAvailable();
    uint32_t queueRecall(const std::string& numberOrStep, const std::string& title, std::string* number);
    std::string takeNextRequest();
    std::string pendingNumber();
    uint32_t clearRecallQueue();
    uint32_t checkModification(uint32_t elapsedMs);
    std::string resolveStep(const std::string& step);
    uint32_t refresh();
    uint32_t syncWithDirectory();
    uint32_t startWatching();
    uint32_t stopWatching();
    uint32_t requestRecallUndoCapture(bool recompute);
    uint32_t processRecallUndo();
    uint32_t testRecallUndo();
    uint32_t setInfoArray(const SceneSlot& slot, const char* path, const int32_t* indices, uint32_t count,
                          const std::vector<OVariant>& values);
    uint32_t setInfoString(const SceneSlot& slot, const char* path, const uint32_t* indices, uint32_t count,
                           const char* text);
    uint32_t cleanUpItem(const SceneSlot& slot, const std::string& part);
    uint32_t convertItem(const SceneSlot& slot, bool* converted, bool checkOnly);
    uint32_t collectUnusedFiles();
    uint32_t removeUnusedFiles();
    uint32_t readItemFieldData(const SceneSlot& slot, uint32_t n, uint32_t* size);
    uint32_t exportItemField(const SceneSlot& slot, uint8_t* buffer, uint32_t capacity, uint32_t* size);
    uint32_t importItemField(const SceneSlot& slot, const uint8_t* data, uint32_t size);
    uint32_t getItemHash(const SceneSlot& slot, DataHash* hash);

private:
    SceneListForNimbusConsole* list_ = nullptr;
    RecursiveMutex* mutex_ = nullptr;
};

} // namespace MMSFUNC
