// Keeps the running plug-ins in line with the Coral rack as the parameter
// memory describes it. The memory's per-client change flags say what
// changed: a new plug-in name mounts the plug-in with the stored values and
// bypass states, an empty name unmounts it, a changed value or bypass is
// written to the running plug-in. Whole-slot passes read a snapshot of the
// memory and unmount (pass 0) before they mount (pass 1), so a plug-in that
// moves within a rack finds its slots free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/Settings.h"

namespace KestrelHost {

class HostBuilder;
class RackHost;
class RackMemory;
struct MemoryAddress;

// What a console's task passes through a pass: a tick before each locked pass.
class SyncContext {
public:
    virtual ~SyncContext() = default;
    virtual void tick() = 0;
};

// The console's notifications of a mode change and of the written flag.
class ControllerAdapter {
public:
    virtual ~ControllerAdapter() = default;
    virtual int32_t modeChanged(int32_t mode, int32_t samplingRate) = 0;
    virtual int32_t writtenFlag(int32_t written) = 0;
};

class RackController {
public:
    static constexpr int32_t kSlots = 16;
    static constexpr uint32_t kValues = 64;
    // A pass met a memory that changed under it: run it again on a fresh snapshot.
    static constexpr int32_t kRetry = int32_t(0x80000064u);

    RackController(HostBuilder& host, int32_t clientId, ControllerAdapter* adapter, RackMemory* rack,
                   int32_t rackCount);

    // Caches the addresses of the rack memory for the settings type.
    int32_t setup(int32_t settingsType, int32_t clientId);
    int32_t reconfigure(int32_t clientId) { return setup(Kestrel::MMS::kCoralRack, clientId); }
    // Follows the console to its other (preview) rack memory.
    int32_t switchRack(RackMemory* rack);

    int32_t synchronize(SyncContext* context, bool force);
    int32_t setMode(int32_t mode, int32_t samplingRate);
    int32_t processChanges(SyncContext* context, int32_t unmountEmpty, int32_t checkExisting, uint8_t* out);
    int32_t hasPendingChange(uint8_t* pending);
    int32_t mode() const { return mode_; }

    // Host writes; each sets the written flag when it succeeds.
    int32_t applySampleRate(int32_t samplingRate);
    int32_t mountPlugin(int32_t rack, int32_t slot, const char* name, const uint32_t* valuesL, uint32_t countL,
                        const uint32_t* valuesR, uint32_t countR, int32_t bypassL, int32_t bypassR, int32_t check,
                        int32_t* mounted);
    int32_t unmountPlugin(int32_t rack, int32_t slot, int32_t check, int32_t* unmounted);
    int32_t setPluginParameter(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t value);
    // Writes each side's list in runs of consecutive parameter numbers.
    int32_t setPluginParameters(int32_t rack, int32_t slot, const std::vector<Kestrel::MMS::Parameter>& listL,
                                const std::vector<Kestrel::MMS::Parameter>& listR);
    int32_t setPluginBypass(int32_t rack, int32_t slot, int32_t side, int32_t value);
    int32_t clearWrittenFlag();
    int32_t reportWrittenFlag(int32_t result);
    int32_t written() const { return written_; }

    // Queries about plug-ins by name and by the plug-in running in a slot.
    int32_t getPluginAt(int32_t rack, int32_t slot, int32_t* classIndex);
    int32_t getParameterCountByName(const std::string& name, int32_t side, uint32_t* count);
    int32_t getSlotParameterCount(int32_t rack, int32_t slot, int32_t side, uint32_t* count);
    int32_t getGuiType(int32_t classIndex, std::string* text);
    int32_t getGuiTypeByName(const std::string& name, std::string* text);
    int32_t getGuiTypeAt(int32_t rack, int32_t slot, std::string* text);
    int32_t isKnownPluginAt(int32_t rack, int32_t slot, int32_t* known);
    int32_t isKnownPluginName(const std::string& name, int32_t* known);

private:
    struct Slot {
        std::string name;
        std::vector<uint32_t> values[2];
        int32_t bypass[2] = {0, 0};
    };

    RackHost* host() const;
    MemoryAddress at(uint32_t address, uint32_t rack, uint32_t slot = 0, uint32_t side = 0,
                     uint32_t number = 0) const;
    int32_t test(uint32_t address, bool clear, bool* flagged, uint32_t rack, uint32_t slot = 0, uint32_t side = 0,
                 uint32_t number = 0);
    // False only when the memory says no mark lies below the slot's side.
    bool sideMarked(uint32_t rack, uint32_t slot, uint32_t side);
    int32_t readName(uint32_t rack, uint32_t slot, std::string* name);
    int32_t testRootChange(bool clear, bool* flagged);
    int32_t synchronizeRoot(SyncContext* context, bool force);
    int32_t synchronizeSlotsLocked(SyncContext* context, bool force);
    int32_t synchronizeSlots();
    int32_t forwardChange(const MemoryAddress& element, uint32_t value);
    int32_t applySlotName(uint32_t rack, uint32_t slot, int32_t pass, bool* handled);
    int32_t pushChangedParameters(uint32_t rack, uint32_t slot);
    int32_t pushChangedBypass(uint32_t rack, uint32_t slot);
    int32_t clearSideChanges(uint32_t address, uint32_t rack, uint32_t slot);
    int32_t pushChanges(SyncContext* context, int32_t unmountEmpty, int32_t checkExisting, uint8_t* out);
    int32_t pushSlot(uint32_t rack, uint32_t slot, int32_t unmountEmpty, int32_t checkExisting, uint8_t* out);
    // The slot's stored state as a mount of the named plug-in takes it.
    int32_t readSlot(uint32_t rack, uint32_t slot, const std::string& name, Slot* state);
    int32_t readParameterValues(uint32_t rack, uint32_t slot, const std::string& name, uint32_t countL,
                                uint32_t countR, Slot* state);
    int32_t allZero(uint32_t rack, uint32_t slot, bool* zero);
    int32_t classDefaults(const std::string& name, int32_t side, uint32_t count, std::vector<uint32_t>* values);
    int32_t mountSlot(uint32_t rack, uint32_t slot, const Slot& state, int32_t check, int32_t* mounted);

    HostBuilder& builder_;
    ControllerAdapter* adapter_;
    RackMemory* rack_;
    int32_t rackCount_;
    Kestrel::MMS::Define settings_;
    Kestrel::MMS::VectorArray addresses_;
    int32_t mode_ = 2;
    int32_t clientId_ = 0;
    int32_t written_ = 0;
};

// The one place a stored address template is narrowed to a rack, slot, side and parameter.
MemoryAddress rackAddress(const Kestrel::MMS::VectorArray& addresses, const Kestrel::MMS::Define& settings,
                          uint32_t address, uint32_t rack, uint32_t slot, uint32_t side, uint32_t number);

} // namespace KestrelHost
