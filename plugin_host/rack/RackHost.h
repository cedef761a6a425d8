// The Coral racks of a model: 16 slots per rack, a plug-in covering as many
// consecutive slots as the rack table gives it. Mounting checks the fit,
// takes out what lies in the slots the new plug-in covers, creates the
// instance in the registry and enters it in the slot table; a mount that
// fails puts back what was there. Parameters, bypass and names are reached
// by (rack, slot, side); a dual-mono plug-in's side R follows side L in its
// flat parameter numbers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "units/Registry.h"

namespace KestrelHost {

inline constexpr int32_t kRackSlots = 16;

// What a rack library entry keeps of a slot.
struct RackSlotState {
    std::string name;
    UnitState state;
};

class RackHost {
public:
    explicit RackHost(CKestrelHostLib& registry, int32_t rackCount = 32) : registry_(registry), rackCount_(rackCount) {}

    // Fits a plug-in at a slot: 0 and its slot count, or the refusal.
    int32_t checkFit(int32_t rack, int32_t slot, const std::string& name, int32_t* slots);
    // Mounts a plug-in with the given state; an empty value list mounts it
    // with its class defaults. An empty name unmounts the slot.
    int32_t mount(int32_t rack, int32_t slot, const std::string& name, const UnitState& state);
    int32_t unmountInstance(int32_t rack, int32_t slot);
    int32_t getInstanceId(int32_t rack, int32_t slot, int32_t* id) const;

    int32_t getPluginName(int32_t rack, int32_t slot, std::string* name);
    int32_t getSideParameterCount(int32_t rack, int32_t slot, int32_t side, uint32_t* count);
    int32_t setParameterValue(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t value);
    int32_t getParameterValue(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t* value);
    int32_t setBypass(int32_t rack, int32_t slot, int32_t side, int32_t value);
    int32_t getBypass(int32_t rack, int32_t slot, int32_t side, int32_t* value);

    // A rack library entry: store reads a running slot; recall mounts it.
    int32_t store(int32_t rack, int32_t slot, RackSlotState* entry);
    int32_t recall(int32_t rack, int32_t slot, const RackSlotState& entry) { return mount(rack, slot, entry.name, entry.state); }

private:
    struct SlotEntry {
        int32_t id;
        std::vector<uint32_t> mirror;
        int32_t side[2];
    };
    using Key = std::pair<int32_t, int32_t>; // rack key (rack + 1), slot

    int32_t findInstanceOfSlot(int32_t rackKey, int32_t slot, int32_t* id) const;
    int32_t runningSlots(int32_t rack, int32_t slot, int32_t* slots);
    int32_t toFlat(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t* flat, int32_t* id);
    int32_t mountInstance(int32_t rack, int32_t slot, int32_t id, const std::string& name, const UnitState& state);

    CKestrelHostLib& registry_;
    int32_t rackCount_;
    std::map<Key, SlotEntry> slots_;
};

} // namespace KestrelHost
