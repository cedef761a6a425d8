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

uint32_t ExclusiveLibraryList::getStoredItemCount()
{
    return underLock(list_, mutex_, [&] { return list_->getStoredItemCount(); });
}

uint32_t ExclusiveLibraryList::store(const char* number, const char* channelType, uint32_t a, const char* title,
                                     uint32_t b, const LibraryChannelMap* map, const char* presetType,
                                     const char* presetOption, uint32_t c, uint32_t d, uint32_t sender, uint32_t e)
{
    return underLock(list_, mutex_, [&] {
        return list_->store(number, channelType, a, title, b, map, presetType, presetOption, c, d, sender, e);
    });
}

uint32_t ExclusiveLibraryList::recall(const ListItemHandle& handle, const char* firstName, uint32_t a, uint32_t b,
                                      const LibraryChannelMap* map, const char* secondName, uint32_t sender,
                                      uint32_t c, const LibraryRecallRecord* record, void* alternativeFields)
{
    return underLock(list_, mutex_, [&] {
        return list_->recall(handle, firstName, a, b, map, secondName, sender, c, record, alternativeFields);
    });
}

uint32_t ExclusiveLibraryList::findItem(ListItemHandle* handle, const char* number)
{
    return underLock(list_, mutex_, [&] { return list_->findItem(handle, number); });
}

uint32_t ExclusiveLibraryList::setList(ILibraryList* list, RecursiveMutex* mutex)
{
    if (list == nullptr)
        return 0x80000001;
    if (list_ != nullptr)
        return 0x80000002;
    list_ = list;
    mutex_ = mutex;
    return 0;
}

uint32_t ExclusiveLibraryList::loadItem(const ListItemHandle& handle)
{
    if (list_ == nullptr)
        return 0x80000002;
    if (mutex_ == nullptr)
        return list_->loadItem(handle);
    const uint32_t locked = mutex_->lock();
    if (locked != 0)
        return locked;
    const uint32_t r = list_->loadItem(handle);
    // A loaded item stays locked for the edit that follows; writeItem ends it.
    if (r & 0x80000000u)
        mutex_->unlock();
    return r;
}

uint32_t ExclusiveLibraryList::writeItem(const ListItemHandle& handle)
{
    if (list_ == nullptr)
        return 0x80000002;
    const uint32_t r = list_->writeItem(handle);
    if (mutex_ != nullptr)
        mutex_->unlock();
    return r;
}

uint32_t ExclusiveLibraryList::setItemInfo(const ListItemHandle& handle, const char* key, const uint32_t* indices,
                                           uint32_t count, const OVariant& value, uint32_t sender)
{
    return underLock(list_, mutex_,
                     [&] { return list_->setItemInfo(handle, key, indices, count, value, sender); });
}

uint32_t ExclusiveLibraryList::getItemInfo(const ListItemHandle& handle, const char* key, const uint32_t* indices,
                                           uint32_t count, OVariant* value, uint32_t* result)
{
    return underLock(list_, mutex_,
                     [&] { return list_->getItemInfo(handle, key, indices, count, value, result); });
}

uint32_t ExclusiveLibraryList::getItemFileName(const ListItemHandle& handle, std::string* name)
{
    return underLock(list_, mutex_, [&] { return list_->getItemFileName(handle, name); });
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
