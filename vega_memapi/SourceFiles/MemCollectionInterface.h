// What the memory itself calls on its collections and libraries. The record
// layer's CCollectionBase implements IMemCollection and its CLibraryBase
// implements IMemLibrary; the memory core builds them through the factory,
// binds them in Init, drives them in ClearAll and deletes them with itself.
#pragma once

#include "ModelTable.h"

namespace vega {

class IMemCollection {
public:
    virtual ~IMemCollection() = default;
    // Binds the collection to its memory, its record-type row and its number.
    virtual void Init(CMixerMemory* memory, const RecordTypeDesc* row, uint16_t typeWord) = 0;
    // Loads the record type's initial image into the current memory.
    virtual MemStatus LoadInitialData(uint32_t recordType, uint32_t channel, uint32_t planes) = 0;
    // Sets the planes a collection recall leaves out (shared by all collections of a memory).
    virtual void SetRecallExcludedPlanes(uint32_t planes) = 0;
    // The record the last LoadInitialData copied the initial image into, from
    // its first byte for bytes; null when none did.
    virtual const uint8_t* GetInitialLoadRecord(uint32_t* bytes) const
    {
        *bytes = 0;
        return nullptr;
    }
};

class IMemLibrary : public IMemCollection {
public:
    virtual void InitLibrary(CMixerMemory* memory, const LibraryDescHead* desc, uint16_t number) = 0;
    // As InitLibrary, taking entry storage, has-data bits and edit state of the
    // same library of another memory.
    virtual void InitLibraryShared(CMixerMemory* memory, const LibraryDescHead* desc, uint16_t number,
                                   IMemLibrary* shared) = 0;
    virtual MemStatus InitOrderTable() = 0;
    virtual uint16_t ClearUserEntries() = 0;
    virtual uint16_t ResetHasData() = 0;
    virtual void RecheckHasData(uint32_t entry) = 0;
    virtual uint16_t GetFirstEntry() const = 0;
    virtual uint16_t GetLastEntry() const = 0;
    // Bits: 1 store undo, 2 recall undo, 4 clear undo, 8 edit state.
    virtual uint32_t GetUndoCapabilities() const = 0;
    virtual MemStatus GetEntryValueAt(uint32_t entry, uint32_t elementId, uint32_t parameter, uint32_t channel,
                                      int32_t* out) = 0;
    // Parameters first to first + count - 1 of one channel of an element in
    // an entry, each read as GetEntryValueAt reads it: out[i] and status[i]
    // are what it answers for parameter first + i. A library may find the
    // entry's record and its layout once for all of them.
    virtual void GetEntryValuesAt(uint32_t entry, uint32_t elementId, uint32_t first, uint32_t count,
                                  uint32_t channel, int32_t* out, MemStatus* status)
    {
        for (uint32_t i = 0; i < count; ++i) status[i] = GetEntryValueAt(entry, elementId, first + i, channel, &out[i]);
    }
    // The stored record of an entry inside the entry store (none when empty).
    virtual MemStatus GetEntryRecordPointer(uint32_t entry, uint8_t** record) = 0;
};

}  // namespace vega
