#include "TaskItemList.h"

#include <cstdlib>
#include <cstring>

#include "BitField.h"
#include "SharedMemWrapper.h"

namespace MMS {

namespace {

// Bitmap chosen for setDirtyFlag: the bank other writers mark.
class SetFlagSelector : public TaskItemList::IFlagSelector {
public:
    int64_t select(const TaskEntry& entry) const override { return entry.writeBitmap; }
};

void* takeZeroed(SharedMemWrapper* allocator, size_t bytes)
{
    void* p = allocator->allocate(bytes);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

} // namespace

TaskItemList::~TaskItemList()
{
    std::free(local_);
}

uint8_t* TaskItemList::at(int64_t offset) const
{
    return (table_ && offset) ? reinterpret_cast<uint8_t*>(table_) + offset : nullptr;
}

int64_t TaskItemList::offsetOf(const void* p) const
{
    return p ? static_cast<const uint8_t*>(p) - reinterpret_cast<const uint8_t*>(table_) : 0;
}

TaskEntry* TaskItemList::entryAt(int64_t offset) const
{
    return reinterpret_cast<TaskEntry*>(at(offset));
}

Result TaskItemList::createTable(SharedMemWrapper* allocator)
{
    if (!allocator)
        return kErrMissing;
    if (table_)
        releaseAll(allocator);
    auto* header = static_cast<TaskTableHeader*>(takeZeroed(allocator, sizeof(TaskTableHeader)));
    if (!header)
        return kErrNoMemory;
    header->first = 0;
    table_ = header;
    ownsTable_ = true;
    return kOk;
}

Result TaskItemList::adoptTable(void* header)
{
    if (!header || table_)
        return kErrArgument;
    table_ = static_cast<TaskTableHeader*>(header);
    ownsTable_ = false;
    return kOk;
}

Result TaskItemList::setChangeBitmapSize(uint32_t bytes)
{
    if (changeBitmapSize_ != 0 || local_)
        return kErrArgument;
    if (bytes) {
        local_ = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (!local_)
            return kErrNoMemory;
    }
    changeBitmapSize_ = bytes;
    return kOk;
}

Result TaskItemList::setCollectionBitmapSize(uint32_t bytes)
{
    if (collectionBitmapSize_ != 0)
        return kErrArgument;
    collectionBitmapSize_ = bytes;
    return kOk;
}

TaskEntry* TaskItemList::findEntry(uint32_t taskId) const
{
    if (!table_)
        return nullptr;
    for (TaskEntry* e = entryAt(table_->first); e; e = entryAt(e->next)) {
        const auto* record = reinterpret_cast<const TaskRecord*>(at(e->taskRecord));
        if (record && record->taskId == taskId)
            return e;
    }
    return nullptr;
}

Result TaskItemList::registerTask(SharedMemWrapper* allocator, uint32_t taskMask, uint32_t taskId,
                                  uint32_t bankCount, uint32_t writeIndex, uint32_t readIndex)
{
    if (TaskEntry* existing = findEntry(taskId)) {
        ++existing->registrations;
        return kOk;
    }
    if (!table_ || !allocator || bankCount == 0 || writeIndex >= bankCount || readIndex >= bankCount)
        return kErrArgument;

    // Find the tail first: a chain whose last entry lost its record cannot
    // take a new one, and nothing must be allocated in that case.
    TaskEntry* last = nullptr;
    for (TaskEntry* e = entryAt(table_->first); e; e = entryAt(e->next))
        last = e;
    if (last && !last->taskRecord)
        return kErrMissing;

    const size_t areaBytes = static_cast<size_t>(bankCount) * changeBitmapSize_;
    auto* entry = static_cast<TaskEntry*>(takeZeroed(allocator, sizeof(TaskEntry)));
    auto* record = static_cast<TaskRecord*>(takeZeroed(allocator, sizeof(TaskRecord)));
    // A root whose layout has no change bits still keeps a (one-byte) area so
    // that every entry has bitmaps to point at.
    auto* area = static_cast<uint8_t*>(takeZeroed(allocator, areaBytes ? areaBytes : 1));
    uint8_t* import = nullptr;
    uint8_t* search = nullptr;
    bool ok = entry && record && area;
    if (ok && collectionBitmapSize_) {
        import = static_cast<uint8_t*>(takeZeroed(allocator, collectionBitmapSize_));
        search = static_cast<uint8_t*>(takeZeroed(allocator, collectionBitmapSize_));
        ok = import && search;
    }
    if (!ok) {
        allocator->release(search);
        allocator->release(import);
        allocator->release(area);
        allocator->release(record);
        allocator->release(entry);
        return kErrNoMemory;
    }

    record->next = 0;
    record->taskId = taskId;
    entry->area = offsetOf(area);
    entry->bankCount = bankCount;
    entry->writeBitmap = entry->area + static_cast<int64_t>(writeIndex) * changeBitmapSize_;
    entry->readBitmap = entry->area + static_cast<int64_t>(readIndex) * changeBitmapSize_;
    entry->taskRecord = offsetOf(record);
    entry->taskMask = taskMask;
    entry->registrations = 1;
    entry->taskFlag = 0;
    entry->importBitmap = offsetOf(import);
    entry->searchBitmap = offsetOf(search);

    if (!last) {
        table_->first = offsetOf(entry);
    } else {
        entry->previous = offsetOf(last);
        last->next = offsetOf(entry);
        reinterpret_cast<TaskRecord*>(at(last->taskRecord))->next = entry->taskRecord;
    }
    return kOk;
}

void TaskItemList::removeEntry(SharedMemWrapper* allocator, TaskEntry* entry)
{
    TaskEntry* previous = entryAt(entry->previous);
    TaskEntry* next = entryAt(entry->next);
    if (previous) {
        previous->next = entry->next;
        // Keep the task chain whole: the previous record now points to the
        // next entry's record.
        if (auto* prevRecord = reinterpret_cast<TaskRecord*>(at(previous->taskRecord)))
            prevRecord->next = next ? next->taskRecord : 0;
    } else {
        table_->first = entry->next;
    }
    if (next)
        next->previous = entry->previous;

    if (allocator) {
        allocator->release(at(entry->area));
        allocator->release(at(entry->importBitmap));
        allocator->release(at(entry->searchBitmap));
        allocator->release(at(entry->taskRecord));
        allocator->release(entry);
    }
}

Result TaskItemList::unregisterTask(SharedMemWrapper* allocator, uint32_t taskId)
{
    TaskEntry* entry = findEntry(taskId);
    if (!entry)
        return kOk;
    if (--entry->registrations <= 0)
        removeEntry(allocator, entry);
    return kOk;
}

Result TaskItemList::setTaskFlag(uint8_t flag, uint32_t taskId)
{
    if (TaskEntry* entry = findEntry(taskId))
        entry->taskFlag = flag;
    return kOk;
}

Result TaskItemList::getTaskFlag(uint32_t taskId) const
{
    const TaskEntry* entry = findEntry(taskId);
    return entry ? entry->taskFlag : kErrNoEntry;
}

Result TaskItemList::selectWriteBitmap(uint32_t taskId, uint32_t index)
{
    TaskEntry* entry = findEntry(taskId);
    if (!entry)
        return kErrNoEntry;
    if (entry->bankCount == 0) {
        entry->writeBitmap = entry->area;
        return kErrGeneral;
    }
    entry->writeBitmap = entry->area + static_cast<int64_t>(index % entry->bankCount) * changeBitmapSize_;
    return kOk;
}

Result TaskItemList::selectReadBitmap(uint32_t taskId, uint32_t index)
{
    TaskEntry* entry = findEntry(taskId);
    if (!entry)
        return kErrNoEntry;
    if (entry->bankCount == 0) {
        entry->readBitmap = entry->area;
        return kErrGeneral;
    }
    entry->readBitmap = entry->area + static_cast<int64_t>(index % entry->bankCount) * changeBitmapSize_;
    return kOk;
}

uint8_t* TaskItemList::getTaskDirtyMem(uint32_t taskId) const
{
    const TaskEntry* entry = findEntry(taskId);
    return entry ? at(entry->readBitmap) : nullptr;
}

uint8_t* TaskItemList::getTaskWriteMem(uint32_t taskId) const
{
    const TaskEntry* entry = findEntry(taskId);
    return entry ? at(entry->writeBitmap) : nullptr;
}

uint8_t* TaskItemList::getImportBitmap(uint32_t taskId) const
{
    const TaskEntry* entry = findEntry(taskId);
    return entry ? at(entry->importBitmap) : nullptr;
}

uint8_t* TaskItemList::getSearchBitmap(uint32_t taskId) const
{
    const TaskEntry* entry = findEntry(taskId);
    return entry ? at(entry->searchBitmap) : nullptr;
}

Result TaskItemList::hasPendingChanges(uint8_t* out, uint32_t taskId) const
{
    const TaskEntry* entry = findEntry(taskId);
    if (!out || !entry || !entry->importBitmap || !entry->searchBitmap)
        return kErrArgument;
    *out = (mms_isFilterBitSet(at(entry->searchBitmap), 0) || mms_isFilterBitSet(at(entry->importBitmap), 0))
               ? 1 : 0;
    return kOk;
}

bool TaskItemList::marks(const TaskEntry& entry, uint32_t changeKindMask, uint32_t writerTaskId,
                         bool notifyWriter) const
{
    const auto* record = reinterpret_cast<const TaskRecord*>(at(entry.taskRecord));
    if (!record)
        return false;
    if (record->taskId == writerTaskId && !notifyWriter)
        return false;
    return (entry.taskMask & changeKindMask) == 0;
}

Result TaskItemList::mark(const IFlagSelector& selector, uint32_t changeKindMask, uint32_t bit,
                          uint32_t writerTaskId, bool notifyWriter)
{
    if (!table_)
        return kOk;
    for (TaskEntry* e = entryAt(table_->first); e; e = entryAt(e->next)) {
        if (!marks(*e, changeKindMask, writerTaskId, notifyWriter))
            continue;
        mms_setFilterBit(at(selector.select(*e)), bit, true);
    }
    return kOk;
}

Result TaskItemList::setDirtyFlag(uint32_t changeKindMask, uint32_t bit, uint32_t writerTaskId,
                                  bool notifyWriter, bool markLocal)
{
    if (markLocal && local_)
        mms_setFilterBit(local_, bit, true);
    return mark(SetFlagSelector(), changeKindMask, bit, writerTaskId, notifyWriter);
}

Result TaskItemList::setImportFlag(uint32_t changeKindMask, uint32_t bit, uint32_t writerTaskId,
                                   bool notifyWriter)
{
    return mark(ImportFlagSelector(), changeKindMask, bit, writerTaskId, notifyWriter);
}

Result TaskItemList::setSearchFlag(uint32_t changeKindMask, uint32_t bit, uint32_t writerTaskId,
                                   bool notifyWriter)
{
    return mark(ImportSearcherSelector(), changeKindMask, bit, writerTaskId, notifyWriter);
}

void TaskItemList::collectMarkTargets(uint32_t changeKindMask, uint32_t writerTaskId, bool notifyWriter,
                                      bool markLocal, MarkTargets* out) const
{
    out->change.clear();
    out->import.clear();
    out->search.clear();
    if (markLocal && local_)
        out->change.push_back(local_);
    if (!table_)
        return;
    for (TaskEntry* e = entryAt(table_->first); e; e = entryAt(e->next)) {
        if (!marks(*e, changeKindMask, writerTaskId, notifyWriter))
            continue;
        if (uint8_t* b = at(e->writeBitmap))
            out->change.push_back(b);
        if (uint8_t* b = at(e->importBitmap))
            out->import.push_back(b);
        if (uint8_t* b = at(e->searchBitmap))
            out->search.push_back(b);
    }
}

Result TaskItemList::setAllChanged(uint32_t taskId)
{
    TaskEntry* entry = findEntry(taskId);
    if (!entry)
        return kErrArgument;
    if (changeBitmapSize_)
        std::memset(at(entry->area), 0xFF, changeBitmapSize_);
    return kOk;
}

Result TaskItemList::clearAllChanged(uint32_t taskId)
{
    TaskEntry* entry = findEntry(taskId);
    if (!entry)
        return kErrArgument;
    if (changeBitmapSize_)
        std::memset(at(entry->area), 0x00, changeBitmapSize_);
    return kOk;
}

int64_t TaskItemList::getFirstTaskRecord() const
{
    const TaskEntry* first = table_ ? entryAt(table_->first) : nullptr;
    return first ? first->taskRecord : 0;
}

uint32_t TaskItemList::getTaskCount() const
{
    uint32_t n = 0;
    if (table_) {
        for (TaskEntry* e = entryAt(table_->first); e; e = entryAt(e->next))
            ++n;
    }
    return n;
}

uint8_t* TaskItemList::getReadBitmapAt(uint32_t n, uint32_t* taskId) const
{
    if (!table_)
        return nullptr;
    for (TaskEntry* e = entryAt(table_->first); e; e = entryAt(e->next)) {
        if (n-- == 0) {
            const auto* record = reinterpret_cast<const TaskRecord*>(at(e->taskRecord));
            if (taskId)
                *taskId = record ? record->taskId : 0;
            return at(e->readBitmap);
        }
    }
    return nullptr;
}

Result TaskItemList::releaseAll(SharedMemWrapper* allocator)
{
    if (table_) {
        while (TaskEntry* e = entryAt(table_->first))
            removeEntry(allocator, e);
        if (ownsTable_) {
            if (!allocator)
                return kErrMissing;
            allocator->release(table_);
        }
    }
    table_ = nullptr;
    ownsTable_ = false;
    return kOk;
}

HeldMarks::HeldMarks(const DirtyFlagHolder& holder) : valid_(holder.list() != nullptr)
{
    if (holder.list())
        holder.list()->collectMarkTargets(holder.changeKindMask(), holder.writerTaskId(), holder.notifyWriter(),
                                          holder.markLocal(), &targets_);
}

Result DirtyFlagHolder::markChange(uint32_t bit)
{
    if (!list_)
        return kErrArgument;
    return list_->setDirtyFlag(mask_, bit, writer_, notifyWriter_ != 0, markLocal_ != 0);
}

Result DirtyFlagHolder::markImport(uint32_t bit)
{
    if (!list_)
        return kErrArgument;
    return list_->setImportFlag(mask_, bit, writer_, notifyWriter_ != 0);
}

Result DirtyFlagHolder::markSearch(uint32_t bit)
{
    if (!list_)
        return kErrArgument;
    return list_->setSearchFlag(mask_, bit, writer_, notifyWriter_ != 0);
}

} // namespace MMS
