#include "ConsoleLibraryLists.h"

#include <cstdio>
#include <cstring>

#include "DevCtrlAdvancedTask.h"
#include "DevCtrlCommon.h"
#include "krnl.h"
#include "krnl_services.h"
#include "LibraryKind.h"
#include "librarylist/LibraryList.h"
#include "scene_lists.h"

namespace DeviceControl {

LibraryListForNimbusConsole::LibraryListForNimbusConsole(int32_t kind, const char* title)
    : kind_(kind), title_(title ? title : "")
{
}

LibraryListForNimbusConsole::~LibraryListForNimbusConsole() = default;

uint32_t LibraryListForNimbusConsole::removeUnreferencedFiles()
{
    if (!entries_)
        return 0;  // a kind without a list of its own keeps no files
    const uint32_t r = entries_->collectUnusedFiles();
    return (r & 0x80000000u) ? r : entries_->removeUnusedFiles();
}

uint32_t LibraryListForNimbusConsole::attach(MMSFUNC::FieldCollection* fields, const char* presetRoot,
                                             MMSFUNC::FieldFactory* infoFactory,
                                             MMSFUNC::ISceneFilterImpl* recallFilter)
{
    const MMSFUNC::LibraryKindInfo* info = kind_ >= 0 ? MMSFUNC::getLibraryKindInfo(uint32_t(kind_)) : nullptr;
    if (info == nullptr)
        return 0x80000000;
    const bool builtIn = kind_ >= 81 && kind_ <= 90;
    if (!builtIn && (info->shortName == nullptr || presetRoot == nullptr || *presetRoot == '\0'))
        return 0x80000000;
    const std::string folder = builtIn ? std::string() : std::string(presetRoot) + "/" + info->shortName;
    return attachFolder(fields, builtIn ? nullptr : folder.c_str(), infoFactory, recallFilter);
}

uint32_t LibraryListForNimbusConsole::attachFolder(MMSFUNC::FieldCollection* fields, const char* folderPath,
                                                   MMSFUNC::FieldFactory* infoFactory,
                                                   MMSFUNC::ISceneFilterImpl* recallFilter)
{
    const MMSFUNC::LibraryKindInfo* info = kind_ >= 0 ? MMSFUNC::getLibraryKindInfo(uint32_t(kind_)) : nullptr;
    if (entries_ || fields == nullptr || info == nullptr)
        return 0x80000000;
    const bool builtIn = kind_ >= 81 && kind_ <= 90;
    if (!builtIn && (info->shortName == nullptr || folderPath == nullptr || *folderPath == '\0'))
        return 0x80000000;
    const std::string folder = builtIn ? std::string() : std::string(folderPath);
    auto entries = std::make_unique<MMSFUNC::LibraryListForNimbus>();
    const uint32_t r = entries->initialize(kind_, fields, recallFilter, infoFactory, folder,
                                           builtIn ? 999 : info->itemLimit, nullptr);
    if (r & 0x80000000u)
        return r;
    entries_ = std::move(entries);
    clearPendingRecall();
    return 0;
}

std::vector<std::string> LibraryListForNimbusConsole::lastRecallLeftOut() const
{
    return entries_ ? entries_->lastRecallLeftOut() : std::vector<std::string>();
}

uint32_t LibraryListForNimbusConsole::getStoredItemCount()
{
    return entries_ ? entries_->getStoredItemCount() : 0;
}

uint32_t LibraryListForNimbusConsole::findItem(MMSFUNC::ListItemHandle* handle, const char* number)
{
    if (handle == nullptr)
        return 0x80000000;
    if (entries_)
        return entries_->findItem(handle, number);
    *handle = MMSFUNC::ListItemHandle{};
    return 0x80000001;
}

uint32_t LibraryListForNimbusConsole::getItemNumber(const MMSFUNC::ListItemHandle& handle, char* text, uint32_t size)
{
    if (!entries_)
        return 0x80000000;
    const std::string number = entries_->getItemNumber(handle);
    if (number.empty() || text == nullptr || number.size() >= size)
        return 0x80000000;
    std::memcpy(text, number.c_str(), number.size() + 1);
    return 0;
}

uint32_t LibraryListForNimbusConsole::itemDigest(const MMSFUNC::ListItemHandle& handle, MMSFUNC::DataHash* digest)
{
    const MMSFUNC::DataHash* own = entries_ ? entries_->itemDigest(handle) : nullptr;
    if (own == nullptr || digest == nullptr)
        return 0x80000000;
    *digest = *own;
    return 0;
}

uint32_t LibraryListForNimbusConsole::store(const char* number, const char* kindText, const char* title,
                                            const std::map<std::string, OVariant>& placeholders,
                                            const char* presetType, const char* presetOption)
{
    if (!pending_.empty())
        return 0x80000006;
    if (!entries_)
        return 0x80000000;
    return entries_->store(number, kindText, 0, title, 0, &placeholders, presetType, presetOption, 0, 0, 0, 0);
}

uint32_t LibraryListForNimbusConsole::recall(const MMSFUNC::ListItemHandle& handle, const char* kindText,
                                             const std::map<std::string, OVariant>& placeholders,
                                             const char* presetType, uint8_t, uint8_t, MMSFUNC::DataHash* digest,
                                             MMSFUNC::FieldCollection* fields)
{
    if (!entries_)
        return 0x80000001;
    // The digest the request was made with: another version of the entry
    // answers 6 and recalls nothing.
    const uint32_t answer = entries_->recallExpecting(handle, kindText, &placeholders, presetType,
                                                      digest != nullptr && digest->isSet() ? digest : nullptr, fields);
    // Requests in flight are known by the entry's number.
    char number[48] = {};
    const std::string key = getItemNumber(handle, number, sizeof number) == 0 ? number : "";
    if (!pending_.empty()) {
        if (pending_ == key && (answer & 0xFFFF) != 6)
            clearPendingRecall();
    } else if ((answer & 0xFFFF) == 6 && digest) {
        pending_ = key;
        pendingHash_ = *digest;
    }
    return answer;
}

uint32_t LibraryListForNimbusConsole::refresh()
{
    clearPendingRecall();
    return entries_ ? entries_->refresh(true) : 0;
}

uint32_t LibraryListForNimbusConsole::startWatching()
{
    return entries_ ? entries_->startWatching() : refresh();
}

uint32_t LibraryListForNimbusConsole::stopWatching()
{
    return entries_ ? entries_->stopWatching() : 0;
}

uint32_t LibraryListForNimbusConsole::checkModificationAfter(uint32_t elapsedMs)
{
    if (entries_)
        entries_->checkModification();
    if (!pending_.empty())
        waited_ += elapsedMs;
    else
        waited_ = 0;
    if (waited_ > kRecallTimeoutMs) {
        if (!pending_.empty()) {
            devctrl_postConsoleError(ConsoleError::LibraryRecallTimeout, pending_.c_str());
            dbgPrint("Recall[%s] Timeout Error\n", pending_.c_str());
        }
        clearPendingRecall();
    }
    return 0;
}

uint32_t LibraryListForNimbusConsole::store(const char* number, const char* channelType, uint32_t a, const char* title,
                                            uint32_t b, const MMSFUNC::LibraryChannelMap* map, const char* presetType,
                                            const char* presetOption, uint32_t c, uint32_t d, uint32_t sender,
                                            uint32_t e)
{
    if (!pending_.empty())
        return 0x80000006;
    if (!entries_)
        return 0x80000000;
    return entries_->store(number, channelType, a, title, b, map, presetType, presetOption, c, d, sender, e);
}

uint32_t LibraryListForNimbusConsole::recall(const MMSFUNC::ListItemHandle& handle, const char* firstName, uint32_t,
                                             uint32_t, const MMSFUNC::LibraryChannelMap* map, const char* secondName,
                                             uint32_t, uint32_t, const MMSFUNC::LibraryRecallRecord* record,
                                             void* alternativeFields)
{
    if (map == nullptr || record == nullptr)
        return 0x80000000;
    return recall(handle, firstName, *map, secondName, record->first, record->second, nullptr,
                  static_cast<MMSFUNC::FieldCollection*>(alternativeFields));
}

uint32_t LibraryListForNimbusConsole::loadItem(const MMSFUNC::ListItemHandle& handle)
{
    return entries_ ? entries_->loadItem(handle) : 0x80000000;
}

uint32_t LibraryListForNimbusConsole::writeItem(const MMSFUNC::ListItemHandle& handle)
{
    return entries_ ? entries_->writeItem(handle) : 0x80000000;
}

uint32_t LibraryListForNimbusConsole::setItemInfo(const MMSFUNC::ListItemHandle& handle, const char* key,
                                                  const uint32_t* indices, uint32_t count, const OVariant& value,
                                                  uint32_t sender)
{
    return entries_ ? entries_->setItemInfo(handle, key, indices, count, value, sender) : 0x80000000;
}

uint32_t LibraryListForNimbusConsole::getItemInfo(const MMSFUNC::ListItemHandle& handle, const char* key,
                                                  const uint32_t* indices, uint32_t count, OVariant* value,
                                                  uint32_t* result)
{
    return entries_ ? entries_->getItemInfo(handle, key, indices, count, value, result) : 0x80000000;
}

uint32_t LibraryListForNimbusConsole::getItemFileName(const MMSFUNC::ListItemHandle& handle, std::string* name)
{
    return entries_ ? entries_->getItemFileName(handle, name) : 0x80000000;
}

uint32_t LibraryListForNimbusConsole::markPendingRecall(const char* number, const MMSFUNC::ListItemHandle& handle,
                                                        MMSFUNC::DataHash* hash)
{
    if (!handle.isValid())
        return 0x80000001;
    MMSFUNC::DataHash digest;
    if (itemDigest(handle, &digest) != 0)
        return 0x80000000;
    if (hash)
        *hash = digest;
    if (!pending_.empty() && pending_ != (number ? number : ""))
        clearPendingRecall();
    pending_ = number ? number : "";
    pendingHash_ = digest;
    return 0;
}

uint32_t LibraryListForNimbusConsole::clearPendingRecall()
{
    pending_.clear();
    pendingHash_.clear();
    waited_ = 0;
    return 0;
}

template <class Call>
uint32_t LibraryListForNimbusConsoleWithCommunicator::locked(Call call)
{
    if (inner_ == nullptr || mutex_ == nullptr)
        return 0x80000002;
    const uint32_t r = mutex_->lock();
    if (r != 0)
        return r;
    const uint32_t answer = call();
    mutex_->unlock();
    return answer;
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::getStoredItemCount()
{
    return locked([&] { return inner_->getStoredItemCount(); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::findItem(MMSFUNC::ListItemHandle* handle, const char* number)
{
    return locked([&] { return inner_->findItem(handle, number); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::getItemNumber(const MMSFUNC::ListItemHandle& handle, char* text,
                                                                    uint32_t size)
{
    return locked([&] { return inner_->getItemNumber(handle, text, size); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::itemDigest(const MMSFUNC::ListItemHandle& handle,
                                                                 MMSFUNC::DataHash* digest)
{
    return locked([&] { return inner_->itemDigest(handle, digest); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::store(const char* number, const char* kindText,
                                                            const char* title,
                                                            const std::map<std::string, OVariant>& placeholders,
                                                            const char* presetType, const char* presetOption)
{
    return locked([&] { return inner_->store(number, kindText, title, placeholders, presetType, presetOption); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::recall(const MMSFUNC::ListItemHandle& handle,
                                                             const char* kindText,
                                                             const std::map<std::string, OVariant>& placeholders,
                                                             const char* presetType, uint8_t firstFlag,
                                                             uint8_t secondFlag, MMSFUNC::DataHash*,
                                                             MMSFUNC::FieldCollection*)
{
    return locked([&]() -> uint32_t {
        char number[16] = {};
        if (inner_->getItemNumber(handle, number, sizeof number) != 0)
            return 0x80000000;
        LibraryRecallRequest request;
        request.kind = 0;
        request.libraryKind = inner_->libraryKind();
        request.number = number;
        request.name = kindText ? kindText : "";
        request.placeholders = placeholders;
        request.destination = presetType ? presetType : "";
        request.firstFlag = firstFlag;
        request.secondFlag = secondFlag;
        const LibraryListForNimbusConsole::PendingState before = inner_->pendingState();
        const uint32_t marked = inner_->markPendingRecall(number, handle, &request.digest);
        if (marked != 0)
            return marked;
        LibraryRecallMailbox& mailbox = LibraryRecallMailbox::getInstance();
        if (!mailbox.isStarted() || mailbox.put(request) != 0) {
            // Refused: this recall is not in flight, so it blocks no store;
            // one that was in flight before stays so.
            inner_->restorePendingState(before);
            return 0x80000000;
        }
        krnl_postEvent(kTaskDevctrl, kEventLibraryRecall);
        return 0;
    });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::removeUnreferencedFiles()
{
    return locked([&] { return inner_->removeUnreferencedFiles(); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::refresh()
{
    return locked([&] { return inner_->refresh(); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::checkModificationAfter(uint32_t elapsedMs)
{
    return locked([&] { return inner_->checkModificationAfter(elapsedMs); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::stopWatching()
{
    return locked([&] { return inner_->stopWatching(); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::startWatching()
{
    return locked([&] { return inner_->startWatching(); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::updateListInfo()
{
    return locked([&] { return inner_->updateListInfo(); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::store(const char* number, const char* channelType, uint32_t a,
                                                            const char* title, uint32_t b,
                                                            const MMSFUNC::LibraryChannelMap* map,
                                                            const char* presetType, const char* presetOption,
                                                            uint32_t c, uint32_t d, uint32_t sender, uint32_t e)
{
    return locked([&] {
        return inner_->store(number, channelType, a, title, b, map, presetType, presetOption, c, d, sender, e);
    });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::recall(const MMSFUNC::ListItemHandle& handle,
                                                             const char* firstName, uint32_t, uint32_t,
                                                             const MMSFUNC::LibraryChannelMap* map,
                                                             const char* secondName, uint32_t, uint32_t,
                                                             const MMSFUNC::LibraryRecallRecord* record, void*)
{
    if (inner_ == nullptr || mutex_ == nullptr)
        return 0x80000002;
    if (map == nullptr || record == nullptr)
        return 0x80000000;
    return recall(handle, firstName, *map, secondName, record->first, record->second, nullptr, nullptr);
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::loadItem(const MMSFUNC::ListItemHandle& handle)
{
    return locked([&] { return inner_->loadItem(handle); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::writeItem(const MMSFUNC::ListItemHandle& handle)
{
    return locked([&] { return inner_->writeItem(handle); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::setItemInfo(const MMSFUNC::ListItemHandle& handle,
                                                                  const char* key, const uint32_t* indices,
                                                                  uint32_t count, const OVariant& value,
                                                                  uint32_t sender)
{
    return locked([&] { return inner_->setItemInfo(handle, key, indices, count, value, sender); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::getItemInfo(const MMSFUNC::ListItemHandle& handle,
                                                                  const char* key, const uint32_t* indices,
                                                                  uint32_t count, OVariant* value, uint32_t* result)
{
    return locked([&] { return inner_->getItemInfo(handle, key, indices, count, value, result); });
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::getItemFileName(const MMSFUNC::ListItemHandle& handle,
                                                                      std::string* name)
{
    return locked([&] { return inner_->getItemFileName(handle, name); });
}

bool LibraryListForNimbusConsoleWithCommunicator::hasRecallInFlight()
{
    bool pending = false;
    locked([&] {
        pending = inner_->getPendingRecall() != nullptr;
        return 0u;
    });
    return pending;
}

bool LibraryListForNimbusConsoleWithCommunicator::isPendingRecall(const char* number)
{
    bool pending = false;
    locked([&] {
        const char* p = inner_->getPendingRecall();
        pending = p && number && std::strcmp(p, number) == 0;
        return 0u;
    });
    return pending;
}

uint32_t LibraryListForNimbusConsoleWithCommunicator::clearPendingRecall()
{
    return locked([&] { return inner_->clearPendingRecall(); });
}

} // namespace DeviceControl
