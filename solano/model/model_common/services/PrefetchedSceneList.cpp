#include "PrefetchedSceneList.h"

#include <cstring>
#include <numeric>

namespace {
const char* const kKindNames[] = {"UDEFKey", "SceneList", "EventList", "Stock"};
}

PrefetchedSceneItem::PrefetchedSceneItem(const char* number, const char* fileName, void* itemData, uint32_t itemSize,
                                         uint32_t itemKind)
    : kind(itemKind), data(itemData), size(itemSize), number_(number ? number : ""),
      fileName_(fileName ? fileName : "")
{
}

void PrefetchedSceneItem::reset()
{
    *this = PrefetchedSceneItem();
}

bool PrefetchedSceneItem::operator==(const PrefetchedSceneItem& other) const
{
    return kind == other.kind && number_ == other.number_ && fileName_ == other.fileName_;
}

PrefetchedSceneList::PrefetchedSceneList(const uint32_t* limits, uint32_t kindCount)
    : limits_(limits ? limits : nullptr, limits ? limits + (kindCount ? kindCount : 1) : nullptr)
{
    if (limits_.empty())
        limits_.assign(kindCount ? kindCount : 1, 0);
    capacity_ = std::accumulate(limits_.begin(), limits_.end(), 0u);
}

PrefetchedSceneList::~PrefetchedSceneList() = default;

bool PrefetchedSceneList::isFull() const
{
    return items_.size() >= capacity_;
}

uint32_t PrefetchedSceneList::countOfKind(uint32_t kind) const
{
    uint32_t n = 0;
    for (const auto& i : items_)
        n += i.kind == kind;
    return n;
}

bool PrefetchedSceneList::isKindFull(uint32_t kind) const
{
    if (kind >= limits_.size())
        return true;
    if (limits_[kind] == 0)
        return false;
    return countOfKind(kind) >= limits_[kind];
}

bool PrefetchedSceneList::numberHeldElsewhere(const PrefetchedSceneItem& item) const
{
    for (const auto& i : items_)
        if (std::strcmp(i.getNumber(), item.getNumber()) == 0)
            return true;
    return false;
}

uint32_t PrefetchedSceneList::add(const PrefetchedSceneItem& item, PrefetchedSceneItem* evicted)
{
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (*it == item) {
            items_.erase(it);
            items_.push_back(item);
            return 0;
        }
    }
    // The limit holds with or without a slot for the evicted item; without
    // one the caller simply learns nothing of it.
    PrefetchedSceneItem dropped;
    PrefetchedSceneItem* out = evicted ? evicted : &dropped;
    if (isKindFull(item.kind)) {
        popOldestOfKind(out, item.kind);
        if (!out->isNumberEmpty() && numberHeldElsewhere(*out))
            out->reset();
    }
    items_.push_back(item);
    return 1;
}

uint32_t PrefetchedSceneList::popOldestOfKind(PrefetchedSceneItem* out, uint32_t kind)
{
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->kind == kind) {
            if (out)
                *out = *it;
            items_.erase(it);
            break;
        }
    }
    return 0;
}

uint32_t PrefetchedSceneList::popOldest(PrefetchedSceneItem* out, bool* kindRemains, uint32_t kind)
{
    PrefetchedSceneItem taken;
    popOldestOfKind(&taken, kind);
    if (!taken.isNumberEmpty() && numberHeldElsewhere(taken))
        taken.reset();
    if (out)
        *out = taken;
    if (kindRemains)
        *kindRemains = countOfKind(kind) > 0;
    return 0;
}

bool PrefetchedSceneList::containsNumber(const char* number, PrefetchedSceneItem* out) const
{
    for (const auto& i : items_) {
        if (number && std::strcmp(i.getNumber(), number) == 0) {
            if (out)
                *out = i;
            return true;
        }
    }
    return false;
}

bool PrefetchedSceneList::findByNumber(uint32_t kind, const char* number, const char* fileName, bool* found,
                                       bool* firstWithNumber) const
{
    const PrefetchedSceneItem probe(number, fileName, nullptr, 0, kind);
    bool equal = false;
    for (const auto& i : items_)
        equal = equal || i == probe;
    if (found)
        *found = equal;
    if (firstWithNumber)
        *firstWithNumber = containsNumber(number, nullptr);
    return equal;
}

uint32_t PrefetchedSceneList::findByFileName(PrefetchedSceneItem* out, const char* fileName) const
{
    if (out == nullptr)
        return 0;
    out->reset();
    for (const auto& i : items_) {
        if (fileName && std::strcmp(i.getFileName(), fileName) == 0) {
            *out = i;
            break;
        }
    }
    return 0;
}

uint32_t PrefetchedSceneList::removeByNumber(const char* number)
{
    items_.remove_if([number](const PrefetchedSceneItem& i) { return number && std::strcmp(i.getNumber(), number) == 0; });
    return 0;
}

uint32_t PrefetchedSceneList::removeByFileName(const char* fileName)
{
    items_.remove_if(
        [fileName](const PrefetchedSceneItem& i) { return fileName && std::strcmp(i.getFileName(), fileName) == 0; });
    return 0;
}

uint32_t PrefetchedSceneList::clear()
{
    items_.clear();
    return 0;
}

uint32_t PrefetchedSceneList::dump() const
{
    dbgPrint("[Prefetched Scene]------------------------\n");
    for (const auto& i : items_)
        dbgPrint("[%5s](%10s)(%3d) %s\n", i.getNumber(), i.kind <= 3 ? kKindNames[i.kind] : "Unknown", int(i.size),
                 i.getFileName());
    return 0;
}

// ------------------------------------------------------------ task

int PrefetchTask::taskBody(const char* parent, const char* own, void*)
{
    PrefetchTask task;
    return task.run(parent, own);
}

uint32_t PrefetchTask::getCyclicEvents(PLATFORM_CYCLIC_EVENT** events, uint32_t* count)
{
    *events = nullptr;
    *count = 0;
    return 0;
}

uint32_t PrefetchTask::getEventTimeout(int32_t* ms)
{
    *ms = -1;
    return 0;
}

uint32_t PrefetchTask::getEventPattern(uint32_t* pattern)
{
    *pattern = 0;
    return 0;
}

void PrefetchTask::getFacadeList(const PLATFORM_FACADE_ENTRY** list, uint32_t* count)
{
    *list = nullptr;
    *count = 0;
}

uint32_t PrefetchTask::onCommand(KRNL_COMMAND* command)
{
    if (command == nullptr)
        return 0x80000000;
    PREFETCH_REQUEST request;
    std::memcpy(&request, command->payload, sizeof request);
    if ((command->commandWord & 0x7F) != 1 || request.sceneList == nullptr)
        return 0;
    aborted_ = false;
    const uint32_t result = request.sceneList->prefetch(false, request.kind, request.sceneNumber, 1, request.passed,
                                                        request.cancel, this);
    // Only a read that really arrived is reported as completed; any failure
    // tells the requester the scene is not there.
    const uint32_t bits = (aborted_ || (result & 0x80000000u)) ? request.abortedBits : request.completedBits;
    if (bits != 0) {
        oswrap_setEventFlag(request.eventFlag, bits);
        krnl_postEvent(request.requester, bits);
    }
    aborted_ = false;
    return result;
}

FILECACHE::Result PrefetchTask::onMBDFProgressChanged(int direction, uint32_t position, uint32_t total,
                                                      const char* item, const char* text, bool final)
{
    if (final && text && std::strcmp(text, FILECACHE::kTextAborted) == 0) {
        dbgPrint("PrefetchTask::onMBDFProgressChanged() - %s %s %s at %d/%d\n", text,
                 direction == 0 ? "reading" : direction == 1 ? "writing" : "unknown", item ? item : "", int(position),
                 int(total));
        aborted_ = true;
    }
    return 0;
}

FILECACHE::Result PrefetchTask::onMBDFErrorOccurred(int direction, const char* item, FILECACHE::Result code)
{
    dbgPrint("PrefetchTask::onMBDFErrorOccurred() - %s %s by %08X\n",
             direction == 0 ? "reading" : direction == 1 ? "writing" : "unknown", item ? item : "", unsigned(code));
    return 0;
}
