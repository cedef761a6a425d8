// Keeps the rack's running plug-ins in line with the rack memory: each slot
// that names a plug-in gets an instance with the memory's values and bypass
// switches, an empty slot loses its instance. It reads the memory and never
// writes it, so it can run beside the conversion worker without touching
// what the worker converts.
#pragma once

#include <cstdint>

#include "RackAccessor.h"
#include "rack/ModelRack.h"

namespace tq::rack {

class RackController {
public:
    RackController(CKestrelParameterAccessor& memory, KestrelHost::ModelRack& racks) : memory_(memory), racks_(racks)
    {
    }

    // Every slot of the rack in turn; a slot that fails (a name no plug-in
    // of the host carries) keeps the others from nothing. 0, or 0x80000000
    // when a slot failed (the number of such slots in *failedSlots).
    MMS::Result refreshAllSlots(bool unmountEmpty, uint32_t* failedSlots = nullptr);
    MMS::Result refreshSlot(uint32_t slot, bool unmountEmpty);

private:
    CKestrelParameterAccessor& memory_;
    KestrelHost::ModelRack& racks_;
};

} // namespace tq::rack
