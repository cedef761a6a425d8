// How the rest of the console works on the Coral racks without knowing the
// host: plug-in create and delete requests, tempo follow of plug-ins with a
// "BPM" parameter, slot queries and the rack resource meter; and the placing
// and removing of GEQ rack types in the mixing memory. A request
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
struct MemoryValue;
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

// A view of one of the console's parameter memories ("Console", the
// mixing memory) by path and the indices of the path's arrays, outermost
// first ("Course/Kestrel/Update" takes the course and the half); levels that
// hold a single element take none. `read` and `write` work on the live
// values; `defaultOf` gives the value a parameter starts with; `testChanged`
// reports this client's change flag of an element and clears it. Writes
// carry the writer's option word and notification.
class ParameterView {
public:
    virtual ~ParameterView() = default;
    virtual int32_t read(const std::string& path, const std::vector<uint32_t>& indices,
                         KestrelHost::MemoryValue* value) = 0;
    virtual int32_t write(const std::string& path, const std::vector<uint32_t>& indices,
                          const KestrelHost::MemoryValue& value, uint32_t option, uint32_t notification) = 0;
    virtual int32_t defaultOf(const std::string& path, const std::vector<uint32_t>& indices,
                              KestrelHost::MemoryValue* value) = 0;
    virtual int32_t testChanged(const std::string& path, const std::vector<uint32_t>& indices, bool* flagged) = 0;
};

// What the requests reach: the host (with its lock and preview flag), the
// rack memory the requests for the other rack are written into, through
// the host's second memory callback, the console's own clean-ups when
// a plug-in goes (pinned parameters, key-in patches), which live in its
// other memories, and views of those memories.
struct RackAccess {
    KestrelHost::HostBuilder* host = nullptr;
    KestrelHost::RackMemory* rack = nullptr;
    KestrelHost::RackMemoryCallback* callback = nullptr;
    int32_t rackCount = 0;
    int32_t (*clearPinning)(void* context, int32_t rack, int32_t slot) = nullptr;
    int32_t (*clearKeyInPatch)(void* context, int32_t rack, int32_t slot, int32_t selector) = nullptr;
    void* context = nullptr;
    // The GEQ racks live in the mixing memories: [0] the normal one, [1]
    // the preview one. Null: that memory cannot be reached.
    ParameterView* mixing[2] = {nullptr, nullptr};
    // The "Console" memory (mount status, course update flags); null: it
    // cannot be reached.
    ParameterView* console = nullptr;
};

// The memories the requests name, as the console's registry knows them.
constexpr const char* consoleRootName() { return "Console"; }
constexpr const char* mixingRootName(int32_t selector)
{
    return selector != 0 ? "Engine00/PreviewMixing" : "Engine00/Mixing";
}

inline constexpr int32_t kSlotCount = 16;
inline constexpr int32_t kGeqRackCount = 48;
// The model's Coral rack count, as the access was given it, and the slots of a rack.
int32_t getRackCount(const RackAccess& access);
constexpr int32_t getSlotCount() { return kSlotCount; }

// Rack type 0: Coral racks; rack type 1: GEQ racks (the record's rack is
// the GEQ rack, its name the GEQ type). Every record gets its own result; the codes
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
// reach them in the console's memory. Pins of other slots stay; a failed
// read ends with its code, a failed write is the answer once every other
// pin of the slot was freed.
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
// unless they may span rows. A slot count that cannot be read counts no
// cell; the first such failure is the answer.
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

// The mount status the console shows, in its "Console" memory.
int32_t setMountStatus(ParameterView* console, uint32_t value);
// Mount status 0, then the user interface is told the system information
// changed (kind 37, value 0) through `systemInfoChanged` when given; a failed
// write tells nothing.
int32_t resetMountStatus(ParameterView* console, void (*systemInfoChanged)(uint32_t kind, uint32_t value));
// The update flag of every course (3) and half (2); the first failure ends.
int32_t setCourseUpdate(ParameterView* console, uint8_t value);
// Whether an input patch of any Coral rack slot side changed since the last
// look; every flag is cleared, not only the first one found.
bool isCoralInputPatchChanged(ParameterView* mixing, int32_t rackCount);

// GEQ racks 0 to 47 of a mixing memory. The types are "31BandGEQ",
// "Vario15GEQ", "8BandPEQ" (one rack each) and "Automixer32" (16 racks) and
// "Automixer64" (32 racks), which only start at GEQ rack 0; the empty type is
// a free rack.
int32_t createGeqRack(RackAccess& access, const char* type, int32_t geqRack, int32_t slot, uint32_t option,
                      uint8_t bypassL, uint8_t bypassR, uint8_t reuse, int32_t selector);
int32_t deleteGeqRack(RackAccess& access, int32_t geqRack, uint32_t option, int32_t selector);
// Racks a type covers: 16 and 32 for the automixers, else 1.
int32_t geqSlotSizeOfType(const char* type, int32_t* slots);
// Racks the type placed at a GEQ rack covers (at least 1).
int32_t getGeqSlotSize(int32_t geqRack, ParameterView* mixing, int32_t* slots);
bool isGeqPatchChanged(ParameterView* mixing);
bool isGeqTypeChanged(ParameterView* mixing);
// Slot size, item count and type text of a GEQ rack; the first failure ends.
int32_t setGeqRackType(ParameterView* mixing, const std::vector<uint32_t>& indices, const std::string& type,
                       uint32_t option, uint32_t notification);
int32_t setGeqAutomixerType(ParameterView* mixing, const std::string& type, int32_t geqRack, uint32_t option,
                            uint32_t notification);
// The rack whose link flags belong to a GEQ rack of the type.
int32_t getGeqLinkIndex(const std::string& type, int32_t* index, int32_t geqRack);
int32_t setGeqLinks(ParameterView* mixing, int32_t geqRack, const std::string& type, uint32_t notification);
// The parameter back to its default (0 when the default is not known); a
// failing write is not reported.
int32_t resetToDefault(ParameterView* mixing, const std::string& path, const std::vector<uint32_t>& indices,
                       uint32_t notification);
// A GEQ rack emptied of its old links and given the new type's default settings.
int32_t resetGeqRack(ParameterView* mixing, int32_t geqRack, const std::string& type, uint32_t option,
                     uint32_t notification);
// A type placed at a GEQ rack, with the sides' on state from their bypass
// bytes. Nothing is written when the request cannot be placed.
int32_t placeGeqType(const char* type, ParameterView* mixing, int32_t geqRack, int32_t slot, uint32_t option,
                     uint8_t bypassL, uint8_t bypassR, uint8_t reuse);

} // namespace KestrelFunc
