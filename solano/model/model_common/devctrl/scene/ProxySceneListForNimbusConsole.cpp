#include "ProxySceneListForNimbusConsole.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "DevCtrlCommon.h"
#include "Field.h"
#include "FieldTables.h"
#include "SceneListFunc.h"
#include "field_factories.h"
#include "krnl.h"
#include "plfu_paths.h"

namespace DeviceControl {

namespace {

// The console keeps 1000 scenes beside the initial one.
constexpr uint32_t kSceneCapacity = 1000;
// The scene-list memory's place in the console's collection.
constexpr uint32_t kSceneListField = 9;
// The setup memory, which holds the recall-safe and isolate settings.
constexpr uint32_t kSetupField = 4;

std::string sceneFolder()
{
    if (const char* folder = plfu_getFolderPath("Snapshot"))
        return folder;
    char working[1024] = {};
    if (plfu_getWorkingFolder(working, sizeof working) != 0 || working[0] == '\0')
        return {};
    return (std::filesystem::path(working) / "Snapshot").string();
}

std::unique_ptr<MMS::IField> makeSceneInfo()
{
    return std::unique_ptr<MMS::IField>(
        PlatformConstants::sceneInfoFieldFactory().createField("SceneInfo", nullptr, false));
}

} // namespace

ProxySceneListForNimbusConsole::ProxySceneListForNimbusConsole(MMSFUNC::FieldCollection* fields, MMS::IField*)
    : fields_(fields), folder_(sceneFolder()), memoryArrays_(kSceneCapacity)
{
    if (fields_ == nullptr || folder_.empty())
        return;
    auto recallSafe = std::make_unique<MMSFUNC::RecallSafeImplForNimbus>();
    if (MMS::IField* setup = fields_->getField(kSetupField);
        setup != nullptr && recallSafe->initialize(fields_, nullptr, setup) == 0 && recallSafe->refresh(nullptr) == 0)
        recallSafe_ = std::move(recallSafe);
    fieldArrays_ = std::make_unique<MMSFUNC::FieldSceneListArrays>(fields_->getField(kSceneListField));
    MMSFUNC::ISceneListArrays* arrays = fieldArrays_->isUsable() ? static_cast<MMSFUNC::ISceneListArrays*>(fieldArrays_.get())
                                                                 : &memoryArrays_;
    list_ = std::make_unique<MMSFUNC::SceneListForNimbusConsole>(fields_, folder_, arrays, makeSceneInfo);
    list_->setTimeoutReport([](const std::string& number) {
        devctrl_postConsoleError(ConsoleError::QueuedRecallDropped, number.c_str());
    });
    // Without its initial scene the list stays unset: every operation then
    // answers that there is no list, and device control reports it.
    if (list_->start() == 0)
        started_ = exclusive_.setList(list_.get(), &mutex_) == 0;
}

uint32_t ProxySceneListForNimbusConsole::resetRecallSettings(uint32_t kind)
{
    if (kind != 0 || !recallSafe_)
        return 0;
    // A recall on another thread must not see the filter half rebuilt.
    mutex_.lock();
    const uint32_t r = recallSafe_->refresh(nullptr);
    mutex_.unlock();
    return r;
}

MMSFUNC::SceneSlot ProxySceneListForNimbusConsole::slotOf(const MMSFUNC::ListItemHandle& handle)
{
    MMSFUNC::SceneSlot slot;
    if (!handle.isValid())
        return slot;
    slot.index = handle.index;
    slot.fileName = handle.fileName;
    return slot;
}

MMSFUNC::ListItemHandle ProxySceneListForNimbusConsole::handleOf(const MMSFUNC::SceneSlot& slot)
{
    MMSFUNC::ListItemHandle handle;
    if (slot.isValid() && slot.fileName.size() < sizeof handle.fileName) {
        handle.index = slot.index;
        std::memcpy(handle.fileName, slot.fileName.c_str(), slot.fileName.size() + 1);
    }
    return handle;
}

uint32_t ProxySceneListForNimbusConsole::findItem(MMSFUNC::ListItemHandle* handle, const char* number)
{
    if (handle == nullptr)
        return 0x80000000;
    *handle = handleOf(exclusive_.find(number != nullptr ? number : ""));
    return handle->isValid() ? 0 : 0x80000001;
}

uint32_t ProxySceneListForNimbusConsole::size() { return exclusive_.size(); }

MMSFUNC::ListItemHandle ProxySceneListForNimbusConsole::getItemHandle(uint32_t slot) { return handleOf(exclusive_.slotOf(slot)); }

uint32_t ProxySceneListForNimbusConsole::getItemNumber(uint32_t slot, char* text, uint32_t size)
{
    if (text == nullptr)
        return 0x80000000;
    const std::string number = exclusive_.numberOf(exclusive_.slotOf(slot));
    if (number.empty() || number.size() >= size)
        return 0x80000000;
    std::memcpy(text, number.c_str(), number.size() + 1);
    return 0;
}

uint32_t ProxySceneListForNimbusConsole::getCurrentItem(MMSFUNC::ListItemHandle* handle)
{
    if (handle == nullptr)
        return 0x80000000;
    *handle = handleOf(exclusive_.current());
    return handle->isValid() ? 0 : 0x80000000;
}

uint32_t ProxySceneListForNimbusConsole::setCurrentItem(const MMSFUNC::ListItemHandle& handle)
{
    return exclusive_.setCurrent(slotOf(handle)) == 0 ? 0 : 0x80000001;
}

bool ProxySceneListForNimbusConsole::hasValidData(const MMSFUNC::ListItemHandle& handle) { return exclusive_.isValid(slotOf(handle)); }

uint32_t ProxySceneListForNimbusConsole::getItemKind(const MMSFUNC::ListItemHandle& handle)
{
    return exclusive_.kindOf(slotOf(handle));
}

// The scene's data is read from its file by the recall itself.
bool ProxySceneListForNimbusConsole::isItemLoaded(const MMSFUNC::ListItemHandle& handle) { return hasValidData(handle); }

uint32_t ProxySceneListForNimbusConsole::convertItem(const MMSFUNC::ListItemHandle& handle, bool* converted,
                                                     uint32_t checkOnly)
{
    if (converted)
        *converted = false;
    if (!exclusive_.isValid(slotOf(handle)))
        return 0x80000001;
    return exclusive_.convertItem(slotOf(handle), converted, checkOnly != 0);
}

uint32_t ProxySceneListForNimbusConsole::removeUnreferencedFiles()
{
    const uint32_t r = exclusive_.collectUnusedFiles();
    return (r & 0x80000000u) ? r : exclusive_.removeUnusedFiles();
}

uint32_t ProxySceneListForNimbusConsole::getItemInfo(const MMSFUNC::ListItemHandle& handle, const char* path,
                                       const uint32_t* indices, uint32_t count, OVariant* value)
{
    return exclusive_.getInfo(slotOf(handle), path, indices, count, value);
}

uint32_t ProxySceneListForNimbusConsole::setItemInfo(const MMSFUNC::ListItemHandle& handle, const char* path,
                                       const uint32_t* indices, uint32_t count, const OVariant& value)
{
    return exclusive_.setInfo(slotOf(handle), path, indices, count, value);
}

uint32_t ProxySceneListForNimbusConsole::setItemInfos(const MMSFUNC::ListItemHandle& handle,
                                                      std::vector<MMSFUNC::SceneInfoChange>& changes)
{
    return exclusive_.setInfos(slotOf(handle), changes);
}

uint32_t ProxySceneListForNimbusConsole::loadItem(const MMSFUNC::ListItemHandle& handle) { return exclusive_.loadItem(slotOf(handle)); }

uint32_t ProxySceneListForNimbusConsole::writeItem(const MMSFUNC::ListItemHandle& handle)
{
    return exclusive_.writeItem(slotOf(handle));
}

uint32_t ProxySceneListForNimbusConsole::changeNumber(const MMSFUNC::ListItemHandle& handle, const char* newNumber)
{
    if (newNumber == nullptr)
        return 0x80000002;
    return exclusive_.changeNumber(slotOf(handle), newNumber);
}

uint32_t ProxySceneListForNimbusConsole::store(const char* number, const char* first, const char* second, uint32_t, uint32_t,
                                 uint32_t, const SceneStoreRecord& record, const SceneStoreFlags&)
{
    if (number == nullptr)
        return 0x80000002;
    // A scene always has a title: the number stands in for a missing one.
    const std::string title = first != nullptr && first[0] != '\0' ? first : number;
    // The record's second word asks for "Mixing" as the overlay makes it sound.
    const bool withOverlay = record.words[1] != 0;
    const uint32_t r = exclusive_.store(number, title, second != nullptr ? second : "", "", withOverlay);
    if ((r & 0x80000000u) == 0)
        devctrl_log(3, 0, r == 1 ? "Scene %s updated" : "Scene %s stored", number);
    return r == 1 ? 0 : r;
}

uint32_t ProxySceneListForNimbusConsole::sendRecall(const std::string& number, const SceneRecallRequest& request)
{
    // The payload follows the message's 12-byte head: the kind at 16, the
    // number at 20, the title at 148 (72 characters and a terminator), the
    // preview and second flags at 221 and 222, the request's parameter at 224.
    KRNL_COMMAND command{};
    command.size = KRNL_COMMAND_SIZE;
    command.commandWord = uint16_t(kTaskDevctrl << 8 | 1);
    uint8_t* p = command.payload;
    p[4] = 1;  // mode 1: recall
    std::memcpy(p + 8, number.c_str(), std::min<size_t>(number.size() + 1, 8));
    if (const auto* title = static_cast<const char*>(request.first))
        std::memcpy(p + 136, title, strnlen(title, 72));
    p[209] = request.flag;
    p[210] = request.option;
    std::memcpy(p + 212, &request.zeros[0], 4);
    return krnl_sendCommand(kernelMailbox_, request.replyMailbox, &command, nullptr) == KRNL_DELIVERED ? 0
                                                                                                        : 0x80000014;
}

uint32_t ProxySceneListForNimbusConsole::requestRecall(const MMSFUNC::ListItemHandle& handle, const SceneRecallRequest& request)
{
    if (!handle.isValid())
        return 0x80000001;
    const bool step = UISnapshotAccessFunc::getRecallDirection(handle.fileName) != 255;
    const std::string asked = step ? std::string(handle.fileName) : exclusive_.numberOf(slotOf(handle));
    if (asked.empty())
        return 0x80000001;
    // A scene whose file a load left out has nothing to recall: refused now,
    // not after a wait for a recall that cannot happen.
    if (!step && !exclusive_.hasFile(slotOf(handle)))
        return 0x8000000E;
    std::string number;
    const uint32_t r = exclusive_.queueRecall(asked, "", &number);
    if (r == 6)
        return 0;  // waits for the recall in progress
    if (r != 0)
        return r;
    // Sent with the list's lock let go: device control takes the list to
    // carry the recall out.
    const uint32_t sent = sendRecall(number, request);
    if (sent != 0)
        exclusive_.clearRecallQueue();
    return sent;
}

uint32_t ProxySceneListForNimbusConsole::recallWithoutQueuing(const MMSFUNC::ListItemHandle& handle, uint16_t, uint32_t taskId)
{
    const std::string number = exclusive_.numberOf(slotOf(handle));
    if (number.empty() || number.size() >= 8)
        return 0x80000000;
    int32_t replyMailbox = 0;
    {
        std::lock_guard<std::mutex> rows(krnl_taskTableLock());
        int32_t index = -1;
        if (krnl_findTaskEntry(&index, int32_t(taskId), krnl_getTaskTable()) == 0 && index >= 0)
            replyMailbox = krnl_getTaskTable()[index].replyMailbox;
    }
    if (replyMailbox == 0)
        return 0x80000000;
    SceneRecallRequest request;
    request.replyMailbox = uint16_t(replyMailbox);
    return sendRecall(number, request) == 0 ? 0 : 0x80000000;
}

uint32_t ProxySceneListForNimbusConsole::recallItem(const MMSFUNC::ListItemHandle& handle, uint16_t, const SceneRecallParameters&,
                                      char* followUp, uint32_t followUpSize, MMSFUNC::FieldCollection*)
{
    if (followUp && followUpSize)
        followUp[0] = '\0';
    // The settings are read at the recall itself: a change made just before
    // it may not have reached resetRecallSettings yet.
    resetRecallSettings(0);
    const uint32_t r = exclusive_.recall(slotOf(handle), recallSafe_.get(), nullptr);
    if (r != 0) {
        exclusive_.clearRecallQueue();
        return r == 0x80000001 ? r : 0x80000000;
    }
    const std::string next = exclusive_.takeNextRequest();
    if (followUp && followUpSize > next.size())
        std::memcpy(followUp, next.c_str(), next.size() + 1);
    return 0;
}

uint32_t ProxySceneListForNimbusConsole::recallUndo(uint32_t, uint32_t) { return exclusive_.recallUndo(); }

uint32_t ProxySceneListForNimbusConsole::clearRecallUndo() { return exclusive_.clearRecallUndo(); }

uint32_t ProxySceneListForNimbusConsole::refresh(uint32_t) { return exclusive_.refresh(); }

uint32_t ProxySceneListForNimbusConsole::checkModificationAfter(uint32_t elapsedMs)
{
    return exclusive_.checkModification(elapsedMs);
}

uint32_t ProxySceneListForNimbusConsole::clearRecallQueue() { return exclusive_.clearRecallQueue(); }

uint32_t ProxySceneListForNimbusConsole::startWatching() { return exclusive_.startWatching(); }

uint32_t ProxySceneListForNimbusConsole::stopWatching() { return exclusive_.stopWatching(); }

uint32_t ProxySceneListForNimbusConsole::doDeferredWork() { return exclusive_.processRecallUndo(); }

uint32_t ProxySceneListForNimbusConsole::requestRecallUndoCapture(bool recompute)
{
    return exclusive_.requestRecallUndoCapture(recompute);
}

uint32_t ProxySceneListForNimbusConsole::paste(const MMSFUNC::ListItemHandle& handle, const void* pasteData, uint32_t option)
{
    if (!started_)
        return 0x80000002;
    auto* source = static_cast<MMSFUNC::GlobalPasteSettingData*>(const_cast<void*>(pasteData));
    std::lock_guard<MMSFUNC::RecursiveMutex> lock(mutex_);
    return list_->applyItemData(slotOf(handle), source, option);
}

uint32_t ProxySceneListForNimbusConsole::prefetch(bool reload, uint32_t kind, const char* number, uint32_t mode, uint32_t,
                                    uintptr_t cancel, FILECACHE::IMBDFObserver* observer)
{
    if (!started_)
        return 0x80000002;
    if (number == nullptr)
        return 0x80000001;
    const auto* abort = reinterpret_cast<const FILECACHE::AbortFlag*>(cancel);
    // The list stays locked while the file is read: a recall meanwhile
    // waits for the data instead of reading the file a second time.
    std::lock_guard<MMSFUNC::RecursiveMutex> lock(mutex_);
    return list_->prefetchItem(reload, kind, number, mode, abort, observer);
}

bool ProxySceneListForNimbusConsole::isPrefetched(const std::string& number)
{
    if (!started_)
        return false;
    std::lock_guard<MMSFUNC::RecursiveMutex> lock(mutex_);
    return list_->isPrefetched(number);
}

uint32_t ProxySceneListForNimbusConsole::getQueuedNumber(char* number8)
{
    if (number8 == nullptr)
        return 0x80000000;
    const std::string pending = exclusive_.pendingNumber();
    if (pending.empty() || pending.size() >= 8)
        return 0x80000000;
    std::memcpy(number8, pending.c_str(), pending.size() + 1);
    return 0;
}

} // namespace DeviceControl
