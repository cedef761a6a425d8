#include "PortRemap.h"

namespace tq {
namespace {

constexpr uint8_t kNoSlot = 255;
constexpr uint32_t kSlotElement = 216;  // parameter 0: the slot id

bool IsFixedGroup(uint8_t high) { return high >= 193 && high <= 196; }

} // namespace

PortRemap::PortRemap()
{
    oldIds_.fill(0);
    newIds_.fill(0);
    oldIds_[0] = kNoSlot;
    newIds_[0] = kNoSlot;
}

std::array<uint8_t, kDeviceSlots> PortRemap::RenumberSlots(const uint8_t* ids, const bool* used)
{
    std::array<uint8_t, kDeviceSlots> renumbered{};
    oldIds_.fill(kNoSlot);
    newIds_.fill(kNoSlot);
    for (uint32_t i = 0; i < kDeviceSlots; ++i) {
        const uint8_t d = ids[i];
        if (d <= 31 && (!used || used[i]))
            renumbered[i] = uint8_t(i + 33);
        else if (IsFixedGroup(d))
            renumbered[i] = d;
        else
            renumbered[i] = kNoSlot;
        oldIds_[i] = d;
        newIds_[i] = renumbered[i];
    }
    haveNewIds_ = true;
    return renumbered;
}

uint16_t PortRemap::Remap(uint16_t code, const ILiveValues* memory) const
{
    const uint8_t high = uint8_t(code >> 8);
    if (IsFixedGroup(high))
        return code;
    if (high == 0 || high >= 32)
        return kNoPort;
    for (uint32_t i = 0; i < kDeviceSlots; ++i) {
        if (oldIds_[i] != high)
            continue;
        int32_t to = 0;
        if (haveNewIds_)
            to = newIds_[i];
        else if (memory)
            to = memory->Value(kSlotElement, i, 0);
        else
            return code;
        if ((to & 0xFF) == kNoSlot)
            return kNoPort;
        return uint16_t((to & 0xFF) << 8 | (code & 0xFF));
    }
    return code;
}

} // namespace tq
