// Prefetch of scene data: the candidate lists of the remote-information
// memory feed a bounded waiting list, whose scenes the prefetch task reads
// into the scene list's store one at a time.
#include <cstring>

#include "DevCtrlAdvancedTask.h"
#include "DevCtrlCommon.h"
#include "PrefetchedSceneList.h"
#include "ProxySceneListForNimbusConsole.h"
#include "olib_OVariant.h"

namespace DeviceControl {

namespace {

constexpr uint32_t kQuota[3] = {4, 5, 4};
constexpr int32_t kStock = 3;
constexpr int32_t kPrefetchEventFlag = 25;

struct KindPath {
    uint32_t ids[5] = {};
    uint32_t count = 0;
    uint32_t length = 0;
};

bool sameNumber(const char* a, const char* b)
{
    return std::strncmp(a, b, 8) == 0;
}

} // namespace

// --- the waiting list ------------------------------------------------------------------

bool DevCtrlAdvancedTask::PrefetchWaitingList::evictUnmarked(int32_t kind, char* number, int32_t* evictedKind)
{
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].kind != kind || entries_[i].front)
            continue;
        std::memcpy(number, entries_[i].number, 8);
        *evictedKind = entries_[i].kind;
        entries_.erase(entries_.begin() + long(i));
        return true;
    }
    return false;
}

bool DevCtrlAdvancedTask::PrefetchWaitingList::evictOldestOfKind(int32_t kind, char* number, int32_t* evictedKind)
{
    return evictUnmarked(kind, number, evictedKind);
}

uint32_t DevCtrlAdvancedTask::PrefetchWaitingList::add(const char* number, int32_t kind, bool front, char* evicted,
                                                       int32_t* evictedKind)
{
    const bool wasEmpty = entries_.empty();
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].kind == kind && std::strcmp(entries_[i].number, number) == 0) {
            entries_.erase(entries_.begin() + long(i));
            break;
        }
    if (front)
        for (PrefetchEntry& e : entries_)
            e.front = 0;
    auto ofKind = [&] {
        uint32_t n = 0;
        for (const PrefetchEntry& e : entries_)
            n += e.kind == kind;
        return n;
    };
    char lastNumber[9] = {};
    int32_t lastKind = -1;
    if (kind == kStock) {
        while (entries_.size() >= kCapacity)
            if (!evictUnmarked(kStock, lastNumber, &lastKind))
                return 0x80000007;
    } else if (kind >= 0 && kind < 3) {
        const uint32_t quota = kQuota[kind];
        if (ofKind() < quota)
            while (entries_.size() >= kCapacity && evictUnmarked(kStock, lastNumber, &lastKind)) {
            }
        while (ofKind() >= quota || entries_.size() >= kCapacity) {
            if (evictUnmarked(kind, lastNumber, &lastKind))
                continue;
            if (entries_.empty())
                return 0x80000007;
            const size_t at = entries_[0].front && entries_.size() > 1 ? 1 : 0;
            std::memcpy(lastNumber, entries_[at].number, 8);
            lastKind = entries_[at].kind;
            entries_.erase(entries_.begin() + long(at));
        }
    } else {
        return 0x80000007;
    }
    PrefetchEntry entry;
    std::strncpy(entry.number, number, 8);
    entry.kind = kind;
    entry.front = front ? 1 : 0;
    if (front)
        entries_.insert(entries_.begin(), entry);
    else
        entries_.push_back(entry);
    if (evicted)
        std::memcpy(evicted, lastKind >= 0 ? lastNumber : "\0\0\0\0\0\0\0\0", 8);
    if (evictedKind)
        *evictedKind = lastKind;
    return wasEmpty ? 1 : 0;
}

uint32_t DevCtrlAdvancedTask::PrefetchWaitingList::removeKind(int32_t kind)
{
    uint32_t removed = 0;
    for (size_t i = entries_.size(); i > 0; --i)
        if (entries_[i - 1].kind == kind) {
            entries_.erase(entries_.begin() + long(i - 1));
            ++removed;
        }
    return removed;
}

DevCtrlAdvancedTask::PrefetchEntry DevCtrlAdvancedTask::PrefetchWaitingList::popFront()
{
    if (entries_.empty())
        return PrefetchEntry{};
    PrefetchEntry e = entries_.front();
    entries_.erase(entries_.begin());
    return e;
}

// --- the current prefetch ----------------------------------------------------------------

uint32_t DevCtrlAdvancedTask::beginPrefetch(const char* number, int32_t kind)
{
    switch (prefetch_.state) {
    case 0:
        if (number == nullptr || std::strlen(number) > 7)
            return 0x80000002;
        std::memset(prefetch_.number, 0, sizeof prefetch_.number);
        std::strncpy(prefetch_.number, number, 7);
        prefetch_.kind = kind;
        break;
    case 4:
        if (number != nullptr)
            return 0x80000002;
        break;
    default:
        return 0x80000004;
    }
    prefetch_.stop = false;
    prefetch_.state = 1;
    return 0;
}

// A named cancel stops the prefetch when it is of that kind and that scene;
// either way the current prefetch ends up cancelled.
uint32_t DevCtrlAdvancedTask::cancelPrefetch(const char* number, int32_t kind)
{
    switch (prefetch_.state) {
    case 1:
    case 2: {
        const bool stop = number == nullptr || (kind == prefetch_.kind && sameNumber(number, prefetch_.number));
        if (stop) {
            prefetch_.stop = true;
            prefetch_.state = 3;
        }
        prefetch_.state = 5;
        return stop ? 1 : 0;
    }
    case 3:
        prefetch_.state = 5;
        return 0;
    case 4:
        std::memset(prefetch_.number, 0, sizeof prefetch_.number);
        prefetch_.stop = false;
        prefetch_.state = 0;
        return 0;
    case 0:
    case 5:
        return 0;
    default:
        return 0x80000004;
    }
}

uint32_t DevCtrlAdvancedTask::finishPrefetch()
{
    switch (prefetch_.state) {
    case 1:
    case 2:
    case 3:
        prefetch_.state = 4;
        break;
    case 5:
        std::memset(prefetch_.number, 0, sizeof prefetch_.number);
        prefetch_.state = 0;
        break;
    default:
        return 0x80000004;
    }
    prefetch_.stop = false;
    return 0;
}

// The kernel's answers that say the request never reached the prefetch task.
// A request left without an answer may still run, so it stays current.
bool DevCtrlAdvancedTask::prefetchNeverStarted(uint32_t sent)
{
    switch (sent) {
    case KRNL_E_ARGUMENT:
    case KRNL_E_TERMINATED:
    case KRNL_E_REQUEST:
    case KRNL_E_REFUSED:
    case KRNL_E_MODE:
    case KRNL_E_SIZE:
    case KRNL_E_FULL:
    case KRNL_E_UNKNOWN:
        return true;
    default:
        return false;
    }
}

uint32_t DevCtrlAdvancedTask::startNextPrefetch()
{
    if (recallBusy_) {
        if (!krnl_isTimeoutExpired(&recallTimeout_))
            return 0x8000000A;
        recallBusy_ = 0;
    }
    if (prefetch_.state == 4) {
        prefetch_.stop = false;
        prefetch_.state = 1;
    } else if (prefetch_.state != 0) {
        return 0x80000004;
    } else {
        if (waiting_.size() == 0)
            return 0x80000006;
        const PrefetchEntry next = waiting_.popFront();
        if (next.number[0] == '\0')
            return 0x80000006;
        beginPrefetch(next.number, next.kind);
    }
    KRNL_COMMAND command{};
    command.size = KRNL_COMMAND_SIZE;
    command.commandWord = 0x1501;
    PREFETCH_REQUEST request{};
    request.sceneNumber = prefetch_.number;
    request.sceneList = sceneList_.get();
    request.cancel = reinterpret_cast<uintptr_t>(&prefetch_.stop);
    request.kind = uint32_t(prefetch_.kind);
    request.requester = uint16_t(taskId_);
    request.passed = uint32_t(taskId_);
    request.completedBits = kEventPrefetchDone;
    request.abortedBits = kEventPrefetchStopped;
    request.eventFlag = kPrefetchEventFlag;
    std::memcpy(command.payload, &request, sizeof request);
    const uint32_t sent = krnl_sendCommand(supervisorMailbox_, replyMailbox_, &command, nullptr);
    if (prefetchNeverStarted(sent)) {
        // Nothing will report on this prefetch: a recall must not wait for it.
        devctrl_log(2, 0, "Prefetch of scene %s was not started (0x%08X)", prefetch_.number, unsigned(sent));
        std::memset(prefetch_.number, 0, sizeof prefetch_.number);
        prefetch_.stop = false;
        prefetch_.state = 0;
        return sent;
    }
    return 0;
}

// The prefetch task posts its answer to this task's own event flag too; that
// copy decides, since a recall that waited may have taken the other already.
uint32_t DevCtrlAdvancedTask::prefetchReported(uint32_t events)
{
    uint32_t pattern = 0;
    oswrap_pollEventFlag(&pattern, kPrefetchEventFlag, kEventPrefetchDone | kEventPrefetchStopped, 1);
    pattern = events;
    if (pattern & kEventPrefetchDone) {
        if (prefetch_.state == 1 || prefetch_.state == 2 || prefetch_.state == 3 || prefetch_.state == 5) {
            std::memset(prefetch_.number, 0, sizeof prefetch_.number);
            prefetch_.stop = false;
            prefetch_.state = 0;
        }
    } else if (pattern & kEventPrefetchStopped) {
        finishPrefetch();
    }
    return startNextPrefetch();
}

// The console waits here without an end; a prefetch task that never answers
// would stop device control, file requests included, so the wait is bounded.
uint32_t DevCtrlAdvancedTask::waitForPrefetch(const char* number)
{
    if (prefetch_.state != 1)
        return 0;
    if (number == nullptr || !sameNumber(number, prefetch_.number)) {
        dbgPrint("STOP %s\n", prefetch_.number);
        prefetch_.stop = true;
        prefetch_.state = 3;
        return 0;
    }
    dbgPrint("WAIT %s\n", prefetch_.number);
    OSWRAP_TIMEOUT deadline{};
    krnl_startTimeout(prefetchWaitMs_, &deadline);
    for (;;) {
        uint32_t pattern = 0;
        if (oswrap_pollEventFlag(&pattern, kPrefetchEventFlag, kEventPrefetchDone | kEventPrefetchStopped, 1) == 0
            && (pattern & (kEventPrefetchDone | kEventPrefetchStopped)))
            break;
        if (krnl_isTimeoutExpired(&deadline)) {
            devctrl_log(2, 0, "Prefetch of scene %s did not answer in time", prefetch_.number);
            break;
        }
        oswrap_sleep(2);
    }
    prefetch_.state = 2;
    return 0;
}

// --- candidates -------------------------------------------------------------------------------

uint32_t DevCtrlAdvancedTask::compactSceneNumbers(uint32_t elementSize, char* buffer, uint32_t count)
{
    if (buffer == nullptr || elementSize == 0)
        return 0;
    uint32_t distinct = 0;
    int64_t hole = -1;
    for (uint32_t i = 0; i < count; ++i) {
        char* e = buffer + size_t(i) * elementSize;
        if (e[0] == '\0') {
            if (hole < 0)
                hole = i;
            continue;
        }
        for (uint32_t j = i + 1; j < count; ++j) {
            char* later = buffer + size_t(j) * elementSize;
            if (std::memcmp(later, e, elementSize) == 0)
                std::memset(later, 0, elementSize);
        }
        if (hole >= 0) {
            char* target = buffer + size_t(hole) * elementSize;
            std::memcpy(target, e, elementSize);
            target[elementSize - 1] = '\0';
            std::memset(e, 0, elementSize);
            int64_t next = hole + 1;
            while (next < int64_t(count) && buffer[size_t(next) * elementSize] != '\0')
                ++next;
            hole = next <= int64_t(i) ? next : int64_t(i);
        }
        ++distinct;
    }
    return distinct;
}

uint32_t DevCtrlAdvancedTask::readPrefetchCandidates(bool forced, MMS::IField* field)
{
    if (field == nullptr)
        return 0x80000000;
    static KindPath paths[kPrefetchCandidateKindCount];
    uint32_t r = 0;
    for (uint32_t kind = 0; kind < kPrefetchCandidateKindCount; ++kind) {
        KindPath& p = paths[kind];
        if (p.count == 0) {
            const char* path = kPrefetchCandidateKinds[kind].path;
            if (field->getNodeIds(p.ids, &p.count, 5, nullptr, path, uint32_t(std::strlen(path))) != 0) {
                p.count = 0;
                continue;
            }
            if (p.count > 2 && field->getArraySizeById(&p.length, nullptr, p.ids, 3) != 0)
                p.length = 0;
        }
        r = refreshCandidateKind(field, p.ids, p.count, kind, forced, 2, p.length);
    }
    return r;
}

uint32_t DevCtrlAdvancedTask::refreshCandidateKind(MMS::IField* field, const uint32_t* ids, uint32_t idCount,
                                                   uint32_t kind, bool forced, uint32_t levelIndex,
                                                   uint32_t arrayLength)
{
    if (!forced) {
        uint8_t changed = 0;
        field->checkChangedFlags(&changed, nullptr, ids, nullptr, idCount, 0, uint32_t(taskId_));
        if (!changed)
            return 0;
    }
    if (arrayLength == 0 || idCount == 0 || idCount > 5 || levelIndex >= idCount)
        return 0x80000003;
    std::vector<char> buffer(size_t(arrayLength) * 8, '\0');
    for (uint32_t i = 0; i < arrayLength; ++i) {
        uint32_t idx[5] = {};
        idx[levelIndex] = i;
        OVariant v;
        const uint32_t r = field->getPrmById(&v, nullptr, nullptr, ids, idx, idCount, false, uint32_t(taskId_));
        if (r & 0x80000000u)
            return r;
        if (const char* s = v.getString())
            std::strncpy(&buffer[size_t(i) * 8], s, 7);
    }
    const uint32_t n = compactSceneNumbers(8, buffer.data(), arrayLength);
    if (kind == uint32_t(kStock)) {
        const uint32_t taken = candidateCounts_[0] + candidateCounts_[1] + candidateCounts_[2];
        candidateCounts_[3] = taken + n <= 13 ? n : (taken <= 13 ? 13 - taken : 0);
    } else {
        if (n < candidateCounts_[kind]) {
            bool kept = false;
            for (uint32_t i = 0; i < n; ++i)
                kept = kept || sameNumber(&buffer[size_t(i) * 8], prefetch_.number);
            if (prefetch_.state == 1 && prefetch_.kind == int32_t(kind) && !kept)
                cancelPrefetch(nullptr, int32_t(kind));
            waiting_.removeKind(int32_t(kind));
            if (sceneList_)
                sceneList_->setPrefetchCandidates(kind, n, reinterpret_cast<const char(*)[8]>(buffer.data()),
                                                  uint32_t(taskId_));
        }
        candidateCounts_[kind] = n;
    }
    for (uint32_t i = 0; i < candidateCounts_[kind] && i < arrayLength; ++i)
        queueCandidate(&buffer[size_t(i) * 8], false, int32_t(kind));
    return 0;
}

uint32_t DevCtrlAdvancedTask::queueCandidate(const char* number, bool front, int32_t kind)
{
    char evicted[9] = {};
    int32_t evictedKind = -1;
    const uint32_t r = waiting_.add(number, kind, front, evicted, &evictedKind);
    if (r & 0x80000000u)
        return r;
    if (evictedKind >= 0)
        cancelPrefetch(evicted, evictedKind);
    if (r == 1 && prefetch_.state == 0)
        startNextPrefetch();
    return r;
}

uint32_t DevCtrlAdvancedTask::checkListInfo()
{
    if (!fields_)
        return 0x80000000;
    MMS::IField* list = fields_->getField(9);
    if (sceneList_ && list) {
        uint8_t changed = 0;
        list->checkChangedFlags(&changed, nullptr, nullptr, nullptr, 0, 0, uint32_t(taskId_));
        if (changed && sceneList_->updateListInfo() > 0)
            readPrefetchCandidates(true, fields_->getField(18));
    }
    MMS::IField* presets = fields_->getField(13);
    if (presets) {
        uint8_t changed = 0;
        presets->checkChangedFlags(&changed, nullptr, nullptr, nullptr, 0, 0, uint32_t(taskId_));
        if (changed)
            for (uint32_t k = 0; k <= 80; ++k)
                if (LibrarySlot* s = getLibrarySlot(k))
                    s->list->updateListInfo();
    }
    return 0;
}

} // namespace DeviceControl
