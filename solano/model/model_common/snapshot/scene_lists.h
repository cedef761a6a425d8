// What the snapshot pieces use of the scene and library lists and of the
// device-control task: the list interfaces, the recursive mutex and locking
// decorators over them, the library-list observer, and the factories that make
// the console's lists. The factories are device control's: they make the
// console's real scene and library lists.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "olib_OVariant.h"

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

// The two flags a library recall passes on (all else zero).
struct LibraryRecallRecord {
    uint8_t first = 0;   // recall over what the channel holds
    uint8_t second = 0;
    uint8_t reserved[14] = {};
};

// Placeholder values of a library item's paths ("#Ch" -> "5"), as texts.
using LibraryChannelMap = std::map<std::string, OVariant>;

class ILibraryList {
public:
    virtual ~ILibraryList() = default;
    virtual uint32_t getStoredItemCount() = 0;
    // The item operations the library store and recall engine uses; a list
    // that does not keep items answers every one with 0x80000000.
    // (number, channel kind, -, title, -, placeholders, preset type, preset option, -, -, sender, -)
    virtual uint32_t store(const char*, const char*, uint32_t, const char*, uint32_t, const LibraryChannelMap*,
                           const char*, const char*, uint32_t, uint32_t, uint32_t, uint32_t)
    {
        return 0x80000000u;
    }
    // (item, target kind, -, -, placeholders, text, sender, -, options, other fields)
    virtual uint32_t recall(const ListItemHandle&, const char*, uint32_t, uint32_t, const LibraryChannelMap*,
                            const char*, uint32_t, uint32_t, const LibraryRecallRecord*, void*)
    {
        return 0x80000000u;
    }
    // True while a recall handed to another task has not yet been carried
    // out: what it writes is not yet in the console.
    virtual bool hasRecallInFlight() { return false; }
    virtual uint32_t findItem(ListItemHandle*, const char*) { return 0x80000000u; }
    virtual uint32_t loadItem(const ListItemHandle&) { return 0x80000000u; }
    virtual uint32_t writeItem(const ListItemHandle&) { return 0x80000000u; }
    virtual uint32_t setItemInfo(const ListItemHandle&, const char*, const uint32_t*, uint32_t, const OVariant&,
                                 uint32_t)
    {
        return 0x80000000u;
    }
    virtual uint32_t getItemInfo(const ListItemHandle&, const char*, const uint32_t*, uint32_t, OVariant*, uint32_t*)
    {
        return 0x80000000u;
    }
    virtual uint32_t getItemFileName(const ListItemHandle&, std::string*) { return 0x80000000u; }
    virtual bool isEditable() { return true; }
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

// Every task reaches a library list through one of these, so a list serves
// one task at a time. An edit holds the list from loadItem to writeItem: a
// successful loadItem keeps the lock, and writeItem, which the editor must
// call on the same thread, gives it back.
class ExclusiveLibraryList : public ILibraryList {
public:
    ExclusiveLibraryList() = default;
    ExclusiveLibraryList(ILibraryList* list, RecursiveMutex* mutex) : list_(list), mutex_(mutex) {}
    // Attaches once: 0x80000001 for no list, 0x80000002 when one is attached.
    uint32_t setList(ILibraryList* list, RecursiveMutex* mutex);
    // Answered here: the decorator itself always lets callers edit.
    bool isEditable() override { return true; }
    uint32_t getStoredItemCount() override;
    uint32_t store(const char* number, const char* channelType, uint32_t a, const char* title, uint32_t b,
                   const LibraryChannelMap* map, const char* presetType, const char* presetOption, uint32_t c,
                   uint32_t d, uint32_t sender, uint32_t e) override;
    uint32_t recall(const ListItemHandle& handle, const char* firstName, uint32_t a, uint32_t b,
                    const LibraryChannelMap* map, const char* secondName, uint32_t sender, uint32_t c,
                    const LibraryRecallRecord* record, void* alternativeFields) override;
    uint32_t findItem(ListItemHandle* handle, const char* number) override;
    uint32_t loadItem(const ListItemHandle& handle) override;
    uint32_t writeItem(const ListItemHandle& handle) override;
    uint32_t setItemInfo(const ListItemHandle& handle, const char* key, const uint32_t* indices, uint32_t count,
                         const OVariant& value, uint32_t sender) override;
    uint32_t getItemInfo(const ListItemHandle& handle, const char* key, const uint32_t* indices, uint32_t count,
                         OVariant* value, uint32_t* result) override;
    uint32_t getItemFileName(const ListItemHandle& handle, std::string* name) override;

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

// What the scene executor hands the scene-list factory: the field collection
// (MMSFUNC::FieldCollection) the list is built on, the engine, and three
// values for the locking proxy.
struct SCENE_EXECUTOR_REQUEST {
    void* field;
    void* engine;
    void* proxyValues[3];
};

namespace MMSFUNC {
class FieldFactory;
class ISceneFilterImpl;
}

// What a console library list keeps: its kind, the factory of its entries'
// info fields and the recall filter its recalls go through (may be null).
struct LIBRARY_LIST_SETTINGS {
    int32_t kind;
    MMSFUNC::FieldFactory* infoFactory;
    MMSFUNC::ISceneFilterImpl* recallFilter;
};

// What the library-list pair is made from: owner is the field collection
// (MMSFUNC::FieldCollection) the entries are stored from and recalled into,
// librarySettings a LIBRARY_LIST_SETTINGS, communicator the
// MMSFUNC::RecursiveMutex the communicator decorator serialises callers with.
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
