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

class ILibraryList;

// What a list tells its observer it did: kLibraryItemModified ... below.
class ILibraryListObserver {
public:
    virtual ~ILibraryListObserver() = default;
    virtual uint32_t onListChanged(ILibraryList*, const ListItemHandle&, uint32_t, uint32_t, const void*) { return 0; }
    // handle: the item acted on (empty for list-wide changes); record: the
    // channel map word of a store or recall.
    virtual uint32_t onLibraryListAction(ILibraryList* list, const ListItemHandle& handle, uint32_t code,
                                         uint32_t argument, const void* record) = 0;
};

// A library list: numbered entries, each an item file in the list's folder.
// An operation a list does not serve answers 0x80000000 (false, 0, an empty
// handle or text): never success for work it did not do.
class ILibraryList {
public:
    static constexpr uint32_t kNotServed = 0x80000000u;

    virtual ~ILibraryList() = default;
    virtual uint32_t getStoredItemCount() = 0;
    // (number, channel kind, -, title, -, placeholders, preset type, preset option, -, -, sender, -)
    virtual uint32_t store(const char*, const char*, uint32_t, const char*, uint32_t, const LibraryChannelMap*,
                           const char*, const char*, uint32_t, uint32_t, uint32_t, uint32_t)
    {
        return kNotServed;
    }
    // A new entry without a number, replacing the one named (when valid).
    virtual uint32_t storeNew(ListItemHandle* handle, const ListItemHandle& /*replace*/)
    {
        if (handle)
            *handle = ListItemHandle{};
        return kNotServed;
    }
    // (item, target kind, -, -, placeholders, text, sender, -, options, other fields)
    virtual uint32_t recall(const ListItemHandle&, const char*, uint32_t, uint32_t, const LibraryChannelMap*,
                            const char*, uint32_t, uint32_t, const LibraryRecallRecord*, void*)
    {
        return kNotServed;
    }
    virtual uint32_t recallSimple(const ListItemHandle&) { return kNotServed; }
    virtual uint32_t noOperation() { return 0; }
    // True while a recall handed to another task has not yet been carried
    // out: what it writes is not yet in the console.
    virtual bool hasRecallInFlight() { return false; }
    // An edit: loadItem, any number of item information calls, writeItem.
    virtual uint32_t loadItem(const ListItemHandle&) { return kNotServed; }
    virtual uint32_t writeItem(const ListItemHandle&) { return kNotServed; }
    virtual uint32_t setItemInfo(const ListItemHandle&, const char*, const uint32_t*, uint32_t, const OVariant&,
                                 uint32_t)
    {
        return kNotServed;
    }
    virtual uint32_t setItemInfoString(const ListItemHandle&, const char*, const uint32_t*, uint32_t, const char*,
                                       uint32_t)
    {
        return kNotServed;
    }
    // Copies the entry of source's number to this list's number (moves it
    // with move); a new entry copied in without a number.
    virtual uint32_t importItem(ILibraryList* /*source*/, const char*, const char*, bool) { return kNotServed; }
    virtual uint32_t importItemAsNew(ILibraryList* /*source*/, const ListItemHandle&, ListItemHandle* handle, bool)
    {
        if (handle)
            *handle = ListItemHandle{};
        return kNotServed;
    }
    virtual uint32_t remove(const ListItemHandle&) { return kNotServed; }
    virtual uint32_t getItemFileName(const ListItemHandle&, std::string*) { return kNotServed; }
    virtual uint32_t requestItem(const ListItemHandle&) { return kNotServed; }
    virtual uint32_t getItemInfo(const ListItemHandle&, const char*, const uint32_t*, uint32_t, OVariant*, uint32_t*)
    {
        return kNotServed;
    }
    virtual bool isItemReadOnly(const ListItemHandle&) { return false; }
    virtual bool isItemValid(const ListItemHandle&) { return false; }
    virtual std::string getDirectoryPath() const { return {}; }
    // The handle of the item at a position of the list (free ones included).
    virtual ListItemHandle getItemHandle(int32_t) const { return {}; }
    virtual uint32_t size() const { return 0; }
    // The item last stored or recalled, and its title.
    virtual ListItemHandle getCurrentItem() const { return {}; }
    virtual std::string getCurrentItemTitle() const { return {}; }
    virtual uint32_t findItem(ListItemHandle*, const char*) { return kNotServed; }
    // The item's number into text (size bytes with the terminator).
    virtual uint32_t getItemNumber(const ListItemHandle&, char* /*text*/, uint32_t /*size*/) { return kNotServed; }
    // Rebuilds the items from the list's folder and name list.
    virtual uint32_t refresh() { return kNotServed; }
    virtual uint32_t reloadFromList() { return kNotServed; }
    virtual uint32_t checkModification() { return kNotServed; }
    virtual uint32_t startWatching() { return kNotServed; }
    virtual uint32_t stopWatching() { return kNotServed; }
    virtual uint32_t removeAll() { return kNotServed; }
    virtual bool isEditable() { return true; }
    // Files of the list's folder that no entry names; removed only when asked.
    virtual uint32_t collectUnusedFiles() { return kNotServed; }
    virtual bool hasUnusedFiles() const { return false; }
    virtual uint32_t removeFirstUnusedFile() { return kNotServed; }
    virtual uint32_t removeUnusedFiles() { return kNotServed; }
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
    bool isHeldByCaller() const { return owner_.load(std::memory_order_acquire) == std::this_thread::get_id(); }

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
// one task at a time: each operation takes the mutex, forwards to the
// wrapped list and gives the mutex back. An edit holds the list from
// loadItem to writeItem: a successful loadItem keeps the lock, and
// writeItem, which the editor must call on the same thread, gives it back.
// Without a list every operation answers 0x80000002 (false, 0, an empty
// handle or text) at once. As the wrapped list's observer it hands each
// action on to its own observer, naming itself as the list.
class ExclusiveLibraryList : public ILibraryList, public ILibraryListObserver {
public:
    static constexpr uint32_t kNoList = 0x80000002u;

    ExclusiveLibraryList() = default;
    ExclusiveLibraryList(ILibraryList* list, RecursiveMutex* mutex) : mutex_(mutex), list_(list) {}
    // With the owner flag the wrapped list goes with the decorator; the
    // mutex never does.
    ~ExclusiveLibraryList() override;
    ExclusiveLibraryList(const ExclusiveLibraryList&) = delete;
    ExclusiveLibraryList& operator=(const ExclusiveLibraryList&) = delete;

    // Attaches once: 0x80000001 for no list, 0x80000002 when one is attached.
    uint32_t setList(ILibraryList* list, RecursiveMutex* mutex);
    void setOwner(bool owner) { owner_ = owner; }
    bool isOwner() const { return owner_; }
    void setObserver(ILibraryListObserver* observer) { observer_ = observer; }

    uint32_t getStoredItemCount() override;
    uint32_t store(const char* number, const char* channelType, uint32_t a, const char* title, uint32_t b,
                   const LibraryChannelMap* map, const char* presetType, const char* presetOption, uint32_t c,
                   uint32_t d, uint32_t sender, uint32_t e) override;
    uint32_t storeNew(ListItemHandle* handle, const ListItemHandle& replace) override;
    uint32_t recall(const ListItemHandle& handle, const char* firstName, uint32_t a, uint32_t b,
                    const LibraryChannelMap* map, const char* secondName, uint32_t sender, uint32_t c,
                    const LibraryRecallRecord* record, void* alternativeFields) override;
    uint32_t recallSimple(const ListItemHandle& handle) override;
    uint32_t noOperation() override;
    bool hasRecallInFlight() override;
    uint32_t loadItem(const ListItemHandle& handle) override;
    uint32_t writeItem(const ListItemHandle& handle) override;
    uint32_t setItemInfo(const ListItemHandle& handle, const char* key, const uint32_t* indices, uint32_t count,
                         const OVariant& value, uint32_t sender) override;
    uint32_t setItemInfoString(const ListItemHandle& handle, const char* key, const uint32_t* indices,
                               uint32_t count, const char* text, uint32_t sender) override;
    uint32_t importItem(ILibraryList* source, const char* sourceNumber, const char* targetNumber,
                        bool move) override;
    uint32_t importItemAsNew(ILibraryList* source, const ListItemHandle& sourceHandle, ListItemHandle* handle,
                             bool move) override;
    uint32_t remove(const ListItemHandle& handle) override;
    uint32_t getItemFileName(const ListItemHandle& handle, std::string* name) override;
    uint32_t requestItem(const ListItemHandle& handle) override;
    uint32_t getItemInfo(const ListItemHandle& handle, const char* key, const uint32_t* indices, uint32_t count,
                         OVariant* value, uint32_t* result) override;
    bool isItemReadOnly(const ListItemHandle& handle) override;
    bool isItemValid(const ListItemHandle& handle) override;
    std::string getDirectoryPath() const override;
    ListItemHandle getItemHandle(int32_t index) const override;
    uint32_t size() const override;
    ListItemHandle getCurrentItem() const override;
    std::string getCurrentItemTitle() const override;
    uint32_t findItem(ListItemHandle* handle, const char* number) override;
    uint32_t getItemNumber(const ListItemHandle& handle, char* text, uint32_t size) override;
    uint32_t refresh() override;
    uint32_t reloadFromList() override;
    uint32_t checkModification() override;
    uint32_t startWatching() override;
    uint32_t stopWatching() override;
    uint32_t removeAll() override;
    // Answered here: the decorator itself always lets callers edit.
    bool isEditable() override { return true; }
    uint32_t collectUnusedFiles() override;
    bool hasUnusedFiles() const override;
    uint32_t removeFirstUnusedFile() override;
    uint32_t removeUnusedFiles() override;

    // ILibraryListObserver
    uint32_t onLibraryListAction(ILibraryList* list, const ListItemHandle& handle, uint32_t code, uint32_t argument,
                                 const void* record) override;

private:
    // The wrapped list's answer under the mutex; fallback without a list.
    template <class Result, class Call>
    Result locked(Result fallback, Call call) const;

    bool owner_ = false;
    RecursiveMutex* mutex_ = nullptr;
    ILibraryList* list_ = nullptr;
    ILibraryListObserver* observer_ = nullptr;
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
