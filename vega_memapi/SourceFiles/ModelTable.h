// The model table: the static description a console memory is built from.
// Element, collection and library tables are word arrays in host order with
// variable-length rows; the parsers in DescParsers.h walk them.
#pragma once

#include "MemTypes.h"

namespace vega {

class IMemLibrary;
struct RecordLayout;  // defined by the record layer

// One parameter of an element descriptor (one 32-bit word).
struct ElementParam {
    uint16_t infoRow;   // row of paramInfoTable
    uint16_t groupBit;  // the parameter's bit in the plane-0 group bitmap
};

// Fixed head of an element descriptor; paramCount ElementParam words follow.
struct ElementDescHead {
    uint32_t areaAndPlanes;  // bits 27-31 area code, bits 0-23 plane mask (0-12 used)
    uint16_t channelCount;
    uint16_t relatedProc;
    uint16_t paramCount;
    uint16_t groupBitCount;
};
static_assert(sizeof(ElementDescHead) == 12);
constexpr uint32_t kElementDescHeadWords = 3;

struct ParamInfo {
    int32_t minimum;
    int32_t maximum;
    int32_t defaultValue;
    uint8_t valueType;      // kType*
    uint8_t exceptionProc;  // write constraint, 0 none
    uint8_t minMaxProc;     // 0: static limits
    uint8_t defaultProc;    // 0: static default
    uint8_t getProc;        // 0: none
    uint8_t eventIndex;     // 0-12
    uint8_t paramClass;     // not read by the framework
    uint8_t initialFill;    // 0 none, 1 minimum, 2 maximum, 3 default
};
static_assert(sizeof(ParamInfo) == 20);

enum : uint8_t { kFillNone = 0, kFillMinimum = 1, kFillMaximum = 2, kFillDefault = 3 };

// Row of the collection table and record-type row of a library (28 bytes).
struct RecordTypeDesc {
    uint16_t lastVersion;
    uint16_t reserved;
    uint16_t recordType;
    uint16_t currentVersion;
    uint16_t recallFilter;
    uint16_t initialData;
    uint16_t postStore;
    uint16_t preStore;
    uint16_t postRecall;
    uint16_t preRecall;
    uint16_t statusChannel;
    uint8_t channelDivisor;
    uint8_t flags;  // kRecordFlag*
    uint16_t extraBufferSize;
    uint16_t loadInitialOnClear;
};
static_assert(sizeof(RecordTypeDesc) == 28);
constexpr uint32_t kRecordTypeDescWords = 7;

enum : uint8_t {
    kRecordFlagSceneStore = 0x04,  // entries in kAreaSceneStore; body is an image of current memory
    kRecordFlagStoreUndo = 0x08,
    kRecordFlagRecallUndo = 0x10,
    kRecordFlagClearUndo = 0x20,
    kRecordFlagEditState = 0x40,
};

// Fixed head of a library row; recordTypeCount RecordTypeDesc rows follow.
struct LibraryDescHead {
    uint16_t lastEntry;
    uint16_t firstEntry;
    uint16_t recordTypeCount;
    uint16_t lastPresetEntry;
};
static_assert(sizeof(LibraryDescHead) == 8);
constexpr uint32_t kLibraryDescHeadWords = 2;

// Procs are plain functions indexed by a small number; index 0 runs nothing.
// Each receives the element table indexed by element id; the calling element is
// always present in it, so a proc reaches its memory through that element.
using MinMaxProc = int32_t (*)(CElement* const* elements, const LimitQuery& query, bool upper);
using DefaultProc = int32_t (*)(CElement* const* elements, IMemLibrary* const* libraries, uint32_t elementId,
                                uint32_t parameter, uint32_t channel);
using RelatedProc = bool (*)(CElement* const* elements, ChangeRecord& record, uint32_t planes);
using ExceptionProc = MemStatus (*)(CElement* const* elements, ChangeRecord& record, uint32_t planes);
using GetProc = int32_t (*)(CElement* const* elements, ChangeRecord& record);  // 0: use record.value
using RecallFilter = bool (*)(CElement* const* elements, uint32_t elementId, uint32_t parameter, uint32_t channel,
                              uint32_t reserved);

// Record procs receive this (one shape for pre/post store and recall).
struct RecordProcInfo {
    uint16_t recordType;
    uint16_t channel;
    uint16_t entry;             // 0xFFFF for collections and imported records
    uint16_t storedRecordType;
    uint8_t* record;
};
using StoreProc = uint32_t (*)(CElement* const* elements, RecordProcInfo& info, uint32_t argument);
using RecallProc = uint32_t (*)(CElement* const* elements, RecordProcInfo& info, uint32_t planes, uint32_t reserved,
                                uint32_t argument);

// Converts a record of an older layout into the current one (writes version and checksum).
using RecordUpgradeProc = uint32_t (*)(const uint8_t* source, uint32_t sourceBytes, uint8_t* target,
                                       uint32_t targetBytes);

struct RecordVersion {
    const RecordLayout* layout;
    RecordUpgradeProc upgrade;  // none for the current version
};

struct ElementSuiteDesc {
    const char* name;  // null ends the table
    uint32_t reserved;
    uint32_t planeMask;
    uint32_t kind;  // 0 main suite
};

// A proc table with its length, so an index past the end runs nothing.
template <typename Proc>
struct ProcTable {
    const Proc* procs = nullptr;
    uint32_t count = 0;
    Proc At(uint32_t index) const { return (index != 0 && index < count && procs) ? procs[index] : nullptr; }
};

// The seventeen tables of one model. The 64-bit build carries each proc
// table's length beside its pointer.
struct MemModelTable {
    const uint32_t* elementDescTable = nullptr;     // u32 count, then ElementDesc rows
    const ParamInfo* paramInfoTable = nullptr;
    uint32_t paramInfoCount = 0;
    const uint32_t* collectionDescTable = nullptr;  // u32 count, then RecordTypeDesc rows
    const uint32_t* libraryDescTable = nullptr;     // u32 count, then LibraryDesc rows
    ProcTable<MinMaxProc> minMaxProcs;
    ProcTable<DefaultProc> defaultProcs;
    ProcTable<RelatedProc> relatedProcs;
    ProcTable<ExceptionProc> exceptionProcs;
    ProcTable<GetProc> getProcs;
    ProcTable<RecallFilter> recallFilters;
    const uint8_t* const* initialDataTable = nullptr;
    uint32_t initialDataCount = 0;
    const RecordVersion* const* recordVersionTable = nullptr;  // by record type, then version
    uint32_t recordVersionCount = 0;
    ProcTable<StoreProc> preStoreProcs;
    ProcTable<StoreProc> postStoreProcs;
    ProcTable<RecallProc> preRecallProcs;
    ProcTable<RecallProc> postRecallProcs;
    const ElementSuiteDesc* elementSuiteTable = nullptr;  // ended by a row with a null name
};

// Reset rule of one element (GetResetValue).
using ResetRoutine = int32_t (*)(int32_t* value, uint32_t option, uint32_t elementId, uint32_t channel,
                                 uint32_t parameter, uint32_t upper);
struct ResetValueRow {
    uint32_t elementId;
    int32_t kind;  // 0 default, 1 limit, 2 minimum, 3 routine
    const int32_t* paramKinds;
    uint32_t paramKindCount;
    ResetRoutine routine;
};

}  // namespace vega
