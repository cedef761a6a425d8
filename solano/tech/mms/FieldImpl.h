// The two implementations of MMS::IField. MMS::Base keeps the field's state,
// its roots, the client-task registrations and the trigger, finds the root an
// operation names and forwards to it. MMS::Field embeds a Base and runs every
// operation under the field's mutex; it adds the copies between roots.
//
// Field dump ("MDF"): a 48-byte header ("MDF", 48, byte-order marker, name,
// text, root count) and per root a 32-byte block header ("MDR", 32, root id,
// size) followed by the root's export data.
#pragma once
#include <cstdint>
#include <list>
#include <mutex>
#include <memory>

#include "DescriptorLoader.h"
#include "Field.h"
#include "RootList.h"

namespace MMS {

// Success flag of importDump: some root blocks of the dump were not taken
// (no root of that id, a failed import, or a cut-off tail). The count is
// kept by the field (Base::getDumpSkippedCount).
inline constexpr Result kFlagDumpIncomplete = 0x1000;

// Takes the lock kinds of a mask (1 access, 2 read, 4 write) in the order
// access, write, read, and releases them in reverse. When a kind cannot be
// taken, the kinds already taken are given back and result() carries the
// lock's failure: the guarded operation answers it instead of running
// unguarded.
class MutexLock {
public:
    MutexLock(IMutex* mutex, uint32_t flags);
    virtual ~MutexLock();
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    Result result() const { return result_; }

private:
    // Both read holds taken by IMutex::lockAccessRead.
    static constexpr uint32_t kAccessRead = 0x100;
    IMutex* mutex_;
    uint32_t flags_;  // the kinds held
    int32_t token_ = 0;
    Result result_ = 0;
};

// Opens a guarded operation: answers the lock's failure when it cannot be taken.
#define MMS_GUARD(lockName, mutex, flags)   \
    MutexLock lockName((mutex), (flags));   \
    if (isFailure(lockName.result()))       \
    return lockName.result()

// One recursive mutex behind all three lock kinds.
class RecursiveMutex : public IMutex {
public:
    Result lockRead() override;
    Result unlockRead() override;
    Result lockWrite() override;
    Result unlockWrite() override;
    Result lock() override;
    Result unlock() override;

private:
    std::recursive_mutex mutex_;
};

class Base : public IField {
public:
    // Null allocators mean the heap.
    Base(IEventFlagTrigger* trigger, IMemAllocator* nodeAllocator = nullptr,
         IMemAllocator* dataAllocator = nullptr, IMemAllocator* flagAllocator = nullptr);
    ~Base() override;
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

#include "FieldOperations.inc"

    // Slots of the implementation itself.
    virtual Result getMemoryInfo(const char* rootId, RootMemoryInfo* info);                           // 154
    virtual Result loadMemoryImage(const char* targetRootId, const RootMemoryInfo& source, uint32_t copyFlags,
                                   uint32_t option, uint32_t option2, uint32_t writerTask,
                                   const uint8_t* sourceBitmap);                                      // 155
    virtual Result clearAllChanged(const char* rootId, uint32_t taskId);                              // 156
    // One pass over the root's change bitmap.
    Result clearChangesAt(const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                          uint32_t taskId) override;
    Result getPrmByIdKept(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                          uint32_t levels, KeptElement& kept, uint32_t taskId) override;
    // The unlocked step of readKeptElement.
    bool readKeptElement(OVariant* value, const KeptElement& kept, uint32_t taskId) override;
    // The task's read change bitmap of a ready field's root, else null.
    uint8_t* getTaskChangeBitmap(const char* rootId, uint32_t taskId);
    // Root blocks the last importDump could not take.
    uint32_t getDumpSkippedCount() const { return dumpSkipped_; }
    RootList* rootList() { return list_.get(); }

private:
    struct Registration {
        uint32_t taskId;
        uint32_t bankCount;
        uint32_t taskMask;
        uint32_t writeIndex;
        uint32_t readIndex;
    };
    struct Ids {
        uint32_t v[kMaxLevels] = {};
        uint32_t n = 0;
    };

    Result need(uint8_t states) const;
    Result find(uint8_t states, const char* rootId, Root** root) const;
    // The remove* calls: the root must exist and be defining, and then removal is refused.
    Result refuseRemoval(const char* rootId) const;
    Result pathIds(Root* root, const char* path, uint32_t length, Ids* ids) const;
    void raise(Result result, bool notifyWriter, uint32_t writerTask, Root* root);
    Result applyRegistrations(Root* root);
    // Registers the known tasks with a root just added by a defineRoot* call; the add's own
    // result comes back when that succeeds.
    Result registerAddedRoot(const char* rootId, Result added);
    Registration* registration(uint32_t taskId);
    // Moves a multi-bank task on to its next write or read bank, in every root.
    Result advanceTaskBank(uint32_t taskId, uint32_t Registration::*bank,
                           Result (Root::*select)(uint32_t, uint32_t));
    Result importBlocks(uint8_t* dump, uint32_t size, const uint8_t* mask, uint32_t maskSize,
                        bool notifyWriter, uint32_t option, uint32_t writerTask, uint32_t option2,
                        ISetChecker* checker);
    Result fullRange(Root* root, const uint32_t* ids, const uint32_t* indices, uint32_t levels, uint32_t* from,
                     uint32_t* to);

    uint8_t state_ = kFieldFailed;
    uint32_t definitions_ = 0;
    std::unique_ptr<RootList> list_;
    IEventFlagTrigger* trigger_;
    std::list<Registration> registrations_;
    uint32_t dumpSkipped_ = 0;
};

class Field : public IField {
public:
    Field(IEventFlagTrigger* trigger, IMutex* mutex, IMemAllocator* nodeAllocator = nullptr,
          IMemAllocator* dataAllocator = nullptr, IMemAllocator* flagAllocator = nullptr);
    ~Field() override;
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

#include "FieldOperations.inc"

    virtual Result loadMemoryImage(const char* targetRootId, const RootMemoryInfo& source, uint32_t copyFlags,
                                   uint32_t option, uint32_t option2, uint32_t writerTask,
                                   const uint8_t* sourceBitmap);                                      // 154
    Result checkChangedFlags(uint8_t* flag, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                             uint32_t levels, uint32_t reset, uint32_t taskId) override;
    Result checkChangedFlagsOfPath(uint8_t* flag, const char* rootId, const char* path, uint32_t pathLength,
                                   const uint32_t* indices, uint32_t indexCount, uint32_t reset,
                                   uint32_t taskId) override;
    Result getNextChangedRangeById(uint32_t* from, uint32_t* to, uint32_t* levelsOut, uint32_t capacity,
                                   const char* rootId, const uint32_t* ids, const uint32_t* start, uint32_t levels,
                                   bool clear, uint32_t taskId) override;
    Result clearChangesAt(const char* rootId, const uint32_t* ids, const uint32_t* indices, uint32_t levels,
                          uint32_t taskId) override;

    Result getPrmByIdKept(OVariant* value, const char* rootId, const uint32_t* ids, const uint32_t* indices,
                          uint32_t levels, KeptElement& kept, uint32_t taskId) override;
    bool readKeptElement(OVariant* value, const KeptElement& kept, uint32_t taskId) override;

    // The copy step of copyPrm, without locking.
    virtual Result copyRootTo(const char* sourceRootId, Field* target, const char* targetRootId,
                              uint32_t copyFlags, uint32_t option, uint32_t option2, uint32_t writerTask,
                              uint32_t sourceTask, bool clearSource);                                 // 155

    Base& base() { return base_; }

private:
    Base base_;
    IMutex* mutex_;
};

// Lets the descriptor loader define roots through a field.
class FieldDefinitionTarget : public IDefinitionTarget {
public:
    explicit FieldDefinitionTarget(IField& field) : field_(field) {}
    Result beginDefinition() override { return field_.beginDefinition(); }
    Result defineRoot(const char* rootId, const char* name, uint32_t collections, uint32_t parameters,
                      uint32_t stringSize) override
    {
        return field_.defineRoot(rootId, name, collections, parameters, stringSize);
    }
    Result setFunctionName(const char* rootId, const char* name) override
    {
        return field_.setFunctionName(rootId, name);
    }
    Result setVersion(const char* rootId, const char* version) override { return field_.setVersion(rootId, version); }
    Result defineCollectionById(const char* rootId, uint32_t* childNumber, const uint32_t* parentIds,
                                uint32_t levels, const char* name, uint32_t arraySize) override
    {
        return field_.defineCollectionById(childNumber, rootId, parentIds, levels, name, arraySize);
    }
    Result defineParameterById(const char* rootId, uint32_t* childNumber, const uint32_t* parentIds,
                               uint32_t levels, const ParameterSpec& s) override
    {
        return field_.defineParameterById(childNumber, rootId, parentIds, levels, s.name, s.arraySize, s.type,
                                          s.minimum, s.maximum, s.defaultValue, s.step, s.nominal, s.unit,
                                          s.unitLength, s.scaling, s.kind, s.nameFormat, s.nameFormatLength);
    }
    Result finishDefinition(bool applyDefaults) override { return field_.finishDefinition(applyDefaults); }
    Result endDefinition(bool applyDefaults) override { return field_.endDefinition(applyDefaults); }
    uint8_t definitionState() const override
    {
        uint8_t state = kFieldFailed;
        field_.getState(&state);
        return state;
    }

private:
    IField& field_;
};

} // namespace MMS

// Defines the root named rootId of a field from a descriptor file
// (folder + "/" + file) or text, through the field's definition operations.
inline MMS::Result mms_loadDefinitionXml(MMS::IField* field, const char* functionName, uint32_t functionNameLength,
                                         const char* rootId, uint32_t rootIdLength, const char* folder,
                                         uint32_t folderLength, const char* file, uint32_t fileLength,
                                         uint32_t finishingMode, const MMS::MmsSymbol* symbols, uint32_t symbolCount,
                                         MMS::DescriptorLoadReport* report = nullptr)
{
    if (!field)
        return mms_loadDefinitionXml(static_cast<MMS::IDefinitionTarget*>(nullptr), functionName,
                                     functionNameLength, rootId, rootIdLength, folder, folderLength, file, fileLength,
                                     finishingMode, symbols, symbolCount, report);
    MMS::FieldDefinitionTarget target(*field);
    return mms_loadDefinitionXml(&target, functionName, functionNameLength, rootId, rootIdLength, folder,
                                 folderLength, file, fileLength, finishingMode, symbols, symbolCount, report);
}

inline MMS::Result mms_loadDefinitionXmlText(MMS::IField* field, const char* functionName,
                                             uint32_t functionNameLength, const char* rootId, uint32_t rootIdLength,
                                             const char* text, uint32_t textLength, uint32_t finishingMode,
                                             const MMS::MmsSymbol* symbols, uint32_t symbolCount,
                                             MMS::DescriptorLoadReport* report = nullptr)
{
    if (!field)
        return mms_loadDefinitionXmlText(static_cast<MMS::IDefinitionTarget*>(nullptr), functionName,
                                         functionNameLength, rootId, rootIdLength, text, textLength, finishingMode,
                                         symbols, symbolCount, report);
    MMS::FieldDefinitionTarget target(*field);
    return mms_loadDefinitionXmlText(&target, functionName, functionNameLength, rootId, rootIdLength, text,
                                     textLength, finishingMode, symbols, symbolCount, report);
}
