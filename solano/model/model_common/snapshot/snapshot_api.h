// The process-wide snapshot registry through which tasks find the scene and
// library lists, and the global-paste director that pastes a selection into
// a queue of stored scenes, one scene per call.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "scene_lists.h"

struct SNAPSHOT_LIBRARY_ENTRY {
    MMSFUNC::ILibraryList* list;
    void* second;
};

struct SNAPSHOT_SCENE_LIST_DEF {
    const char* folderAlias;
    uint32_t entries;
    const char* fileTag;
};

struct SNAPSHOT_ID_ROW {
    uint32_t id;
    const char* name;
    uint32_t nameSize;
};

uint32_t snapshot_initialize(const char* name, MMSFUNC::ISceneList* sceneList,
                             DeviceControl::LibraryListObserver* libraryObserver,
                             const std::vector<SNAPSHOT_LIBRARY_ENTRY>* libraries, void* fields1, void* fields2,
                             void* fields3, void* isolate, void* mutex, void* altIsolate);
uint32_t snapshot_setEventListFacade(void* facade);
void* snapshot_getFieldCollection();
void* snapshot_getMutex();
void* snapshot_getAltIsolateImpl();
void* snapshot_getEventListFacade();
bool snapshot_isSceneListReady();
MMSFUNC::ISceneList* snapshot_getSceneList();
MMSFUNC::ILibraryList* snapshot_getLibraryList(uint32_t index);
uint32_t snapshot_sumLibraryEntries();
uint32_t snapshot_addLibraryListObserver(void* observer);
const SNAPSHOT_SCENE_LIST_DEF* snapshot_getSceneListDef();
uint32_t snapshot_getLibraryUserEntries();
uint32_t snapshot_lookupId(uint32_t defaultId, const char* text, uint32_t length, const SNAPSHOT_ID_ROW* table,
                           uint32_t rows);
uint32_t snapshot_getCategoryId(const char* text, uint32_t length);
// Empties the registry (tests; the console fills it once per process).
void snapshot_reset();

namespace Snapshot {

class GlobalPasteDirector {
public:
    using Function = void (*)();
    struct Result {
        uint32_t scene;
        uint32_t code;
    };
    enum State : uint32_t { kIdle = 1, kRequested = 2, kRunning = 3, kFinishing = 4, kAborted = 5 };

    GlobalPasteDirector() = default;
    virtual ~GlobalPasteDirector() = default;

    uint32_t prepare(uint32_t capacity, MMSFUNC::ISceneList* sceneList, const void* pasteData);
    uint32_t addListener(Function function);
    uint32_t setItemCallback(Function function);
    uint32_t setFinishCallback(Function function);
    uint32_t getState(uint32_t* state);
    uint32_t cancel(bool notify);
    uint32_t process(uint32_t value);
    // Starts a run: the queue of scene numbers times 100, state 2.
    uint32_t request(const std::vector<uint32_t>& scenes, bool abort);
    std::vector<Result> results();

private:
    uint32_t runItem(uint32_t value);
    uint32_t finishItem(uint32_t code);
    void finish();
    void notifyListeners();

    std::recursive_mutex lock_;
    std::vector<Function> listeners_;
    Function itemCallback_ = nullptr;
    Function finishCallback_ = nullptr;
    std::vector<uint32_t> queue_;
    std::vector<Result> results_;
    const void* pasteData_ = nullptr;
    MMSFUNC::ISceneList* sceneList_ = nullptr;
    uint32_t state_ = 0;
    bool abort_ = false;
};

} // namespace Snapshot
