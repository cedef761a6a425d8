// Statuses, area codes, procedure signatures and the model table of the KX3B
// console memory. Stored formats (record layouts, checksum, descriptor
// tables) are the console memory core's (vega_memapi); the element and
// memory model here is KX3B's own.
#pragma once

#include <cstdint>

#include "Kx3bData.h"

namespace kx3b {

class CMixerMemory;
class CElement;
class CLibraryBase;
class CCollectionBase;

// 16-bit statuses in the low half of a 32-bit result.
using Status = uint32_t;
enum : Status {
    kOk = 0,
    kOutOfRange = 0xFFFF,
    kNoData = 0xFFFE,          // no data, checksum mismatch
    kNotAvailable = 0xFFFD,    // not initialised, no storage, no image, nothing copied
    kUnchanged = 0xFFFC,       // value already present, refused by a related proc
    kReadOnly = 0xFFFB,        // preset or read-only entry
    kSizeMismatch = 0xFFFA,    // record length differs from its layout
    kOtherBlock = 0xFFF9,      // record of another block kind; copied kind differs
    kNoLayout = 0xFFF7,        // no layout for the record's version
    kLocked = 0xFFF6,
    kProtected = 0xFFF5,
    kEffectUnusable = 0xFFF3,
    kBufferTooSmall = 0xFFF0,
    kRefused = 0xFFEE,         // exception proc refusal, recall lock
    kSkipWrite = 0xFFED,       // exception proc accepted without writing
};

constexpr uint32_t kAllPlanes = 8191;

// Where a word's primary values lie (with the memory's context at its base),
// in which stored type, and whether they move with the context (the current
// area's do). Null values where there are none to read.
struct ValuePlace {
    const uint8_t* values = nullptr;
    uint8_t type = 0;
    bool followsContext = false;
};

// Flag bits of a memory context record.
enum : uint32_t {
    kCtxPrimaryOnly = 1u << 0,
    kCtxRelatedOn = 1u << 2,
    kCtxQuiet = 1u << 3,
    kCtxNoDirty = 1u << 4,
    kCtxMarkOnSet = 1u << 5,
    kCtxFlag6 = 1u << 6,
    kCtxFlag7 = 1u << 7,
};

constexpr uint32_t kAreaNone = 0xF8000000u;
constexpr uint32_t kAreaCount = 18;
constexpr uint32_t AreaCode(uint32_t index) { return index << 27; }

// Value record handed to every procedure; procedures may rewrite it.
struct ValueRecord {
    uint32_t elementId;
    uint32_t channel;
    uint32_t parameter;
    int32_t value;
};

// Frame handed to the store and recall procedures.
struct EntryFrame {
    uint16_t block;
    uint16_t entry;
    uint16_t word;      // 0xFFFF from collections
    uint16_t recordBlock;
    const uint8_t* record;
};

using ElementTable = CElement* const*;
using MinMaxProc = int32_t (*)(ElementTable, ValueRecord*, int maximum);
using DefaultProc = int32_t (*)(ElementTable, CLibraryBase* const*, uint32_t element, uint32_t parameter, uint32_t channel);
using RelatedProc = bool (*)(ElementTable, ValueRecord*, uint32_t planes);
using ExceptionProc = Status (*)(ElementTable, ValueRecord*, uint32_t planes);
using GetProc = Status (*)(ElementTable, ValueRecord*);
using RecallFilter = bool (*)(ElementTable, uint32_t element, uint32_t word, uint32_t channel, uint32_t ruleArgument);
using StoreProc = void (*)(ElementTable, const EntryFrame*, uint32_t planes);
using RecallProc = void (*)(ElementTable, const EntryFrame*, uint32_t planes, uint32_t undo, uint32_t argument);

// The sixteen tables a memory is built from. Procedure tables are indexed
// from 1; a null table or entry, or an index at or above the count, means
// no procedure.
template <typename Proc>
struct ProcTable {
    const Proc* procs = nullptr;
    uint32_t count = 0;
    Proc At(uint32_t index) const { return index != 0 && index < count && procs ? procs[index] : nullptr; }
};

struct ModelTable {
    const uint32_t* elements = nullptr;
    const data::ParamInfoRow* paramInfo = nullptr;
    const uint32_t* collections = nullptr;
    const uint32_t* libraries = nullptr;
    ProcTable<MinMaxProc> minMax;
    ProcTable<DefaultProc> defaults;
    ProcTable<RelatedProc> related;
    ProcTable<ExceptionProc> exceptions;
    ProcTable<GetProc> gets;
    ProcTable<RecallFilter> filters;
    const data::InitialImage* images = nullptr;
    const data::LayoutVersions* layouts = nullptr;
    ProcTable<StoreProc> preStore;
    ProcTable<StoreProc> postStore;
    ProcTable<RecallProc> preRecall;
    ProcTable<RecallProc> postRecall;
};

// The built-in table: the reconstructed KX3B data, the default procedures
// and recall filters of the memory itself, and no model rules.
const ModelTable& DefaultModelTable();

} // namespace kx3b
