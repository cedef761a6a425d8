// What the KX3B model library uses of its console memory:
// - MemoryStore builds a memory in its four buffers from the reconstructed
//   tables (or a model table of the model's own, with its rule procedures)
//   and resets it; MemoryStore::Memory() gives the CMixerMemory.
// - CMixerMemory: elements (CElement: GetValueChecked, SetValueCore,
//   SetValueAndMark, GetMin/GetMax, planes), libraries 0-11 and collections
//   0-19 by number, ClearAll, the callback list, the refused-record count.
// - CLibraryBase: StoreEntry, RecallEntry, ClearEntry, SetTitle/GetTitle,
//   SetProtect/IsProtected, SetComment/GetComment, SetDateTime/GetDateTime,
//   GetEntryData (export) and SetEntryData (import), HasData and the entry
//   numbers; statuses are the Status codes of Kx3bTypes.h.
// - CCollectionBase: GetCurrentImage (export), SetCurrentImage (import),
//   ImportStoredRecord, ValidateRecord, Get/SetValueInRecord.
// - The helpers below: record sizes and parameter positions by record type.
#pragma once

#include "CollectionBase.h"
#include "Element.h"
#include "LibraryBase.h"
#include "MemoryProcs.h"
#include "MixerMemory.h"

namespace kx3b {

// The library block or collection that owns a record type (block set for
// libraries), or null.
CCollectionBase* RecordOwner(const CMixerMemory& memory, uint32_t recordType, uint32_t* block = nullptr);

// Size of a record of a type and layout version; 0 when there is no such layout.
uint32_t RecordSize(const CMixerMemory& memory, uint32_t recordType, uint32_t version);

// Where a value lies in a record of a type and version: byte offset and, for
// bit words, the bit; kOutOfRange when the layout does not hold it.
Status LocateParameter(const CMixerMemory& memory, uint32_t recordType, uint32_t version, uint32_t element,
                       uint32_t word, uint32_t channel, uint32_t* offset, uint32_t* bit);

} // namespace kx3b
