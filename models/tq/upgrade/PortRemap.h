// Port codes of the current-memory records: a 16-bit code whose high byte
// names a device slot or port group and whose low byte the port. When slots
// are renumbered, every code follows its slot.
//
// The remap tables belong to one decode (one file, one model object): nothing
// carries over from an earlier file.
#pragma once

#include <array>
#include <cstdint>

#include "SceneUpgrade.h"

namespace tq {

inline constexpr uint32_t kDeviceSlots = 24;
inline constexpr uint16_t kNoPort = 0xFFFF;

class PortRemap {
public:
    PortRemap();

    // The new slot ids of the 24 device slots of a stored current-memory
    // record of layout 0 or 1, and the remap tables that follow from them.
    // `used` (layout 1 only; null for layout 0) tells, per slot, whether the
    // slot's record word is non-zero.
    std::array<uint8_t, kDeviceSlots> RenumberSlots(const uint8_t* ids, const bool* used);

    // The code after the remap. Without a renumbering, a code whose slot is
    // found takes the live memory's slot id; with no live memory either the
    // mapping is unknown and the code stays as it is.
    uint16_t Remap(uint16_t code, const ILiveValues* memory) const;

private:
    std::array<uint8_t, kDeviceSlots> oldIds_;
    std::array<uint8_t, kDeviceSlots> newIds_;
    bool haveNewIds_ = false;
};

} // namespace tq
