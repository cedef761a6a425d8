// How the rest of the console works on the Coral racks without knowing the
// host: plug-in create and delete requests, tempo follow of plug-ins with a
// "BPM" parameter, slot queries and the rack resource meter. A request
// addressed to the rack memory the host does not drive (the preview rack
// while the host runs the normal one, or the other way round) is written
// into that memory directly instead of mounting anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KestrelHost {
class HostBuilder;
class RackMemory;
class RackMemoryCallback;
} // namespace KestrelHost

namespace KestrelFunc {

// One create or delete request.
struct PluginInfo {
    int32_t rack = -1;
    int32_t slot = -1;
    int32_t lr = -1;
    uint32_t option = 0;
    char name[17] = {};
    uint8_t bypassL = 255; // 255: not given
    uint8_t bypassR = 255;
    int32_t result = 0;
    uint8_t reuse = 0; // 1: the plug-in there is kept, nothing is created
    uint8_t spare = 0;

    bool isValidForCreate() const { return rack != -1 && slot != -1 && lr != -1 && bypassL != 255 && bypassR != 255; }
    bool isValidForDelete() const { return rack != -1 && slot != -1; }
    // Names are cut to 16 characters; null: 0x80000000.
    int32_t setName(const char* text);
    int32_t setAll(int32_t rack, int32_t slot, int32_t lr, uint32_t option, const char* name, uint8_t bypassL,
                   uint8_t bypassR, uint8_t reuse, uint8_t spare);
    void setForDelete(int32_t rack, int32_t slot, int32_t lr, uint32_t option);
};

// What the requests reach: the host (with its lock and preview flag), the
// rack memory the requests for the other rack are written into, through
// the host's second memory callback, and the console's own clean-ups when
// a plug-in goes (pinned parameters, key-in patches), which live in its
// other memories.
struct RackAccess {
    KestrelHost::HostBuilder* host = nullptr;
    KestrelHost::RackMemory* rack = nullptr;
    KestrelHost::RackMemoryCallback* callback = nullptr;
    int32_t rackCount = 0;
    int32_t (*clearPinning)(void* context, int32_t rack, int32_t slot) = nullptr;
    int32_t (*clearKeyInPatch)(void* context, int32_t rack, int32_t slot, int32_t selector) = nullptr;
    void* context = nullptr;
};

inline constexpr int32_t kSlotCount = 16;

// Rack type 0: Coral racks. Every record gets its own result; the codes
// are OR-ed into the answer. The host lock is held for the whole list.
int32_t createPlugins(RackAccess& access, int32_t rackType, PluginInfo* records, uint32_t count, int32_t selector);
int32_t deletePlugins(RackAccess& access, int32_t rackType, PluginInfo* records, uint32_t count, int32_t selector);

int32_t createPlugin(RackAccess& access, const char* name, int32_t rack, int32_t slot, uint32_t option,
                     uint8_t bypassL, uint8_t bypassR, uint8_t reuse, bool otherMemory);
int32_t unmountSlot(RackAccess& access, int32_t rack, int32_t slot, uint32_t option, bool otherMemory);
// A plug-in written straight into the rack memory with its class defaults.
int32_t writeSlotFromClass(RackAccess& access, int32_t rack, int32_t slot, uint32_t option, const char* name,
                           uint8_t bypassL, uint8_t bypassR);
int32_t writeEmptySlot(RackAccess& access, int32_t rack, int32_t slot, uint32_t option);

int32_t isDualMonoClass(RackAccess& access, const std::string& name, int32_t* flag);
int32_t isDualMonoPlugin(RackAccess& access, int32_t rack, int32_t slot, int32_t* flag);
int32_t getSlotSizeByName(RackAccess& access, const std::string& name, int32_t* slots);
// Listed in the rack table and, when there is a host, catalogued.
bool isPluginDefined(RackAccess& access, const char* name, size_t length);

int32_t getTempoAssign(RackAccess& access, uint32_t* out, int32_t rack, int32_t slot, int32_t side);
// The highest-numbered parameter named "BPM" of the side.
bool findBpmParameter(RackAccess& access, int32_t rack, int32_t slot, int32_t side, int32_t* index);
int32_t getTempoSyncParameter(RackAccess& access, int32_t rack, int32_t slot, int32_t side, uint32_t* tempo,
                              int32_t* index);

// The debug queries of a slot read what the rack memory holds for it (the
// plug-in name only when it names a catalogued plug-in), not the running
// instance.
int32_t readSlotBypass(RackAccess& access, int32_t rack, int32_t slot, int32_t side, int32_t* value);
int32_t readSlotParameter(RackAccess& access, int32_t rack, int32_t slot, int32_t side, uint32_t number,
                          uint32_t* value);
int32_t readSlotPluginName(RackAccess& access, int32_t rack, int32_t slot, char* buffer, uint32_t size);
// The side's library name as the rack memory keeps it; a buffer shorter
// than the name and its end: 0x80000000, nothing copied.
int32_t readSlotLibraryName(RackAccess& access, int32_t rack, int32_t slot, int32_t side, char* buffer,
                            uint32_t size);
// The running plug-in's range of a side's parameter.
int32_t readParameterRange(RackAccess& access, int32_t rack, int32_t slot, int32_t side, uint32_t number,
                           uint32_t* minimum, uint32_t* maximum);

// When a plug-in goes, nothing may stay pinned to it or patched into its
// key-in. A pinned touch-and-turn parameter holds the rack in bits 24-31,
// the slot in bits 16-23 and the parameter below; kNothingPinned is free.
// The console keeps one per course (3) and per half (2); `read` and `write`
// reach them in the console's memory. Pins of other slots stay; the last
// write's code is the answer, a failed read ends with its code.
inline constexpr uint32_t kNothingPinned = 0x7FFFFFFF;
inline constexpr int32_t kPinningCourses = 3;
inline constexpr int32_t kPinningHalves = 2;
using PinningRead = int32_t (*)(void* context, int32_t course, int32_t half, uint32_t* value);
using PinningWrite = int32_t (*)(void* context, int32_t course, int32_t half, uint32_t value);
int32_t clearPinningOf(int32_t rack, int32_t slot, PinningRead read, PinningWrite write, void* context);
// Both sides' key-in patch of the slot set to 0 (no source) by `write`;
// the first failure ends.
using KeyInWrite = int32_t (*)(void* context, int32_t rack, int32_t slot, int32_t side, uint32_t value);
int32_t clearKeyInPatchOf(int32_t rack, int32_t slot, KeyInWrite write, void* context);

// Slots of a rack layout in use and the longest run of free ones. `names`
// holds rows x columns texts; a non-empty one takes the cells its slot
// count gives from itself on. Runs of free cells end at each row's end
// unless they may span rows.
struct RackUsage {
    uint32_t total = 0;
    uint32_t used = 0;
    uint32_t longestFree = 0;
};
int32_t countRackUsage(const std::vector<std::string>& names, uint32_t rows, uint32_t columns,
                       int32_t (*slotSize)(void* context, const std::string& name, int32_t* slots), void* context,
                       bool runsSpanRows, RackUsage* usage);
// The effect racks' meter from the plug-in names of the rack memory.
int32_t effectRackUsage(RackAccess& access, RackUsage* usage);

} // namespace KestrelFunc
