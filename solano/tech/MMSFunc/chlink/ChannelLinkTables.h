// The fixed tables of the channel link: which parameters of a channel each
// link flag of a group ties together (input and output side), where the
// isolate flags, group ids and temporary-off switches live, the parameters
// whose change re-reads the relative values, and the relative-value store.
// Field numbers are those of the console's field collection: 0 "Mixing",
// 4 "Setup", 6 "Volatile", 11 "SceneInfo", 149 "SELF/ConsoleSetup".
#pragma once
#include <cstdint>

namespace MMSFUNC::ChannelLink {

inline constexpr uint32_t kSides = 2;
inline constexpr uint32_t kGroupWidth = 53;  // groups 1..52; 0 is "no group"
inline constexpr uint32_t kMaxGroup = 52;
inline constexpr uint32_t kChannels = 144;
inline constexpr uint32_t kKinds = 3;  // 0 input channel, 1 mix, 2 matrix
inline constexpr int32_t kEndOfList = -1;
inline constexpr uint32_t kIsolatedBit = 0x80000000u;
inline constexpr uint32_t kLinkWriteOption = 128;

// Result codes of the channel link.
inline constexpr uint32_t kCodeTooDeep = 0x80000001u;
inline constexpr uint32_t kCodeBadArgument = 0x80000002u;
inline constexpr uint32_t kCodeNoMemory = 0x80000003u;
inline constexpr uint32_t kCodeNoField = 0x80000004u;
inline constexpr uint32_t kCodeNotFound = 0x80000007u;
inline constexpr uint32_t kCodeNotLinked = 0x80000008u;

// How followers take a linked parameter's value.
enum RelativeKind : uint32_t {
    kExcluded = 0,  // not linked although an enclosing linked collection contains it
    kAbsolute = 1,  // the same value (collections are copied)
    kRelative = 2,  // keep the offset, within the parameter's range
    kRelativeLevel = 3,  // keep the offset; -14400 and below is off (-32768)
};

struct LinkTarget {
    uint32_t relativeKind;
    uint32_t field;
    const char* rootId;  // null: the field's first root
    const char* path;
    uint32_t channelLevel;
    int32_t subLevel;  // -1: none
    uint32_t channelKind;
};

struct LinkTargetList {
    uint32_t count;
    const LinkTarget* targets;
};

struct FlagEntry {
    const char* path;  // null: always on
    uint32_t groupLevel;
    int32_t subLevel;  // -1: none
    const LinkTargetList* targets;  // shared by at most two entries
};

struct SideDescriptor {
    uint32_t field;
    const char* path;  // "ChannelLink/Input" or "ChannelLink/Output"
    uint32_t levels;
    uint32_t groupLevel;
    const FlagEntry* entries;
    uint32_t entryCount;
};

// One row of the isolate, group-id and temporary-off tables.
struct TableRow {
    const char* rootId;
    const char* path;
    uint32_t indexLevel;  // the level that carries the channel (or group)
    uint32_t kind;        // channel kind, or side for temporary off
};

struct Table {
    uint32_t field;
    const TableRow* rows;
    uint32_t count;
};

// A parameter whose change re-reads relative values.
struct TriggerEntry {
    uint32_t field;
    const TableRow* rows;
    uint32_t count;
    uint32_t rangeMode;    // 0..2: every channel of that kind; 3: the changed channel only
    const char* flagPath;  // null: every linked parameter
};

const SideDescriptor& sideDescriptor(uint32_t side);
const Table& getIsolateLinkTable();
const Table& getLinkGroupIdTable();
const Table& getTemporaryOffTable();
const TriggerEntry* triggerTable(uint32_t* count);

// The head-amp link: a link switch of the input side and the head-amp
// parameters it ties together, one per kind of unit (field 19 stands for
// every I/O rack, 139 for both console I/O units, 0 for the remote Dante
// units). first and second are the index positions of the port's two
// index values.
struct HeadAmpSubEntry {
    uint32_t field;
    const char* path;
    uint32_t first;
    uint32_t second;
};
struct HeadAmpRow {
    const char* switchPath;
    const HeadAmpSubEntry* entries;
    uint32_t count;
};
const HeadAmpRow* headAmpRows(uint32_t* count);
inline constexpr uint32_t kInputPatchChannels = kChannels;
inline constexpr uint32_t kRemoteUnits = 48;

inline constexpr uint32_t kRelativeValueField = 6;
inline constexpr const char* kRelativeValuePath = "ChannelLink/RelativeValue";
inline constexpr uint32_t kRelativeValueLevels = 2;
inline constexpr uint32_t kLinkSettingsField = 0;
inline constexpr const char* kLinkSettingsPath = "ChannelLink";

// "InputChannel" (13), "Mix" (4), "Matrix" (7) with their sizes; null and 0
// for any other kind.
const char* kindName(uint32_t kind, uint32_t* size);
// Side of a channel kind: 0 input, 1 output, 2 none.
inline constexpr uint32_t sideOfKind(uint32_t kind) { return kind == 0 ? 0 : (kind == 1 || kind == 2 ? 1 : 2); }
// Member entries: channel in bits 0-23, kind in bits 24-30, bit 31 isolated.
inline constexpr int32_t memberEntry(uint32_t kind, uint32_t channel, bool isolated)
{
    return int32_t((isolated ? kIsolatedBit : 0u) | (kind << 24) | (channel & 0xFFFFFF));
}
inline constexpr uint32_t memberChannel(int32_t entry) { return uint32_t(entry) & 0xFFFFFF; }
inline constexpr uint32_t memberKind(int32_t entry) { return entry == kEndOfList ? 3 : (uint32_t(entry) >> 24) & 0x7F; }
inline constexpr bool isIsolated(int32_t entry) { return (uint32_t(entry) & kIsolatedBit) != 0; }
inline constexpr bool isSkippedEntry(int32_t entry) { return entry == kEndOfList || isIsolated(entry); }
inline constexpr int32_t withoutIsolation(int32_t entry) { return int32_t(uint32_t(entry) & ~kIsolatedBit); }

} // namespace MMSFUNC::ChannelLink
