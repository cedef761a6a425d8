// Per-root change bookkeeping of the client tasks registered on a field:
// per task, a set of change bitmaps (banks; one bit per change-bit position of
// the root), an import bitmap and a search bitmap (one bit per collection-bit
// position each), and a task flag.
//
// The entries live in memory from the root's flag allocator and refer to each
// other only by offsets from the table header, so that a root attached to the
// same memory can use the same table. Offsets are 64-bit: the blocks are
// separate heap allocations that may lie further apart than 32 bits reach.
#pragma once
#include <cstdint>
#include <vector>

#include "MmsResult.h"

namespace MMS {

class SharedMemWrapper;

// One record per registered task, chained in registration order; the trigger
// of a field walks this chain to learn whom to wake.
struct TaskRecord {
    int64_t next;     // offset (from the chain base) of the next record, 0 ends
    uint32_t taskId;
    uint32_t reserved;
};

struct TaskChain {
    const uint8_t* base = nullptr;  // the task table header
    int64_t first = 0;              // offset of the first record, 0 for none

    const TaskRecord* record(int64_t offset) const {
        return (base && offset) ? reinterpret_cast<const TaskRecord*>(base + offset) : nullptr;
    }
    const TaskRecord* firstRecord() const { return record(first); }
    const TaskRecord* next(const TaskRecord* r) const { return r ? record(r->next) : nullptr; }
};

struct TaskTableHeader {
    int64_t first;  // offset of the first entry, 0 when empty
};

struct TaskEntry {
    int64_t previous;      // 0 for the first
    int64_t next;          // 0 for the last
    int64_t area;          // bank count x change bitmap size bytes
    uint32_t bankCount;    // at least 1
    uint32_t taskMask;     // writes whose change-kind mask meets it do not mark the task
    int64_t writeBitmap;   // area + write index x change bitmap size
    int64_t readBitmap;    // area + read index x change bitmap size
    int64_t taskRecord;
    int16_t registrations;
    uint8_t taskFlag;
    uint8_t reserved;
    uint32_t reserved2;
    int64_t importBitmap;  // collection bitmap size bytes, 0 when none
    int64_t searchBitmap;
};

class TaskItemList {
public:
    // Chooses which bitmap of an entry a marking operation works on.
    class IFlagSelector {
    public:
        virtual int64_t select(const TaskEntry& entry) const = 0;
        virtual ~IFlagSelector() = default;
    };
    class ImportFlagSelector : public IFlagSelector {
    public:
        int64_t select(const TaskEntry& entry) const override { return entry.importBitmap; }
    };
    class ImportSearcherSelector : public IFlagSelector {
    public:
        int64_t select(const TaskEntry& entry) const override { return entry.searchBitmap; }
    };

    TaskItemList() = default;
    virtual ~TaskItemList();  // frees the local change bitmap only; entries go with releaseAll
    TaskItemList(const TaskItemList&) = delete;
    TaskItemList& operator=(const TaskItemList&) = delete;

    Result createTable(SharedMemWrapper* allocator);
    Result adoptTable(void* header);
    Result setChangeBitmapSize(uint32_t bytes);
    Result setCollectionBitmapSize(uint32_t bytes);

    Result registerTask(SharedMemWrapper* allocator, uint32_t taskMask, uint32_t taskId,
                        uint32_t bankCount, uint32_t writeIndex, uint32_t readIndex);
    Result unregisterTask(SharedMemWrapper* allocator, uint32_t taskId);
    Result setTaskFlag(uint8_t flag, uint32_t taskId);
    Result getTaskFlag(uint32_t taskId) const;
    Result selectWriteBitmap(uint32_t taskId, uint32_t index);
    Result selectReadBitmap(uint32_t taskId, uint32_t index);

    uint8_t* getTaskDirtyMem(uint32_t taskId) const;   // read bank
    uint8_t* getTaskWriteMem(uint32_t taskId) const;   // write bank
    uint8_t* getImportBitmap(uint32_t taskId) const;
    uint8_t* getSearchBitmap(uint32_t taskId) const;
    Result hasPendingChanges(uint8_t* out, uint32_t taskId) const;

    Result setDirtyFlag(uint32_t changeKindMask, uint32_t bit, uint32_t writerTaskId,
                        bool notifyWriter, bool markLocal);
    Result setImportFlag(uint32_t changeKindMask, uint32_t bit, uint32_t writerTaskId,
                         bool notifyWriter);
    Result setSearchFlag(uint32_t changeKindMask, uint32_t bit, uint32_t writerTaskId,
                         bool notifyWriter);
    // The bitmaps that setDirtyFlag, setImportFlag and setSearchFlag would
    // mark for these arguments, looked up once (see HeldMarks).
    struct MarkTargets {
        std::vector<uint8_t*> change;
        std::vector<uint8_t*> import;
        std::vector<uint8_t*> search;
    };
    void collectMarkTargets(uint32_t changeKindMask, uint32_t writerTaskId, bool notifyWriter, bool markLocal,
                            MarkTargets* out) const;
    Result setAllChanged(uint32_t taskId);
    Result clearAllChanged(uint32_t taskId);

    TaskTableHeader* getTableHeader() const { return table_; }
    int64_t getFirstTaskRecord() const;
    TaskChain getTaskChain() const { return {reinterpret_cast<const uint8_t*>(table_), getFirstTaskRecord()}; }
    uint32_t getChangeBitmapSize() const { return changeBitmapSize_; }
    uint32_t getCollectionBitmapSize() const { return collectionBitmapSize_; }
    // The list's own change bitmap (marked when a write asks for it).
    uint8_t* getLocalChangeBitmap() const { return local_; }
    // Number of entries (registered tasks).
    uint32_t getTaskCount() const;
    // The read bank of the n-th entry in registration order, and its task id;
    // null past the end. Lets a root visit every task's bitmaps.
    uint8_t* getReadBitmapAt(uint32_t n, uint32_t* taskId) const;

    Result releaseAll(SharedMemWrapper* allocator);

private:
    TaskEntry* entryAt(int64_t offset) const;
    TaskEntry* findEntry(uint32_t taskId) const;
    uint8_t* at(int64_t offset) const;
    int64_t offsetOf(const void* p) const;
    void removeEntry(SharedMemWrapper* allocator, TaskEntry* entry);
    Result mark(const IFlagSelector& selector, uint32_t changeKindMask, uint32_t bit,
                uint32_t writerTaskId, bool notifyWriter);
    // Whether a change of the kinds given, by the writer given, marks the entry's bitmaps.
    bool marks(const TaskEntry& entry, uint32_t changeKindMask, uint32_t writerTaskId, bool notifyWriter) const;

    bool ownsTable_ = false;
    TaskTableHeader* table_ = nullptr;
    uint32_t changeBitmapSize_ = 0;
    uint32_t collectionBitmapSize_ = 0;
    uint8_t* local_ = nullptr;
};

// Marks the bitmaps of the other tasks for one write or import.
class IDirtyFlagHolder {
public:
    virtual ~IDirtyFlagHolder() = default;
    virtual Result markChange(uint32_t bit) = 0;
    virtual Result markImport(uint32_t bit) = 0;
    virtual Result markSearch(uint32_t bit) = 0;
};

class DirtyFlagHolder : public IDirtyFlagHolder {
public:
    DirtyFlagHolder(TaskItemList* list, uint32_t changeKindMask, bool notifyWriter, uint32_t writerTaskId)
        : list_(list), mask_(changeKindMask), notifyWriter_(notifyWriter ? 1 : 0), writer_(writerTaskId) {}
    void setMarkLocal(bool flag) { markLocal_ = flag ? 1 : 0; }
    Result markChange(uint32_t bit) override;
    Result markImport(uint32_t bit) override;
    Result markSearch(uint32_t bit) override;

    TaskItemList* list() const { return list_; }
    uint32_t changeKindMask() const { return mask_; }
    bool notifyWriter() const { return notifyWriter_ != 0; }
    uint32_t writerTaskId() const { return writer_; }
    bool markLocal() const { return markLocal_ != 0; }

private:
    TaskItemList* list_;
    uint32_t mask_;
    uint8_t notifyWriter_;
    uint32_t writer_;
    uint8_t markLocal_ = 0;
};

// Marks as a DirtyFlagHolder does, with the tasks' bitmaps looked up once
// when it is made instead of walking the task table for every mark. Only for
// a run of marks that registers and unregisters no task and selects no bank
// in between (one import into a root, under the field's lock): it marks the
// same bits of the same bitmaps as the holder would.
class HeldMarks : public IDirtyFlagHolder {
public:
    explicit HeldMarks(const DirtyFlagHolder& holder);
    void change(uint32_t bit)
    {
        for (uint8_t* b : targets_.change)
            b[bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8));
    }
    void import(uint32_t bit)
    {
        for (uint8_t* b : targets_.import)
            b[bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8));
    }
    void search(uint32_t bit)
    {
        for (uint8_t* b : targets_.search)
            b[bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8));
    }
    Result markChange(uint32_t bit) override { change(bit); return valid_ ? kOk : kErrArgument; }
    Result markImport(uint32_t bit) override { import(bit); return valid_ ? kOk : kErrArgument; }
    Result markSearch(uint32_t bit) override { search(bit); return valid_ ? kOk : kErrArgument; }

private:
    TaskItemList::MarkTargets targets_;
    bool valid_ = false;
};

} // namespace MMS
