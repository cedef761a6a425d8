// The Coral racks of a model: 16 slots per rack, a plug-in covering as many
// consecutive slots as the rack table gives it. Mounting checks the fit,
// takes out what lies in the slots the new plug-in covers, creates the
// instance in the registry and enters it in the slot table; a mount that
// fails puts back what was there. Parameters, bypass and names are reached
// by (rack, slot, side); a dual-mono plug-in's side R follows side L in its
// flat parameter numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rack/SystemBridge.h"
#include "units/Registry.h"

namespace KestrelHost {

inline constexpr int32_t kRackSlots = 16;

// The shape of a model's racks. The KX40 racks have 16 slots and take a
// plug-in's span from the rack table; the TQ racks have 8 slots, take the
// span from the TQ library's own plug-in table and place a plug-in only at a
// multiple of its span.
struct RackGeometry {
    int32_t slots = kRackSlots;
    bool aligned = false;
    // 0 and the span of a plug-in name; a failure when the name has none.
    // Empty: the registry's rack table value.
    std::function<int32_t(const std::string& name, int32_t* span)> span;
    // 0 and the placement kind of a plug-in name. Empty: the registry's
    // rack table byte.
    std::function<int32_t(const std::string& name, uint8_t* kind)> kind;
};

// What a rack library entry keeps of a slot.
struct RackSlotState {
    std::string name;
    UnitState state;
};

class RackHost {
public:
    RackHost(CKestrelHostLib& registry, int32_t rackCount = 32, RackGeometry geometry = {});

    // The placement test of the aligned racks: the span when the plug-in
    // fits at the slot. A span of 0 is refused (0x80000004 composed), a span
    // past the rack 0x80000005, a slot that is not a multiple of the span
    // 0x80000006.
    int32_t checkPluginFits(int32_t rack, int32_t slot, const std::string& name, int32_t* span);

    // Fits a plug-in at a slot: 0 and its slot count, or the refusal. On
    // the unaligned racks a plug-in of a non-zero placement kind is refused
    // ((rc << 4) | 0x80000009) beside one of another non-zero kind.
    int32_t checkFit(int32_t rack, int32_t slot, const std::string& name, int32_t* slots);
    // Mounts a plug-in with the given state; an empty value list mounts it
    // with its class defaults. An empty name unmounts the slot.
    int32_t mount(int32_t rack, int32_t slot, const std::string& name, const UnitState& state);
    int32_t unmountInstance(int32_t rack, int32_t slot);
    int32_t getInstanceId(int32_t rack, int32_t slot, int32_t* id) const;

    // The slot table is the system bridge's (SystemBridge.h); these answer
    // its codes. By rack key: a rack key with no slot entry
    // (0x80000002 << 4) | 0x80000003, an empty slot of a known rack
    // (0x80000003 << 4) | 0x80000003.
    int32_t findInstanceOfSlot(int32_t rackKey, int32_t slot, int32_t* id) const;
    // An instance no slot holds (0x80000002 << 4) | 0x80000003.
    int32_t findSlotOfInstance(int32_t id, int32_t* rackKey, int32_t* slot) const;
    int32_t rackCount() const { return rackCount_; }
    // The slot table's copy of an instance's values and bypasses, which the
    // instance's reports keep up to date; values past the copy's end are
    // dropped.
    int32_t getMirror(int32_t rackKey, int32_t slot, std::vector<uint32_t>* values, int32_t bypass[2]) const;
    int32_t updateMirrorValues(int32_t rackKey, int32_t slot, uint32_t first, const uint32_t* values, uint32_t count);
    int32_t updateMirrorBypass(int32_t rackKey, int32_t slot, int32_t side, int32_t value);
    // Enters a running instance in a slot with its read-back state: a rack
    // key or slot outside the racks 0x80000003, then the bridge's refusals
    // (a slot that already has an entry 0x80000006).
    int32_t addSlotEntry(int32_t rackKey, int32_t slot, int32_t id, const UnitState& state);
    // Takes a slot's entry out of the table (the instance keeps running);
    // a slot without one answers 0x80000005.
    int32_t removeSlotEntry(int32_t rackKey, int32_t slot);
    // Every slot entry into the rack set: the entry of its instance id
    // (found, or appended) takes the copy of its values and both bypasses.
    int32_t exportSlotTable(RackSet* set) const;
    // Takes out the running instances of the slots a plug-in would cover
    // from `first` on (one slot for an empty name); a slot with none counts
    // as done. The span's failures: no such plug-in (rc << 4) | 0x80000003,
    // no span (rc << 4) | 0x80000004; an unmount's (rc << 4) | 0x80000005.
    int32_t clearSlotsFor(int32_t rack, int32_t first, const std::string& name);

    int32_t getPluginName(int32_t rack, int32_t slot, std::string* name);
    int32_t getSideParameterCount(int32_t rack, int32_t slot, int32_t side, uint32_t* count);
    int32_t setParameterValue(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t value);
    int32_t getParameterValue(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t* value);
    // `count` values of one side from parameter `first` on; the first failure ends the run.
    int32_t setParameterValues(int32_t rack, int32_t slot, int32_t side, uint32_t first, const uint32_t* values,
                               uint32_t count);
    int32_t getParameterName(int32_t rack, int32_t slot, int32_t side, uint32_t number, std::string* name);
    int32_t setBypass(int32_t rack, int32_t slot, int32_t side, int32_t value);
    int32_t getBypass(int32_t rack, int32_t slot, int32_t side, int32_t* value);

    // A question put to the plug-in running in a slot, under the host lock.
    // By slot: an empty slot (or one outside the racks) gives the bridge's
    // code (rc << 4) | 0x80000003 and nothing is asked; the call's failure
    // (rc << 4) | 0x80000004. By parameter: side and number become the
    // plug-in's flat index first (failure (rc << 4) | 0x80000002), the
    // call's failure is (rc << 4) | 0x80000003.
    int32_t callAtSlot(int32_t rack, int32_t slot, const std::function<int32_t(IKestrelPluginHost&)>& call);
    // As callAtSlot, with the instance's unit host itself.
    int32_t callAtUnit(int32_t rack, int32_t slot, const std::function<int32_t(CKestrelUnitHostImpl&)>& call);
    int32_t callAtParameter(int32_t rack, int32_t slot, int32_t side, uint32_t number,
                            const std::function<int32_t(IKestrelPluginHost&, int32_t flat)>& call);
    // The plug-in's flat index of (side, number) and back, by the plug-in
    // running in the slot.
    int32_t flatIndexOf(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t* flat);
    int32_t sideOfFlatIndex(int32_t rack, int32_t slot, uint32_t flat, int32_t* side, uint32_t* number);
    // Whether the plug-in in a slot is dual mono (two sides).
    int32_t isDualMonoAt(int32_t rack, int32_t slot, int32_t* dual);

    // A rack library entry: store reads a running slot; recall mounts it.
    int32_t store(int32_t rack, int32_t slot, RackSlotState* entry);
    int32_t recall(int32_t rack, int32_t slot, const RackSlotState& entry) { return mount(rack, slot, entry.name, entry.state); }

private:
    // The unit host of the instance in a slot, under the registry's lock;
    // `noUnit` is the code when the slot's instance has no unit host.
    int32_t atSlotUnit(int32_t rack, int32_t slot, int32_t noUnit,
                       const std::function<int32_t(CKestrelUnitHostImpl&)>& call);
    int32_t runningSlots(int32_t rack, int32_t slot, int32_t* slots);
    // Plug-ins of a non-zero placement kind share a rack only with those of
    // kind 0 or of the same kind; the plug-ins starting in [first, first +
    // count) are the ones being replaced and are not asked.
    int32_t checkKindMix(int32_t rack, int32_t first, int32_t count, uint8_t kind);
    int32_t kindOf(const std::string& name, uint8_t* kind) const;
    // The parameters of the plug-in at a slot: all of them, and how many each
    // side holds (half of them where the plug-in is dual mono).
    struct SlotParameters {
        int32_t id = 0;
        uint32_t count = 0;
        uint32_t perSide = 0;
        bool dual = false;
    };
    // A failed count is composed with countFailure: each caller names it in its own place.
    int32_t slotParameters(int32_t rack, int32_t slot, uint32_t countFailure, SlotParameters* out);
    int32_t toFlat(int32_t rack, int32_t slot, int32_t side, uint32_t number, uint32_t* flat, int32_t* id);
    int32_t mountInstance(int32_t rack, int32_t slot, int32_t id, const std::string& name, const UnitState& state);

    int32_t spanOf(const std::string& name, int32_t* span) const;

    CKestrelHostLib& registry_;
    int32_t rackCount_;
    RackGeometry geometry_;
    Kestrel::NullSystemBridge bridge_;
};

} // namespace KestrelHost
