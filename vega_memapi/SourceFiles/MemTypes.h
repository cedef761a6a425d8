// Basic types of the table-driven console memory: status codes, area codes,
// the change and event records, and big-endian helpers for stored values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vega {

class CMixerMemory;
class CElement;

// Operations report a 16-bit status in the low half of a 32-bit result.
using MemStatus = uint32_t;
enum : MemStatus {
    kMemOk = 0,
    kMemOutOfRange = 0xFFFF,     // channel, parameter, group or id out of range; empty plane mask
    kMemNoData = 0xFFFE,         // no data or bad checksum
    kMemNotSupported = 0xFFFD,   // not initialised, no storage, misaligned or unsupported
    kMemUnchanged = 0xFFFC,      // nothing written
    kMemReadOnly = 0xFFFB,       // preset or read-only
    kMemUnknownLayout = 0xFFF7,  // unknown record layout
    kMemProtected = 0xFFF5,
    kMemBufferTooSmall = 0xFFF0,
    kMemRefused = 0xFFEE,        // refused by a write constraint or the permission check
    kMemSkipWrite = 0xFFED,      // a write constraint accepted the call but nothing is written
};

// Results of CMixerMemory::Init / InitShared other than 0.
enum : int32_t {
    kMemInitNoSharedMemory = -3,
    kMemInitBadBuffers = -4,     // a buffer is missing or smaller than its areas need
    kMemInitAreaOverflow = -5,   // an area was too small for what the model table asks
    kMemInitObjectMissing = -6,  // the factory could not make an element, collection or library
    kMemInitBadTable = -7,       // the model table is inconsistent
};

// Area codes: bits 27-31 of a 32-bit word.
enum : uint32_t {
    kAreaCurrent = 0x00000000,
    kAreaWork = 0x08000000,
    kAreaAux1 = 0x10000000,
    kAreaPlanesA = 0x18000000,
    kAreaAux2 = 0x20000000,
    kAreaPlanesB = 0x28000000,
    kAreaAux3 = 0x30000000,
    kAreaSetup = 0x40000000,
    kAreaSystem = 0x50000000,
    kAreaOrder = 0x60000000,
    kAreaOrder2 = 0x70000000,
    kAreaSceneStore = 0x80000000,
    kAreaLibraryStore = 0x90000000,
    kAreaPointers = 0xA0000000,
    kAreaAux4 = 0xB0000000,
    kAreaModelB8 = 0xB8000000,
    kAreaModelC0 = 0xC0000000,
    kAreaStatus = 0xC8000000,
    kAreaElementTable = 0xD0000000,
    kAreaLibraryTable = 0xE0000000,
    kAreaCollectionTable = 0xF0000000,
    kAreaNone = 0xF8000000,
    kAreaOverflowCounter = 1,  // pseudo code for GetAreaUsed
};
constexpr uint32_t kAreaCodeMask = 0xF8000000u;
constexpr uint32_t AreaIndex(uint32_t code) { return code >> 27; }
constexpr uint32_t kAreaSlots = 32;

constexpr uint32_t kPlaneCount = 13;
constexpr uint32_t kAllPlanes = 0x1FFF;            // 8191
constexpr uint32_t kPlaneFlagKeepEdited = 0x200000; // bit 21 of WriteRawValueIfChanged's mask

// Stored value types (ParamInfo.valueType).
enum : uint8_t {
    kTypeBit = 0,
    kTypeU8 = 1,
    kTypeU16 = 2,
    kTypeU32 = 4,
    kTypeS8 = 0x81,
    kTypeS16 = 0x82,
    kTypeS32 = 0x84,
};
constexpr uint32_t TypeWidth(uint8_t valueType) { return valueType & 0x7Fu; }
constexpr bool TypeSigned(uint8_t valueType) { return (valueType & 0x80u) != 0; }

// What the set path hands to write-constraint and related procs; a proc may
// rewrite any word to redirect or change the write. Get procs get the same shape.
struct ChangeRecord {
    uint32_t elementId;
    uint32_t channel;
    uint32_t parameter;
    int32_t value;
};

// What a min/max proc is asked: the static limit is the ParamInfo minimum or maximum.
struct LimitQuery {
    uint32_t elementId;
    uint32_t channel;
    uint32_t parameter;
    int32_t staticLimit;
};

// One event posted through the callback stacks.
struct MemEventRecord {
    uint32_t eventId = 0;
    CMixerMemory* memory = nullptr;
    CElement* element = nullptr;  // none for events that name no element
    uint32_t value = 0;           // planes, value, kind or flag, per event
    uint32_t elementId = 0;
    uint32_t parameter = 0;
    uint32_t channel = 0;
    uint32_t dispatchedPlanes = 0;  // written by the stack before each dispatch
};

// Event codes (index of the callback stack).
enum : uint32_t {
    kEventEntryStored = 0,
    kEventEntryRecalled = 1,
    kEventEntryDataSet = 2,
    kEventEntryCleared = 3,
    kEventUndo = 4,
    kEventTitleSet = 5,
    kEventProtectSet = 7,
    kEventCut = 8,
    kEventCopy = 9,
    kEventPaste = 10,
    kEventDelete = 11,
    kEventInsert = 12,
    kEventEditUndone = 13,
    kEventGlobalPastePrepared = 24,
    kEventGlobalPasteDone = 25,
    kEventValueChanged = 27,
    kEventRawWrite = 28,
    kEventProcsEnabled = 32,
    kEventCollectionRecalled = 37,
    kEventLibraryRecordWritten = 38,
    kEventHeadAmpUnitDiffers = 43,
    kEventOrderTableSet = 50,
    kEventValueSetInEntry = 54,
    kEventChangeNotice = 55,
    kEventReadOnlyBoundary = 57,
    kEventChangeMarked = 58,
};

// Big-endian access to stored values; never through unaligned casts.
inline uint16_t LoadBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t LoadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void StoreBE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void StoreBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Four characters packed into a word, first character in the most significant byte.
constexpr int32_t FourCC(const char (&s)[5])
{
    return int32_t((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                   (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

}  // namespace vega
