#include "scene_lists.h"

namespace MMSFUNC {

RecursiveMutex::RecursiveMutex(const char*) {}

RecursiveMutex::~RecursiveMutex() = default;

uint32_t RecursiveMutex::lock()
{
    mutex_.lock();
    if (depth_++ == 0)
        owner_.store(std::this_thread::get_id(), std::memory_order_release);
    return 0;
}

uint32_t RecursiveMutex::unlock()
{
    if (owner_.load(std::memory_order_acquire) != std::this_thread::get_id() || depth_ == 0)
        return 0x8000000A;
    if (--depth_ == 0)
        owner_.store(std::thread::id(), std::memory_order_release);
    mutex_.unlock();
    return 0;
}

namespace {

// Runs a call on a list under the decorator's mutex.
template <class List, class Call>
uint32_t underLock(List* list, RecursiveMutex* mutex, Call call)
{
    if (list == nullptr)
        return 0x80000002;
    if (mutex == nullptr)
        return call();
    const uint32_t locked = mutex->lock();
    if (locked != 0)
        return locked;
    const uint32_t r = call();
    mutex->unlock();
    return r;
}

} // namespace

uint32_t ExclusiveSceneList::findItem(ListItemHandle* handle, const char* number)
{
    return underLock(list_, mutex_, [&] { return list_->findItem(handle, number); });
}

uint32_t ExclusiveSceneList::paste(const ListItemHandle& handle, const void* pasteData, uint32_t value)
{
    return underLock(list_, mutex_, [&] { return list_->paste(handle, pasteData, value); });
}

uint32_t ExclusiveSceneList::checkModification()
{
    return underLock(list_, mutex_, [&] { return list_->checkModification(); });
}

ExclusiveLibraryList::~ExclusiveLibraryList()
{
    if (owner_)
        delete list_;
}

uint32_t ExclusiveLibraryList::setList(ILibraryList* list, RecursiveMutex* mutex)
{
    if (list == nullptr)
        return 0x80000001;
    if (list_ != nullptr)
        return kNoList;
    list_ = list;
    mutex_ = mutex;
    return 0;
}

template <class Result, class Call>
Result ExclusiveLibraryList::locked(Result fallback, Call call) const
{
    if (list_ == nullptr)
        return fallback;
    if (mutex_ == nullptr)
        return call();
    if (mutex_->lock() != 0)
        return fallback;
    // Handles and texts are copied while the list is held.
    Result r = call();
    mutex_->unlock();
    return r;
}

uint32_t ExclusiveLibraryList::getStoredItemCount()
{
    return locked(kNoList, [&] { return list_->getStoredItemCount(); });
}

uint32_t ExclusiveLibraryList::store(const char* number, const char* channelType, uint32_t a, const char* title,
                                     uint32_t b, const LibraryChannelMap* map, const char* presetType,
                                     const char* presetOption, uint32_t c, uint32_t d, uint32_t sender, uint32_t e)
{
    return locked(kNoList, [&] {
        return list_->store(number, channelType, a, title, b, map, presetType, presetOption, c, d, sender, e);
    });
}

uint32_t ExclusiveLibraryList::storeNew(ListItemHandle* handle, const ListItemHandle& replace)
{
    return locked(kNoList, [&] { return list_->storeNew(handle, replace); });
}

uint32_t ExclusiveLibraryList::recall(const ListItemHandle& handle, const char* firstName, uint32_t a, uint32_t b,
                                      const LibraryChannelMap* map, const char* secondName, uint32_t sender,
                                      uint32_t c, const LibraryRecallRecord* record, void* alternativeFields)
{
    return locked(kNoList, [&] {
        return list_->recall(handle, firstName, a, b, map, secondName, sender, c, record, alternativeFields);
    });
}

uint32_t ExclusiveLibraryList::recallSimple(const ListItemHandle& handle)
{
    return locked(kNoList, [&] { return list_->recallSimple(handle); });
}

uint32_t ExclusiveLibraryList::noOperation()
{
    return locked(kNoList, [&] { return list_->noOperation(); });
}

bool ExclusiveLibraryList::hasRecallInFlight()
{
    return locked(false, [&] { return list_->hasRecallInFlight(); });
}

uint32_t ExclusiveLibraryList::loadItem(const ListItemHandle& handle)
{
    if (list_ == nullptr)
        return kNoList;
    if (mutex_ == nullptr)
        return list_->loadItem(handle);
    const uint32_t taken = mutex_->lock();
    if (taken != 0)
        return taken;
    const uint32_t r = list_->loadItem(handle);
    // A loaded item stays locked for the edit that follows; writeItem ends it.
    if (r & 0x80000000u)
        mutex_->unlock();
    return r;
}

uint32_t ExclusiveLibraryList::writeItem(const ListItemHandle& handle)
{
    if (list_ == nullptr)
        return kNoList;
    const uint32_t r = list_->writeItem(handle);
    if (mutex_ != nullptr)
        mutex_->unlock();
    return r;
}

uint32_t ExclusiveLibraryList::setItemInfo(const ListItemHandle& handle, const char* key, const uint32_t* indices,
                                           uint32_t count, const OVariant& value, uint32_t sender)
{
    return locked(kNoList, [&] { return list_->setItemInfo(handle, key, indices, count, value, sender); });
}

uint32_t ExclusiveLibraryList::setItemInfoString(const ListItemHandle& handle, const char* key,
                                                 const uint32_t* indices, uint32_t count, const char* text,
                                                 uint32_t sender)
{
    return locked(kNoList, [&] { return list_->setItemInfoString(handle, key, indices, count, text, sender); });
}

uint32_t ExclusiveLibraryList::importItem(ILibraryList* source, const char* sourceNumber, const char* targetNumber,
                                          bool move)
{
    return locked(kNoList, [&] { return list_->importItem(source, sourceNumber, targetNumber, move); });
}

uint32_t ExclusiveLibraryList::importItemAsNew(ILibraryList* source, const ListItemHandle& sourceHandle,
                                               ListItemHandle* handle, bool move)
{
    return locked(kNoList, [&] { return list_->importItemAsNew(source, sourceHandle, handle, move); });
}

uint32_t ExclusiveLibraryList::remove(const ListItemHandle& handle)
{
    return locked(kNoList, [&] { return list_->remove(handle); });
}

uint32_t ExclusiveLibraryList::getItemFileName(const ListItemHandle& handle, std::string* name)
{
    return locked(kNoList, [&] { return list_->getItemFileName(handle, name); });
}

uint32_t ExclusiveLibraryList::requestItem(const ListItemHandle& handle)
{
    return locked(kNoList, [&] { return list_->requestItem(handle); });
}

uint32_t ExclusiveLibraryList::getItemInfo(const ListItemHandle& handle, const char* key, const uint32_t* indices,
                                           uint32_t count, OVariant* value, uint32_t* result)
{
    return locked(kNoList, [&] { return list_->getItemInfo(handle, key, indices, count, value, result); });
}

bool ExclusiveLibraryList::isItemReadOnly(const ListItemHandle& handle)
{
    return locked(false, [&] { return list_->isItemReadOnly(handle); });
}

bool ExclusiveLibraryList::isItemValid(const ListItemHandle& handle)
{
    return locked(false, [&] { return list_->isItemValid(handle); });
}

std::string ExclusiveLibraryList::getDirectoryPath() const
{
    return locked(std::string(), [&] { return list_->getDirectoryPath(); });
}

ListItemHandle ExclusiveLibraryList::getItemHandle(int32_t index) const
{
    return locked(ListItemHandle{}, [&] { return list_->getItemHandle(index); });
}

uint32_t ExclusiveLibraryList::size() const
{
    return locked(0u, [&] { return list_->size(); });
}

ListItemHandle ExclusiveLibraryList::getCurrentItem() const
{
    return locked(ListItemHandle{}, [&] { return list_->getCurrentItem(); });
}

std::string ExclusiveLibraryList::getCurrentItemTitle() const
{
    return locked(std::string(), [&] { return list_->getCurrentItemTitle(); });
}

uint32_t ExclusiveLibraryList::findItem(ListItemHandle* handle, const char* number)
{
    return locked(kNoList, [&] { return list_->findItem(handle, number); });
}

uint32_t ExclusiveLibraryList::getItemNumber(const ListItemHandle& handle, char* text, uint32_t size)
{
    return locked(kNoList, [&] { return list_->getItemNumber(handle, text, size); });
}

uint32_t ExclusiveLibraryList::refresh()
{
    return locked(kNoList, [&] { return list_->refresh(); });
}

uint32_t ExclusiveLibraryList::reloadFromList()
{
    return locked(kNoList, [&] { return list_->reloadFromList(); });
}

uint32_t ExclusiveLibraryList::checkModification()
{
    return locked(kNoList, [&] { return list_->checkModification(); });
}

uint32_t ExclusiveLibraryList::startWatching()
{
    return locked(kNoList, [&] { return list_->startWatching(); });
}

uint32_t ExclusiveLibraryList::stopWatching()
{
    return locked(kNoList, [&] { return list_->stopWatching(); });
}

uint32_t ExclusiveLibraryList::removeAll()
{
    return locked(kNoList, [&] { return list_->removeAll(); });
}

uint32_t ExclusiveLibraryList::collectUnusedFiles()
{
    return locked(kNoList, [&] { return list_->collectUnusedFiles(); });
}

bool ExclusiveLibraryList::hasUnusedFiles() const
{
    return locked(false, [&] { return list_->hasUnusedFiles(); });
}

uint32_t ExclusiveLibraryList::removeFirstUnusedFile()
{
    return locked(kNoList, [&] { return list_->removeFirstUnusedFile(); });
}

uint32_t ExclusiveLibraryList::removeUnusedFiles()
{
    return locked(kNoList, [&] { return list_->removeUnusedFiles(); });
}

uint32_t ExclusiveLibraryList::onLibraryListAction(ILibraryList*, const ListItemHandle& handle, uint32_t code,
                                                   uint32_t argument, const void* record)
{
    // Callers know the list by its decorator: that is the list they are told of.
    return observer_ != nullptr ? observer_->onLibraryListAction(this, handle, code, argument, record) : 0;
}

} // namespace MMSFUNC

namespace DeviceControl {

uint32_t LibraryListObserver::add(void* observer)
{
    if (observer == nullptr)
        return 0x80000000;
    for (void*& place : observers_)
        if (place == nullptr) {
            place = observer;
            return 0;
        }
    return 0x80000000;
}

} // namespace DeviceControl
