// The TQ family's rule library: write constraints, get procs, factory and
// initial values, permission rules, related handlers, pre/post store and
// recall procs, bus and channel links. Everything here is code over TQ element
// ids; a TQ model table plugs it in by index, the model-independent core never
// names it.
#pragma once

#include <cstdint>
#include <memory>

#include "MixerMemory.h"
#include "library/NetworkInputPorts.h"

namespace vega::tq {

// Sizes of the procedure tables (index 0 included).
constexpr uint32_t kExceptionProcCount = 78;
constexpr uint32_t kGetProcCount = 16;
constexpr uint32_t kRelatedProcCount = 237;
constexpr uint32_t kPreStoreProcCount = 22;
constexpr uint32_t kPostStoreProcCount = 4;
constexpr uint32_t kPreRecallProcCount = 13;
constexpr uint32_t kPostRecallProcCount = 47;

extern const ExceptionProc kExceptionProcs[kExceptionProcCount];
extern const GetProc kGetProcs[kGetProcCount];
// The related table is assembled from the handler families on first use.
const RelatedProc* RelatedProcTable();
extern const StoreProc kPreStoreProcs[kPreStoreProcCount];
extern const StoreProc kPostStoreProcs[kPostStoreProcCount];
extern const RecallProc kPreRecallProcs[kPreRecallProcCount];
extern const RecallProc kPostRecallProcs[kPostRecallProcCount];

// Element → related row, and (element, parameter) → write constraint / get
// proc / default proc: the bindings a model table writes into its descriptors.
uint16_t RelatedRowOf(uint32_t elementId);
uint8_t ExceptionProcOf(uint32_t elementId, uint32_t parameter);
uint8_t GetProcOf(uint32_t elementId, uint32_t parameter);
// The get proc that shows the console's edit mark: a value marked changed in
// change plane 4 reads as 1. It answers what the console marks, not what the
// memory holds.
constexpr uint8_t kEditMarkGetProc = 14;

// Fills the procedure tables of a TQ model table (the ones this library owns).
void InstallProcTables(MemModelTable& table);
// The factory-settings walker and the initial-value walker (MemModelExtras hooks).
void RunFactoryProcs(CMixerMemory& memory);
void RunInitialProcs(CMixerMemory& memory);

// The designed fader level table: 1024 ascending levels in 1/100 dB.
constexpr uint32_t kFaderLevelCount = 1024;
extern const int16_t kFaderLevels[kFaderLevelCount];

class TqSolo;
class CChannelLink;
class CParamPermission;

// What the library base tells the rules about a library's recall in progress.
struct LibraryRecallState {
    bool active = false;
    uint32_t argument = 0;
};
using LibraryRecallStateHook = LibraryRecallState (*)(CMixerMemory& memory, uint32_t library);

// What the rules ask of the plug-in rack binding; the rack comes with the
// model, which binds the hooks to its own rack through the context (tests
// fill them with fakes). Every hook gets the context first. A missing hook
// answers as a missing host: 0x80000000, nothing written.
struct RackBindingHooks {
    void* context = nullptr;
    int32_t (*setRackLibraryName)(void* context, const char* name, uint32_t length, uint32_t slot, uint32_t side,
                                  bool second) = nullptr;
    int32_t (*getRackSlotName)(void* context, char* buffer, uint32_t size, uint32_t slot, uint32_t host) = nullptr;
    int32_t (*getRackSlotDefaultName)(void* context, char* buffer, uint32_t size, uint32_t slot,
                                      uint32_t side) = nullptr;
    int32_t (*isDualMonoPluginName)(void* context, uint8_t* dualMono, uint32_t* span, const char* name) = nullptr;
    int32_t (*getRackMasterSlot)(void* context, uint32_t slot, uint8_t* master) = nullptr;
};

// Per-memory state of the rules: the solo object, the channel link, the
// permission object, the recall source and filter words of pre-recall, and
// the conversion switch. Kept per memory (never process-wide) so that two
// memories of one process do not share it.
struct TqRuleState {
    explicit TqRuleState(CMixerMemory& memory);
    ~TqRuleState();
    CMixerMemory& memory;
    std::unique_ptr<TqSolo> solo;
    std::unique_ptr<CChannelLink> channelLink;
    std::unique_ptr<CParamPermission> permission;
    uint32_t recallSource = 0xFFFF;
    uint32_t mixPairMask = 0, matrixPairMask = 0, mixPanMask = 0, matrixPanMask = 0;
    bool channelFilterInstalled = false;
    // The input channel's fader saved by its library's pre-recall for the cue check.
    int32_t savedFader = -1;
    // Set while defaults are written into a library entry (the pair handler then keeps the pan links).
    bool defaultFill = false;
    RecallFilter previousFilter = nullptr;
    // A recall for conversion: every cell is recalled (focus and safes off).
    bool recallAll = false;
    LibraryRecallStateHook libraryRecallState = nullptr;
    RackBindingHooks rack;
    // The memory's network input port table, refreshed after a scene or
    // network setup recall; none: nothing is refreshed.
    INetworkInputPorts* networkPorts = nullptr;
};

// Binds the rule state to a memory for the binding's life (the model keeps it
// beside its memory); also installs the permission object and the solo state.
class TqRuleBinding {
public:
    explicit TqRuleBinding(CMixerMemory& memory);
    ~TqRuleBinding();
    TqRuleBinding(const TqRuleBinding&) = delete;
    TqRuleBinding& operator=(const TqRuleBinding&) = delete;
    TqRuleState& State() { return *state_; }

private:
    std::unique_ptr<TqRuleState> state_;
};

// The state bound to a memory, or none.
TqRuleState* StateOf(CMixerMemory* memory);
TqRuleState* StateOf(CElement* const* elements);

// Recall for conversion: while on, a scene or library recall of this memory
// writes every cell of the record (no recall-safe or focus rule keeps a
// previous value). The library side switches it around a conversion recall.
void SetRecallAll(CMixerMemory& memory, bool on);
class RecallAllScope {
public:
    explicit RecallAllScope(CMixerMemory& memory);
    ~RecallAllScope();

private:
    CMixerMemory& memory_;
    bool previous_;
};

// MemModelExtras with the TQ hooks of this library.
MemModelExtras TqModelExtras();
// Attributes of an I/O device model by its eight-character name; a name the
// table does not hold takes the attributes of its first row.
bool LookupDeviceModel(const char* name8, DeviceAttributes* out);

}  // namespace vega::tq
