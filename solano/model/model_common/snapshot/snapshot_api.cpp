#include "snapshot_api.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Registry {
    std::mutex mutex;
    bool initialised = false;
    std::string name;
    MMSFUNC::ISceneList* sceneList = nullptr;
    DeviceControl::LibraryListObserver* libraryObserver = nullptr;
    std::vector<SNAPSHOT_LIBRARY_ENTRY> libraries;
    void* fields[3] = {};
    void* isolate = nullptr;
    void* altIsolate = nullptr;
    void* mutexObject = nullptr;
    void* eventListFacade = nullptr;
};

Registry& registry()
{
    static Registry r;
    return r;
}

const SNAPSHOT_SCENE_LIST_DEF kSceneListDef = {"Snapshot", 1001, "SCN"};
const SNAPSHOT_ID_ROW kCategories[] = {{0, "scene", 6}};

} // namespace

uint32_t snapshot_initialize(const char* name, MMSFUNC::ISceneList* sceneList,
                             DeviceControl::LibraryListObserver* libraryObserver,
                             const std::vector<SNAPSHOT_LIBRARY_ENTRY>* libraries, void* fields1, void* fields2,
                             void* fields3, void* isolate, void* mutex, void* altIsolate)
{
    if (name == nullptr || fields1 == nullptr || isolate == nullptr || mutex == nullptr)
        return 0x80000001;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.name.empty() || r.fields[0] || r.isolate || r.mutexObject || r.altIsolate || r.eventListFacade)
        return 0x80000002;
    r.name = name;
    r.sceneList = sceneList;
    r.libraryObserver = libraryObserver;
    if (libraries)
        r.libraries = *libraries;
    r.fields[0] = fields1;
    r.fields[1] = fields2;
    r.fields[2] = fields3;
    r.isolate = isolate;
    r.mutexObject = mutex;
    r.altIsolate = altIsolate;
    r.initialised = true;
    return 0;
}

uint32_t snapshot_setEventListFacade(void* facade)
{
    if (facade == nullptr)
        return 0x80000001;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.eventListFacade)
        return 0x80000002;
    r.eventListFacade = facade;
    return 0;
}

namespace {

// Device control sets and resets the registry while other tasks (the
// communication task among them) ask it: every read holds its lock.
template <typename T>
T readRegistry(T Registry::*member)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.*member;
}

} // namespace

void* snapshot_getFieldCollection()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.fields[0];
}
void* snapshot_getMutex() { return readRegistry(&Registry::mutexObject); }
void* snapshot_getAltIsolateImpl() { return readRegistry(&Registry::altIsolate); }
void* snapshot_getEventListFacade() { return readRegistry(&Registry::eventListFacade); }

bool snapshot_isSceneListReady()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.initialised && r.sceneList != nullptr;
}

MMSFUNC::ISceneList* snapshot_getSceneList()
{
    static MMSFUNC::ExclusiveSceneList fallback;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.initialised && r.sceneList != nullptr ? r.sceneList : &fallback;
}

MMSFUNC::ILibraryList* snapshot_getLibraryList(uint32_t index)
{
    static MMSFUNC::ExclusiveLibraryList fallback;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.initialised && index < r.libraries.size() && r.libraries[index].list)
        return r.libraries[index].list;
    return &fallback;
}

uint32_t snapshot_sumLibraryEntries()
{
    std::vector<MMSFUNC::ILibraryList*> lists;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (!r.initialised)
            return 0;
        for (size_t i = 0; i < r.libraries.size() && i < 81; ++i)
            if (r.libraries[i].list)
                lists.push_back(r.libraries[i].list);
    }
    uint32_t sum = 0;
    for (MMSFUNC::ILibraryList* list : lists)
        sum += list->getStoredItemCount();
    return sum;
}

uint32_t snapshot_addLibraryListObserver(void* observer)
{
    DeviceControl::LibraryListObserver* observers = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.initialised)
            observers = r.libraryObserver;
    }
    if (observers == nullptr)
        return 0x80000002;
    // A null observer or a full set is refused there, unseen by the caller.
    observers->add(observer);
    return 0;
}

const SNAPSHOT_SCENE_LIST_DEF* snapshot_getSceneListDef() { return &kSceneListDef; }
uint32_t snapshot_getLibraryUserEntries() { return 600; }

uint32_t snapshot_lookupId(uint32_t defaultId, const char* text, uint32_t length, const SNAPSHOT_ID_ROW* table,
                           uint32_t rows)
{
    if (text == nullptr || table == nullptr)
        return defaultId;
    for (uint32_t i = 0; i < rows; ++i) {
        const uint32_t n = table[i].nameSize;
        if ((length == 0 || length >= n) && std::strcmp(text, table[i].name) == 0)
            return table[i].id;
        if (n > 0 && length == n - 1 && std::strncmp(text, table[i].name, n - 1) == 0)
            return table[i].id;
    }
    return defaultId;
}

uint32_t snapshot_getCategoryId(const char* text, uint32_t length)
{
    return snapshot_lookupId(2, text, length, kCategories, 1);
}

void snapshot_reset()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.initialised = false;
    r.name.clear();
    r.sceneList = nullptr;
    r.libraryObserver = nullptr;
    r.libraries.clear();
    std::fill(std::begin(r.fields), std::end(r.fields), nullptr);
    r.isolate = r.altIsolate = r.mutexObject = r.eventListFacade = nullptr;
}

namespace Snapshot {

uint32_t GlobalPasteDirector::prepare(uint32_t capacity, MMSFUNC::ISceneList* sceneList, const void* pasteData)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    queue_.reserve(capacity);
    results_.reserve(capacity);
    sceneList_ = sceneList;
    pasteData_ = pasteData;
    state_ = kIdle;
    return 0;
}

uint32_t GlobalPasteDirector::addListener(Function function)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (function == nullptr)
        return 0x80000000;
    if (std::find(listeners_.begin(), listeners_.end(), function) == listeners_.end())
        listeners_.push_back(function);
    return 0;
}

uint32_t GlobalPasteDirector::setItemCallback(Function function)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (function == nullptr)
        return 0x80000000;
    itemCallback_ = function;
    return 0;
}

uint32_t GlobalPasteDirector::setFinishCallback(Function function)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (function == nullptr)
        return 0x80000000;
    finishCallback_ = function;
    return 0;
}

uint32_t GlobalPasteDirector::getState(uint32_t* state)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (state)
        *state = state_;
    return 0;
}

uint32_t GlobalPasteDirector::request(const std::vector<uint32_t>& scenes, bool abort)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    queue_ = scenes;
    results_.clear();
    abort_ = abort;
    state_ = kRequested;
    return 0;
}

std::vector<GlobalPasteDirector::Result> GlobalPasteDirector::results()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return results_;
}

void GlobalPasteDirector::notifyListeners()
{
    for (Function f : listeners_)
        f();
}

uint32_t GlobalPasteDirector::cancel(bool notify)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (state_ == kRequested) {
        queue_.clear();
        state_ = kIdle;
        if (notify)
            notifyListeners();
    }
    return 0;
}

void GlobalPasteDirector::finish()
{
    queue_.clear();
    state_ = kIdle;
    notifyListeners();
    if (finishCallback_)
        finishCallback_();
}

uint32_t GlobalPasteDirector::process(uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (sceneList_ == nullptr)
        return 0x80000000;
    if ((state_ == kRequested || state_ == kRunning) && !queue_.empty()) {
        state_ = kRunning;
        return runItem(value);
    }
    if (state_ == kRequested || state_ == kRunning || state_ == kFinishing) {
        state_ = kFinishing;
        finish();
    }
    return 0;
}

uint32_t GlobalPasteDirector::runItem(uint32_t value)
{
    if (sceneList_ == nullptr || pasteData_ == nullptr)
        return 0x80000000;
    if (queue_.empty())
        return 0;
    const uint32_t n = queue_.front();
    char number[16];
    if (std::snprintf(number, sizeof number, "%u.%02u", n / 100, n % 100) <= 0)
        return finishItem(2);
    MMSFUNC::ListItemHandle handle;
    sceneList_->findItem(&handle, number);
    if (!handle.isValid())
        return finishItem(0);
    const uint32_t r = sceneList_->paste(handle, pasteData_, value);
    if (r & 0x80000000u) {
        const uint32_t low = r & 0xFFFF;
        const uint32_t code = (low == 9 || low == 14) ? 3 : low == 15 ? 0 : low == 16 ? 4 : 2;
        return finishItem(code);
    }
    queue_.erase(queue_.begin());
    notifyListeners();
    if (itemCallback_)
        itemCallback_();
    return 0;
}

uint32_t GlobalPasteDirector::finishItem(uint32_t code)
{
    if (queue_.empty())
        return 0x80000000;
    const uint32_t n = queue_.front();
    if (results_.empty() || results_.back().scene != n)
        results_.push_back({n, code});
    if (abort_) {
        state_ = kAborted;
        notifyListeners();
    } else {
        queue_.erase(queue_.begin());
        if (itemCallback_)
            itemCallback_();
    }
    return 0;
}

} // namespace Snapshot
