// The console's constant tables, kept as data: each array is generated from
// a CSV file of data/ by data/gen_tables.py into generated/ConsoleTables.cpp
// (see data/README.md for what they were derived from). Counts are checked
// by the generator and by the tables test.
#pragma once

#include <cstdint>

#include "PortTables.h"

namespace DeviceControl {

// --- scene list functions ------------------------------------------------------
struct SceneInfoKeyRow {
    uint32_t key;
    const char* path;
    uint32_t indices;  // levels the path needs
};
inline constexpr uint32_t kSceneInfoKeyCount = 26;
extern const SceneInfoKeyRow kSceneInfoKeys[kSceneInfoKeyCount];

struct RecallKeywordRow {
    const char* text;
    int32_t direction;
};
inline constexpr uint32_t kRecallKeywordCount = 11;
extern const RecallKeywordRow kRecallKeywords[kRecallKeywordCount];

// --- channel information ----------------------------------------------------------
struct ChannelInfoRow {
    const char* className;
    uint32_t modeType;  // the operating mode that selects it; 0: none
    uint32_t inputMax, mixMax, matrixMax, stereoMax, dcaMax, rackMax;
    uint32_t input, mix, matrix, stereo, dca, racks;
};
inline constexpr uint32_t kChannelInfoCount = 5;
extern const ChannelInfoRow kChannelInfoRows[kChannelInfoCount];

// --- patch definitions -------------------------------------------------------------------
// A value of the model-dependent range fields: kInputMax and kRackMax stand
// for the running model's input channel and Coral rack maxima.
inline constexpr uint32_t kInputMaxToken = 0xFFFFFF01u;
inline constexpr uint32_t kRackMaxToken = 0xFFFFFF02u;
struct PortRangeRow {
    uint32_t base, outerCount, outerFirst, innerCount, innerFirst, groupSize, divisor, stride;
};
inline constexpr uint32_t kPatchDecodeRangeCount = 35;
extern const PortRangeRow kPatchDecodeRanges[kPatchDecodeRangeCount];
extern const uint32_t kPatchDecodeFamilySizes[kPatchDecodeRangeCount];
inline constexpr uint32_t kPatchEncodeRangeCount = 22;
extern const PortRangeRow kPatchEncodeRangeTemplates[kPatchEncodeRangeCount];

using IndexOffsetFunction = uint32_t (*)(const uint32_t* indices, uint32_t levels);
struct PatchDestinationRow {
    uint32_t base;
    uint32_t unit;
    uint32_t reserved;
    const char* path;
    IndexOffsetFunction offset;
};
inline constexpr uint32_t kPatchListedDestinationCount = 27;
extern const PatchDestinationRow kPatchListedDestinations[kPatchListedDestinationCount];
struct RackOutputGroupRow {
    uint32_t firstPort, width;
    const char* path;
    IndexOffsetFunction offset;
};
inline constexpr uint32_t kRackOutputGroupCount = 3;
extern const RackOutputGroupRow kRackOutputGroups[kRackOutputGroupCount];

// --- unit status, cue links, edit marker ------------------------------------------------
enum class StatusPathStep : uint8_t { None, Slot, Port };
struct StatusRecordRow {
    const char* collection;
    const char* item;
    int32_t unitAt;
    int32_t itemAt;  // -1: none
    const char* path;
    uint32_t levels;  // 0: from the path step
    StatusPathStep step;
};
inline constexpr uint32_t kStatusRecordCount = 5;
extern const StatusRecordRow kStatusRecords[kStatusRecordCount];

struct CueWatchRow {
    const char* table;
    uint32_t kind;
    uint32_t entry;
    const char* path;
};
inline constexpr uint32_t kCueWatchCount = 6;
extern const CueWatchRow kCueWatchRows[kCueWatchCount];

struct EditMarkerWatchRow {
    char table;  // 'A' or 'B'
    uint32_t field;
    const char* path;
    uint32_t channelAt;
};
inline constexpr uint32_t kEditMarkerWatchCount = 7;
extern const EditMarkerWatchRow kEditMarkerWatchRows[kEditMarkerWatchCount];

// --- rack types -----------------------------------------------------------------------------
struct RackTypeInfo {
    const char* name;
    uint32_t inputs, outputs, instances, slotCount;
};
inline constexpr uint32_t kGeqRackTypeCount = 5;
extern const RackTypeInfo kGeqRackTypes[kGeqRackTypeCount];
// The console's 69 plug-in types, then the two of our effect list it lacks.
inline constexpr uint32_t kConsolePluginTypeCount = 69;
inline constexpr uint32_t kPluginTypeCount = 71;
extern const RackTypeInfo kPluginTypes[kPluginTypeCount];

// --- prefetch candidates and card names --------------------------------------------------
struct PrefetchListRow {
    uint32_t kind;
    const char* path;
    uint32_t atMost;
};
inline constexpr uint32_t kPrefetchListCount = 3;
extern const PrefetchListRow kPrefetchLists[kPrefetchListCount];

struct PrefetchCandidateKindRow {
    uint32_t kind;
    const char* path;
};
inline constexpr uint32_t kPrefetchCandidateKindCount = 4;
extern const PrefetchCandidateKindRow kPrefetchCandidateKinds[kPrefetchCandidateKindCount];

enum class CardNameLayout : uint8_t { Dsp, Snake, Local };
struct CardNamePathRow {
    uint32_t unitType, cardKind;
    const char* path;
    CardNameLayout layout;
};
inline constexpr uint32_t kCardNamePathCount = 6;
extern const CardNamePathRow kCardNamePaths[kCardNamePathCount];


// --- scene fading and console errors ----------------------------------------------------
enum class ChannelCount : uint8_t { Input, Mix, Matrix, Stereo, Dca };
struct FadeKindRow {
    const char* kind;
    ChannelCount count;
    const char* fader;
    const char* fadeOn;
    const char* fadeLevel;
    const char* fadeTarget;
};
inline constexpr uint32_t kFadeKindCount = 5;
extern const FadeKindRow kFadeKinds[kFadeKindCount];

enum class ConsoleError : uint8_t {
    RecallFailed, QueuedRecallDropped, UndoRefused, UndoDone,
    EventListAnswer1, EventListAnswer15, EventListAnswer0, LibraryRecallTimeout
};
struct ConsoleErrorRow {
    ConsoleError situation;
    int32_t kind;
    uint16_t code;
    int32_t errorClass;
    int32_t flag;
    const char* text;
};
inline constexpr uint32_t kConsoleErrorCount = 8;
extern const ConsoleErrorRow kConsoleErrors[kConsoleErrorCount];

// --- the memories device control builds ------------------------------------------------
// One row per memory of the console (unit kind 0) or of each unit of a kind.
struct MemoryDefinition {
    uint32_t unitKind;
    const char* name;
    const char* alternateName;   // null: none; else the memory is a copy of it
    const char* descriptor;      // null: built per card
    int32_t argumentA, argumentB;
    uint32_t changeBits;
    uint16_t lockSlot, semaphoreId;
    int32_t accessMode;
    uint16_t writerTask;
};
inline constexpr uint32_t kMemoryDefinitionCount = 58;
extern const MemoryDefinition kMemoryDefinitions[kMemoryDefinitionCount];
struct UnitKindRow {
    uint32_t unitKind, count;
};
inline constexpr uint32_t kUnitKindCount = 3;
extern const UnitKindRow kUnitKinds[kUnitKindCount];

// --- restore from backups -----------------------------------------------------------------
struct BackupKindRow {
    const char* folder;
    const char* pattern;
};
inline constexpr uint32_t kBackupKindCount = 4;
extern const BackupKindRow kBackupKinds[kBackupKindCount];

struct BackupTagRow {
    const char* memory;
    const char* tag;
};
inline constexpr uint32_t kBackupTagCount = 12;
extern const BackupTagRow kBackupTags[kBackupTagCount];

struct MemoryPathRow {
    const char* memory;
    const char* path;  // "*": every root of the memory
};
inline constexpr uint32_t kKeptPathCount = 9;
extern const MemoryPathRow kKeptPaths[kKeptPathCount];
inline constexpr uint32_t kResetPathCount = 25;
extern const MemoryPathRow kResetPaths[kResetPathCount];

struct CurrentParamFileRow {
    const char* file;
    const char* memory;
};
inline constexpr uint32_t kCurrentParamFileCount = 58;
extern const CurrentParamFileRow kCurrentParamFiles[kCurrentParamFileCount];

} // namespace DeviceControl
