// The factories through which the scene and library executors make the
// console's lists: the scene list over the console's fields and its
// "Snapshot" folder, the locking proxy, device control's library list of a
// kind and the communicator decorator that hands its recalls to device
// control.
#include "ListFactories.h"

#include <new>

#include "FieldCollection.h"
#include "LibraryKind.h"
#include "ProxySceneListForNimbusConsole.h"

namespace DeviceControl {

namespace {
// The scene information's place in the console's collection.
constexpr uint32_t kSceneInfoField = 11;
} // namespace

uint32_t ExecutorLibraryList::initialize(void* owner, void*, void* settings, void*, const char* presetFolder, void*,
                                         void*)
{
    if (owner == nullptr || settings == nullptr)
        return 0x80000001;
    if (inner_)
        return 0x80000002;
    const auto* given = static_cast<const LIBRARY_LIST_SETTINGS*>(settings);
    const MMSFUNC::LibraryKindInfo* info =
        given->kind >= 0 ? MMSFUNC::getLibraryKindInfo(uint32_t(given->kind)) : nullptr;
    if (info == nullptr)
        return 0x80000001;
    auto list = std::make_unique<DeviceControl::LibraryListForNimbusConsole>(given->kind, info->title);
    const uint32_t r = list->attachFolder(static_cast<MMSFUNC::FieldCollection*>(owner), presetFolder,
                                          given->infoFactory, given->recallFilter);
    if (r & 0x80000000u)
        return r;
    inner_ = std::move(list);
    return r;
}

uint32_t ExecutorLibraryList::getStoredItemCount()
{
    return inner_ ? inner_->getStoredItemCount() : 0;
}

uint32_t ExecutorLibraryList::store(const char* number, const char* channelType, uint32_t a, const char* title,
                                    uint32_t b, const MMSFUNC::LibraryChannelMap* map, const char* presetType,
                                    const char* presetOption, uint32_t c, uint32_t d, uint32_t sender, uint32_t e)
{
    return inner_ ? inner_->store(number, channelType, a, title, b, map, presetType, presetOption, c, d, sender, e)
                  : 0x80000000u;
}

uint32_t ExecutorLibraryList::recall(const MMSFUNC::ListItemHandle& handle, const char* firstName, uint32_t a,
                                     uint32_t b, const MMSFUNC::LibraryChannelMap* map, const char* secondName,
                                     uint32_t sender, uint32_t c, const MMSFUNC::LibraryRecallRecord* record,
                                     void* alternativeFields)
{
    return inner_ ? inner_->recall(handle, firstName, a, b, map, secondName, sender, c, record, alternativeFields)
                  : 0x80000000u;
}

uint32_t ExecutorLibraryList::findItem(MMSFUNC::ListItemHandle* handle, const char* number)
{
    return inner_ ? inner_->findItem(handle, number) : 0x80000000u;
}

uint32_t ExecutorLibraryList::loadItem(const MMSFUNC::ListItemHandle& handle)
{
    return inner_ ? inner_->loadItem(handle) : 0x80000000u;
}

uint32_t ExecutorLibraryList::writeItem(const MMSFUNC::ListItemHandle& handle)
{
    return inner_ ? inner_->writeItem(handle) : 0x80000000u;
}

uint32_t ExecutorLibraryList::setItemInfo(const MMSFUNC::ListItemHandle& handle, const char* key,
                                          const uint32_t* indices, uint32_t count, const OVariant& value,
                                          uint32_t sender)
{
    return inner_ ? inner_->setItemInfo(handle, key, indices, count, value, sender) : 0x80000000u;
}

uint32_t ExecutorLibraryList::getItemInfo(const MMSFUNC::ListItemHandle& handle, const char* key,
                                          const uint32_t* indices, uint32_t count, OVariant* value, uint32_t* result)
{
    return inner_ ? inner_->getItemInfo(handle, key, indices, count, value, result) : 0x80000000u;
}

uint32_t ExecutorLibraryList::getItemFileName(const MMSFUNC::ListItemHandle& handle, std::string* name)
{
    return inner_ ? inner_->getItemFileName(handle, name) : 0x80000000u;
}

} // namespace DeviceControl

MMSFUNC::ISceneList* createSceneListForNimbusConsole(const SCENE_EXECUTOR_REQUEST* request)
{
    if (request == nullptr || request->field == nullptr)
        return nullptr;
    auto* fields = static_cast<MMSFUNC::FieldCollection*>(request->field);
    std::unique_ptr<DeviceControl::ProxySceneListForNimbusConsole> list(new (std::nothrow) DeviceControl::ProxySceneListForNimbusConsole(
        fields, fields->getField(DeviceControl::kSceneInfoField)));
    // A list without its folder or initial scene would answer every caller
    // with a failure: the executor is told at once instead.
    if (!list || !list->isStarted())
        return nullptr;
    return list.release();
}

MMSFUNC::ISceneList* createProxySceneListForNimbusConsole(MMSFUNC::ISceneList* sceneList,
                                                          MMSFUNC::RecursiveMutex* mutex, void*, void*, void*)
{
    if (sceneList == nullptr || mutex == nullptr)
        return nullptr;
    return new (std::nothrow) MMSFUNC::ExclusiveSceneList(sceneList, mutex);
}

MMSFUNC::LibraryListForNimbusConsole* createLibraryListForNimbusConsole()
{
    return new (std::nothrow) DeviceControl::ExecutorLibraryList;
}

MMSFUNC::ILibraryList* createLibraryListForNimbusConsoleWithCommunicator(MMSFUNC::ILibraryList* list,
                                                                        void* communicator, void*, void*, void*)
{
    auto* own = dynamic_cast<DeviceControl::ExecutorLibraryList*>(list);
    if (own == nullptr || own->inner() == nullptr || communicator == nullptr)
        return nullptr;
    return new (std::nothrow) DeviceControl::LibraryListForNimbusConsoleWithCommunicator(
        own->inner(), static_cast<MMSFUNC::RecursiveMutex*>(communicator));
}
