// Keeps the rack's running plug-ins in line with the rack memory: each slot
// that names a plug-in gets an instance with the memory's values and bypass
// switches, an empty slot loses its instance. It reads the memory and never
// writes it, so it can run beside the conversion worker without touching
// what the worker converts. Instances are started and removed through the
// rack's host binding, as every other mount is.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "RackAccessor.h"
#include "RackHostBinding.h"
#include "rack/ModelRack.h"

namespace tq::rack {

// The memory's change-mark client of the rack's follower (the worker that
// builds the model writes as client 0).
inline constexpr uint32_t kFollowerClient = 2;
// Writes of the running instances into the memory carry this origin: they
// are never sent back to the instance.
inline constexpr uint8_t kInstanceOrigin = 100;
inline constexpr uint8_t kQuietOrigin = 5;

class RackController {
public:
    RackController(CKestrelParameterAccessor& memory, KestrelHost::ModelRack& racks,
                   KestrelHost::CKestrelHostVega& host)
        : memory_(memory), racks_(racks), host_(host)
    {
    }

    // Every slot of the rack in turn; a slot that fails (a name no plug-in
    // of the host carries) keeps the others from nothing. 0, or 0x80000000
    // when a slot failed (the number of such slots in *failedSlots).
    MMS::Result refreshAllSlots(bool unmountEmpty, uint32_t* failedSlots = nullptr);
    MMS::Result refreshSlot(uint32_t slot, bool unmountEmpty);

    // The rack memory's changes since the last walk (the follower client's
    // marks) reach the running plug-ins: a changed plug-in name remounts
    // its slot from the memory, changed values go to the plug-in in runs of
    // consecutive numbers, a changed bypass is set. Numbers at or above the
    // side's parameter count are dropped; a library name reaches no plug-in.
    // Marks are cleared as they are taken, also when forwarding fails.
    // `edited` hears the origin of each change that reached a plug-in
    // (origin 5 is not reported). 0, or 0x80000000 when something failed.
    MMS::Result synchronize(const std::function<void(uint8_t origin)>& edited = {});

    // The sample rate of a console rate code: 44100 for 0, 4, 8, 12 and 16,
    // 48000 for every other code.
    static MMS::Result sampleRateOfCode(uint32_t code, uint32_t* rate);
    // Changed values of one side, in ascending numbers, cut into runs of
    // consecutive numbers: each run is one write to the plug-in.
    struct Run {
        uint32_t first = 0;
        std::vector<uint32_t> values;
    };
    static std::vector<Run> runsOf(const std::vector<std::pair<uint32_t, uint32_t>>& numberedValues);

private:
    CKestrelParameterAccessor& memory_;
    KestrelHost::ModelRack& racks_;
    KestrelHost::CKestrelHostVega& host_;
};

} // namespace tq::rack
