#include "scenelist/ExclusiveSceneList.h"

namespace MMSFUNC {

namespace {

class Hold {
public:
    explicit Hold(RecursiveMutex* mutex) : mutex_(mutex) { mutex_->lock(); }
    ~Hold() { mutex_->unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    RecursiveMutex* mutex_;
};

} // namespace

#define FORWARD(none, call)                                                                                         \
    if (list_ == nullptr)                                                                                          \
        return none;                                                                                               \
    Hold hold(mutex_);                                                                                             \
    return list_->call

uint32_t ExclusiveConsoleSceneList::setList(SceneListForNimbusConsole* list, RecursiveMutex* mutex)
{
    if (list == nullptr || mutex == nullptr)
        return 0x80000001u;
    if (list_ != nullptr)
        return 0x80000002u;
    list_ = list;
    mutex_ = mutex;
    return 0;
}

uint32_t ExclusiveConsoleSceneList::lock() { return mutex_ != nullptr ? mutex_->lock() : 0x80000000u; }
uint32_t ExclusiveConsoleSceneList::unlock() { return mutex_ != nullptr ? mutex_->unlock() : 0x80000000u; }

uint32_t ExclusiveConsoleSceneList::size() { FORWARD(0u, size()); }
SceneSlot ExclusiveConsoleSceneList::slotOf(uint32_t slot) { FORWARD(SceneSlot{}, slotOf(slot)); }
SceneSlot ExclusiveConsoleSceneList::find(const std::string& number) { FORWARD(SceneSlot{}, find(number)); }
std::string ExclusiveConsoleSceneList::numberOf(const SceneSlot& slot) { FORWARD(std::string(), numberOf(slot)); }
bool ExclusiveConsoleSceneList::isValid(const SceneSlot& slot) { FORWARD(false, isValid(slot)); }
bool ExclusiveConsoleSceneList::hasFile(const SceneSlot& slot) { FORWARD(false, hasFile(slot)); }
uint32_t ExclusiveConsoleSceneList::kindOf(const SceneSlot& slot) { FORWARD(3u, kindOf(slot)); }
SceneSlot ExclusiveConsoleSceneList::current() { FORWARD(SceneSlot{}, current()); }
uint32_t ExclusiveConsoleSceneList::setCurrent(const SceneSlot& slot) { FORWARD(0x80000002u, setCurrent(slot)); }
uint32_t ExclusiveConsoleSceneList::store(const std::string& number, const std::string& title,
                                          const std::string& comment, const std::string& owner, bool withOverlay)
{
    FORWARD(0x80000002u, store(number, title, comment, owner, withOverlay));
}
uint32_t ExclusiveConsoleSceneList::copy(const std::string& sourceNumber, const std::string& targetNumber)
{
    FORWARD(0x80000002u, copy(sourceNumber, targetNumber));
}
uint32_t ExclusiveConsoleSceneList::remove(const std::string& number) { FORWARD(0x80000002u, remove(number)); }
uint32_t ExclusiveConsoleSceneList::changeNumber(const SceneSlot& slot, const std::string& newNumber)
{
    FORWARD(0x80000002u, changeNumber(slot, newNumber));
}
uint32_t ExclusiveConsoleSceneList::undoStore() { FORWARD(0x80000002u, undoStore()); }
uint32_t ExclusiveConsoleSceneList::undoRemove() { FORWARD(0x80000002u, undoRemove()); }
uint32_t ExclusiveConsoleSceneList::undoCopy() { FORWARD(0x80000002u, undoCopy()); }
uint32_t ExclusiveConsoleSceneList::getInfo(const SceneSlot& slot, const char* path, const uint32_t* indices,
                                            uint32_t count, OVariant* value)
{
    FORWARD(0x80000002u, getInfo(slot, path, indices, count, value));
}
uint32_t ExclusiveConsoleSceneList::setInfo(const SceneSlot& slot, const char* path, const uint32_t* indices,
                                            uint32_t count, const OVariant& value)
{
    FORWARD(0x80000002u, setInfo(slot, path, indices, count, value));
}

uint32_t ExclusiveConsoleSceneList::setInfos(const SceneSlot& slot, std::vector<SceneInfoChange>& changes)
{
    if (list_ == nullptr) {
        for (SceneInfoChange& change : changes)
            change.result = 0x80000002u;
        return 0x80000002u;
    }
    Hold hold(mutex_);
    return list_->setInfos(slot, changes);
}

uint32_t ExclusiveConsoleSceneList::loadItem(const SceneSlot& slot)
{
    if (list_ == nullptr)
        return 0x80000002u;
    mutex_->lock();
    if (slot.index == 0 || !list_->isValid(slot)) {
        mutex_->unlock();
        return slot.index == 0 ? 0x80000014u : 0x80000001u;
    }
    return 0;  // the caller keeps the lock until writeItem
}

uint32_t ExclusiveConsoleSceneList::writeItem(const SceneSlot& slot)
{
    if (list_ == nullptr)
        return 0x80000002u;
    // The edit's values were written with each change; this ends the edit.
    const uint32_t r = list_->isValid(slot) ? 0 : 0x80000001u;
    mutex_->unlock();
    return r;
}

uint32_t ExclusiveConsoleSceneList::recall(const SceneSlot& slot, ISceneFilterImpl* recallSafe,
                                           const SceneRecallRecord* record)
{
    FORWARD(0x80000002u, recall(slot, recallSafe, record));
}
uint32_t ExclusiveConsoleSceneList::recallUndo() { FORWARD(0x80000002u, recallUndo()); }
uint32_t ExclusiveConsoleSceneList::clearRecallUndo() { FORWARD(0x80000002u, clearRecallUndo()); }
bool ExclusiveConsoleSceneList::isRecallUndoAvailable() { FORWARD(false, isRecallUndoAvailable()); }
uint32_t ExclusiveConsoleSceneList::queueRecall(const std::string& numberOrStep, const std::string& title,
                                                std::string* number)
{
    FORWARD(0x80000002u, queueRecall(numberOrStep, title, number));
}
std::string ExclusiveConsoleSceneList::takeNextRequest() { FORWARD(std::string(), takeNextRequest()); }
std::string ExclusiveConsoleSceneList::pendingNumber() { FORWARD(std::string(), pendingNumber()); }
uint32_t ExclusiveConsoleSceneList::clearRecallQueue() { FORWARD(0x80000002u, clearRecallQueue()); }
uint32_t ExclusiveConsoleSceneList::checkModification(uint32_t elapsedMs)
{
    FORWARD(0x80000002u, checkModification(elapsedMs));
}
std::string ExclusiveConsoleSceneList::resolveStep(const std::string& step) { FORWARD(std::string(), resolveStep(step)); }
uint32_t ExclusiveConsoleSceneList::refresh() { FORWARD(0x80000002u, refresh()); }
uint32_t ExclusiveConsoleSceneList::syncWithDirectory() { FORWARD(0x80000002u, syncWithDirectory()); }

uint32_t ExclusiveConsoleSceneList::startWatching() { FORWARD(0x80000002u, startWatching()); }
uint32_t ExclusiveConsoleSceneList::stopWatching() { FORWARD(0x80000002u, stopWatching()); }
uint32_t ExclusiveConsoleSceneList::requestRecallUndoCapture(bool recompute)
{
    FORWARD(0x80000002u, requestRecallUndoCapture(recompute));
}
uint32_t ExclusiveConsoleSceneList::processRecallUndo() { FORWARD(0x80000002u, processRecallUndo()); }
uint32_t ExclusiveConsoleSceneList::testRecallUndo() { FORWARD(0x80000002u, testRecallUndo()); }
uint32_t ExclusiveConsoleSceneList::setInfoArray(const SceneSlot& slot, const char* path, const int32_t* indices,
                                                 uint32_t count, const std::vector<OVariant>& values)
{
    FORWARD(0x80000002u, setInfoArray(slot, path, indices, count, values));
}
uint32_t ExclusiveConsoleSceneList::setInfoString(const SceneSlot& slot, const char* path, const uint32_t* indices,
                                                  uint32_t count, const char* text)
{
    FORWARD(0x80000002u, setInfoString(slot, path, indices, count, text));
}
uint32_t ExclusiveConsoleSceneList::cleanUpItem(const SceneSlot& slot, const std::string& part)
{
    FORWARD(0x80000002u, cleanUpItem(slot, part));
}
uint32_t ExclusiveConsoleSceneList::convertItem(const SceneSlot& slot, bool* converted, bool checkOnly)
{
    FORWARD(0x80000002u, convertItem(slot, converted, checkOnly));
}
uint32_t ExclusiveConsoleSceneList::collectUnusedFiles()
{
    FORWARD(0x80000002u, collectUnusedFiles());
}
uint32_t ExclusiveConsoleSceneList::removeUnusedFiles()
{
    FORWARD(0x80000002u, removeUnusedFiles());
}
uint32_t ExclusiveConsoleSceneList::readItemFieldData(const SceneSlot& slot, uint32_t n, uint32_t* size)
{
    FORWARD(0x80000002u, readItemFieldData(slot, n, size));
}
uint32_t ExclusiveConsoleSceneList::exportItemField(const SceneSlot& slot, uint8_t* buffer, uint32_t capacity,
                                                    uint32_t* size)
{
    FORWARD(0x80000002u, exportItemField(slot, buffer, capacity, size));
}
uint32_t ExclusiveConsoleSceneList::importItemField(const SceneSlot& slot, const uint8_t* data, uint32_t size)
{
    FORWARD(0x80000002u, importItemField(slot, data, size));
}
uint32_t ExclusiveConsoleSceneList::getItemHash(const SceneSlot& slot, DataHash* hash)
{
    FORWARD(0x80000002u, getItemHash(slot, hash));
}

#undef FORWARD

} // namespace MMSFUNC
