// What every part of device control shares: the task ids and event bits of
// its hand-shakes, the system-log and console-error entry points, and the
// path helpers over the parameter memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ConsoleTables.h"

class OVariant;
class OVariantArray;

namespace MMS {
class IField;
}

namespace DeviceControl {

// Task ids.
inline constexpr int32_t kTaskPrmtr = 5;
inline constexpr int32_t kTaskDevctrl = 6;
inline constexpr int32_t kTaskComcli = 8;
inline constexpr int32_t kTaskGuib = 12;
inline constexpr int32_t kTaskKeshst = 14;
inline constexpr int32_t kTaskHistbck = 18;
inline constexpr int32_t kTaskExlog = 27;

// Event bits of the load and save hand-shake (posted with krnl_postEvent).
inline constexpr uint32_t kEventWriteAll = 0x1000000;        // HISTBCK: write everything (save)
inline constexpr uint32_t kEventWriteForScenes = 0x10000000; // HISTBCK: write before staging scenes
inline constexpr uint32_t kEventPause = 0x2000000;           // HISTBCK: pause; COMCLI: stop
inline constexpr uint32_t kEventWriteAndPause = 0x20000000;  // HISTBCK: write, then pause
inline constexpr uint32_t kEventResume = 0x8000000;          // HISTBCK and COMCLI: resume
inline constexpr uint32_t kEventStopped = 0x4000000;         // COMCLI to DEVCTRL: stopped
inline constexpr uint32_t kEventHostSync = 0x20000;          // KESHST: bring the rack counts up to date (save)
inline constexpr uint32_t kEventHostSynced = 0x20;           // KESHST to DEVCTRL: the rack counts are up to date
inline constexpr uint32_t kEventTick = 0x1;
inline constexpr uint32_t kEventGlobalPasteState = 0x2;
inline constexpr uint32_t kEventGlobalPasteStep = 0x4;
inline constexpr uint32_t kEventPrefetchDone = 0x8;
inline constexpr uint32_t kEventPrefetchStopped = 0x10;
inline constexpr uint32_t kEventLibraryRecall = 0x8000;
// Every event bit DEVCTRL serves.
inline constexpr uint32_t kDevctrlEventPattern = 0x1F00803F;

// Task-flag bits with a system-wide meaning.
inline constexpr uint32_t kFlagLoadFinished = 0x40000;
inline constexpr uint32_t kFlagLibraryChanged = 0x80000;
inline constexpr uint32_t kFlagSceneRecalled = 0x100000;
inline constexpr uint32_t kFlagSceneListChanged = 0x200000;
inline constexpr uint32_t kFlagSceneRecalledItem = 0x400000;
inline constexpr uint32_t kFlagRefreshFacades = 0x800000;
inline constexpr uint32_t kFlagLibraryItem = 0x1000000;
inline constexpr uint32_t kFlagMemoryChanged = 0x2000000;

// An entry of the console's system log (level 3 is SYSINFO, 0 FATAL). The
// log takes codes below 80 and texts of 78 characters: a console return code
// is carried in the text, and the whole text also reaches the debug console.
void devctrl_log(uint32_t level, uint32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Gives a named event with its text to an engine's event object ("Engine00/
// Event", published by console communication, which sends it on). Fails
// when there is no such object: nothing was sent.
uint32_t devctrl_postEngineEvent(uint32_t engine, const char* name, const char* text, uint32_t targetUnit,
                                 uint32_t sender);

// Posts a console error record of the table to the console error pool.
uint32_t devctrl_postConsoleError(ConsoleError situation, const char* text);

// Path helpers over a memory: paths are texts of names below the root,
// indices one per level. Lengths are the text's own.
uint32_t readValue(MMS::IField* field, const char* path, const uint32_t* indices, uint32_t levels, OVariant* value,
                   uint32_t task = 0, const char* rootId = nullptr);
uint32_t writeValue(MMS::IField* field, const char* path, const uint32_t* indices, uint32_t levels,
                    const OVariant& value, uint32_t task, const char* rootId = nullptr);
uint32_t readInteger(MMS::IField* field, const char* path, const uint32_t* indices, uint32_t levels, int32_t* value);
// The integer of a value read with result `read`; a failed read or a value
// that is no integer is an error.
uint32_t integerOf(uint32_t read, const OVariant& value, int32_t* out);
uint32_t readText(MMS::IField* field, const char* path, const uint32_t* indices, uint32_t levels, std::string* text);
// A whole array of the path's last level, the other levels fixed by `indices`.
uint32_t readArray(MMS::IField* field, const char* path, const uint32_t* indices, uint32_t levels, uint32_t count,
                   std::vector<int32_t>* values, uint32_t task = 0);
uint32_t writeArray(MMS::IField* field, const char* path, const uint32_t* indices, uint32_t levels,
                    const std::vector<int32_t>& values, uint32_t first, uint32_t task);
// The whole memory as export data, in the memory's own byte order; false
// (and `data` undefined) where there is no memory or it cannot be exported.
bool exportWhole(MMS::IField* field, std::vector<uint8_t>* data);

} // namespace DeviceControl
