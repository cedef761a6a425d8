#include "ConsoleLibraryLists.h"

#include <cstdio>
#include <cstring>

#include "DevCtrlAdvancedTask.h"
#include "DevCtrlCommon.h"
#include "krnl.h"
#include "krnl_services.h"
#include "olib_md5.h"
#include "scene_lists.h"

namespace DeviceControl {

namespace {

bool parseHundredths(const char* text, uint32_t* value)
{
    unsigned whole = 0, part = 0;
    char dot = 0;
    if (text == nullptr)
        return false;
    const int n = std::sscanf(text, "%u%c%2u", &whole, &dot, &part);
    if (n == 1) {
        *value = whole * 100;
        return true;
    }
    if (n != 3 || dot != '.')
        return false;
    *value = whole * 100 + part;
    return true;
}

std::string numberText(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%02u", value / 100, value % 100);
    return text;
}

} // namespace

LibraryListForNimbusConsole::LibraryListForNimbusConsole(int32_t kind, const char* title)
    : kind_(kind), title_(title ? title : "")
{
}

uint32_t LibraryListForNimbusConsole::getStoredItemCount()
{
    return uint32_t(items_.size());
}

uint32_t LibraryListForNimbusConsole::findItem(MMSFUNC::ListItemHandle* handle, const char* number)
{
    if (handle == nullptr)
        return 0x80000000;
    *handle = MMSFUNC::ListItemHandle{};
    uint32_t value = 0;
    if (!parseHundredths(number, &value) || items_.count(value) == 0)
        return 0x80000001;
    handle->index = int32_t(std::distance(items_.begin(), items_.find(value)));
    std::snprintf(handle->fileName, sizeof handle->fileName, "%s", numberText(value).c_str());
    return 0;
}

uint32_t LibraryListForNimbusConsole::getItemNumber(const MMSFUNC::ListItemHandle& handle, char* text, uint32_t size)
{
    if (!handle.isValid() || text == nullptr || std::strlen(handle.fileName) >= size)
        return 0x80000000;
    std::memcpy(text, handle.fileName, std::strlen(handle.fileName) + 1);
    return 0;
}

uint32_t LibraryListForNimbusConsole::itemDigest(const MMSFUNC::ListItemHandle& handle, MMSFUNC::DataHash* digest)
{
    uint32_t value = 0;
    if (!handle.isValid() || digest == nullptr || !parseHundredths(handle.fileName, &value) || !items_.count(value))
        return 0x80000000;
    *digest = items_[value].digest;
    return 0;
}

uint32_t LibraryListForNimbusConsole::store(const char* number, const char*, const char* title,
                                            const std::map<std::string, OVariant>&, const char*, const char*)
{
    if (!pending_.empty())
        return 0x80000006;
    uint32_t value = 0;
    if (!parseHundredths(number, &value))
        return 0x80000002;
    Item& item = items_[value];
    item.title = title ? title : "";
    uint8_t md5[16] = {};
    const std::string seed = title_ + numberText(value) + item.title;
    OLIB_MD5_CTX context;
    olib_md5Init(&context);
    olib_md5Update(&context, seed.data(), uint32_t(seed.size()));
    olib_md5Final(md5, &context);
    item.digest.set(md5, 16);
    return 0;
}

uint32_t LibraryListForNimbusConsole::recall(const MMSFUNC::ListItemHandle& handle, const char*,
                                             const std::map<std::string, OVariant>&, const char*, uint8_t, uint8_t,
                                             MMSFUNC::DataHash* digest, MMSFUNC::FieldCollection*)
{
    // The base list's recall: the item must exist (its contents are the library lists' business).
    uint32_t value = 0;
    const uint32_t answer = handle.isValid() && parseHundredths(handle.fileName, &value) && items_.count(value)
                                ? 0
                                : 0x80000001;
    if (!pending_.empty()) {
        if (pending_ == handle.fileName && (answer & 0xFFFF) != 6)
            clearPendingRecall();
    } else if ((answer & 0xFFFF) == 6 && digest) {
        pending_ = handle.fileName;
        pendingHash_ = *digest;
    }
    return answer;
}

uint32_t LibraryListForNimbusConsole::refresh()
{
    clearPendingRecall();
    return 0;
}

uint32_t LibraryListForNimbusConsole::checkModificationAfter(uint32_t elapsedMs)
{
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
