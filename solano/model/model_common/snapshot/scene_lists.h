// What the snapshot pieces use of the scene and library lists and of the
// device-control task: the list interfaces, the recursive mutex and locking
// decorators over them, the library-list observer, and the factories that make
// the console's lists. The lists themselves belong to the scene-list work; the
// factories here make small stand-in lists until it lands (scene_list_standins).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace MMSFUNC {

struct ListItemHandle {
    int32_t index = -1;
    char fileName[64] = "";
    bool isValid() const { return index != -1 && fileName[0] != '\0'; }
};

class ISceneList {
public:
    virtual ~ISceneList() = default;
    virtual uint32_t findItem(ListItemHandle* handle, const char* number) = 0;
    virtual uint32_t paste(const ListItemHandle& handle, const void* pasteData, uint32_t value) = 0;
    // Polls the scene folder's watcher.
    virtual uint32_t checkModification() = 0;
};

class ILibraryList {
public:
    virtual ~ILibraryList() = default;
    virtual uint32_t getStoredItemCount() = 0;
};

// A lock its holder may take again. The name is kept for the callers that
// give one; the lock itself is a standard recursive mutex, so it always
// exists and a decorator never forwards a call unguarded.
class RecursiveMutex {
public:
    explicit RecursiveMutex(const char* name = nullptr);
    virtual ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    virtual uint32_t lock();
    // 0x8000000A from a thread that does not hold the lock (nothing changes).
    virtual uint32_t unlock();
    bool isCreated() const { return true; }

private:
    std::recursive_mutex mutex_;
    // Read without the lock only to compare with the caller's own id: no
    // other thread can find its id there.
    std::atomic<std::thread::id> owner_{};
    uint32_t depth_ = 0;
};

// Locking decorators; without an inner list they answer 0x80000002 to every
// forwarded call.
class ExclusiveSceneList : public ISceneList {
public:
    ExclusiveSceneList() = default;
    ExclusiveSceneList(ISceneList* list, RecursiveMutex* mutex) : list_(list), mutex_(mutex) {}
    uint32_t findItem(ListItemHandle* handle, const char* number) override;
    uint32_t paste(const ListItemHandle& handle, const void* pasteData, uint32_t value) override;
    uint32_t checkModification() override;

private:
    ISceneList* list_ = nullptr;
    RecursiveMutex* mutex_ = nullptr;
};

class ExclusiveLibraryList : public ILibraryList {
public:
    ExclusiveLibraryList() = default;
    ExclusiveLibraryList(ILibraryList* list, RecursiveMutex* mutex) : list_(list), mutex_(mutex) {}
    uint32_t getStoredItemCount() override;

private:
    ILibraryList* list_ = nullptr;
    RecursiveMutex* mutex_ = nullptr;
};

// The console library list: initialised with its owner, the library settings
// and the folder its presets are kept in.
class LibraryListForNimbusConsole : public ILibraryList {
public:
    virtual uint32_t initialize(void* owner, void* reserved, void* settings, void* settings2, const char* presetFolder,
                                void* value1, void* value2) = 0;
};

} // namespace MMSFUNC

namespace DeviceControl {

// Keeps up to five further observers of the library lists.
class LibraryListObserver {
public:
    static constexpr int kPlaces = 5;
    uint32_t add(void* observer);
    void* observer(int place) const { return place >= 0 && place < kPlaces ? observers_[place] : nullptr; }

private:
    void* observers_[kPlaces] = {};
};

} // namespace DeviceControl

// What the scene executor hands the scene-list factory: the scene field the
// list is built on (its first word), the engine, and three values for the
// locking proxy.
struct SCENE_EXECUTOR_REQUEST {
    void* field;
    void* engine;
    void* proxyValues[3];
};

// What the library-list pair is made from.
struct LIBRARY_LIST_REQUEST {
    void* owner;
    void* librarySettings;
    void* settings2;
    void* communicator;
    const char* presetSubfolder;  // below the "Preset" folder; null for none
    void* values[2];
    void* communicatorValues[3];
};

MMSFUNC::ISceneList* createSceneListForNimbusConsole(const SCENE_EXECUTOR_REQUEST* request);
MMSFUNC::ISceneList* createProxySceneListForNimbusConsole(MMSFUNC::ISceneList* sceneList,
                                                          MMSFUNC::RecursiveMutex* mutex, void* value1, void* value2,
                                                          void* value3);
MMSFUNC::LibraryListForNimbusConsole* createLibraryListForNimbusConsole();
MMSFUNC::ILibraryList* createLibraryListForNimbusConsoleWithCommunicator(MMSFUNC::ILibraryList* list,
                                                                        void* communicator, void* value1,
                                                                        void* value2, void* value3);
