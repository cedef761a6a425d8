#include "RackGeometry.h"

#include <cstring>

#include "RackPlugins.h"

namespace tq::rack {
namespace {

constexpr uint32_t kPluginList = 216;
constexpr uint32_t kRackSlotElement = 217;
constexpr uint32_t kPluginListEntries = 24;
constexpr int32_t kNoPlugin = 255;
constexpr uint32_t kParametersPerSlot = 32;

// Parameters 1 and 2 of an entry: two 32-bit words of four characters each.
void CopyTypeName(char* name, const ILiveValues& memory, uint32_t element, uint32_t channel)
{
    for (uint32_t w = 0; w < 2; ++w) {
        const uint32_t word = uint32_t(memory.Value(element, channel, 1 + w));
        for (uint32_t b = 0; b < 4; ++b)
            name[4 * w + b] = char(word >> (24 - 8 * b));
    }
    name[8] = 0;
}

int32_t PluginId(const ILiveValues& memory, uint32_t slot) { return memory.Value(kRackSlotElement, slot, 0) & 0xFF; }

} // namespace

MMS::Result getRackSlotPluginName(char* name, uint32_t slot, const ILiveValues* memory)
{
    if (!name)
        return 0;
    name[0] = 0;
    if (!memory)
        return 0;
    CopyTypeName(name, *memory, kRackSlotElement, slot);
    if (name[0] != ' ' && name[0] != 0)
        return 0;
    name[0] = 0;
    const int32_t id = PluginId(*memory, slot);
    for (uint32_t e = 0; e < kPluginListEntries; ++e) {
        const int32_t entry = memory->Value(kPluginList, e, 0) & 0xFF;
        if (entry == kNoPlugin || entry != id)
            continue;
        CopyTypeName(name, *memory, kPluginList, e);
        break;
    }
    return 0;
}

MMS::Result findRackSlotPluginName(char* name, uint32_t length, uint32_t slot, const ILiveValues* memory)
{
    if (!name || length == 0)
        return kRackFailed;
    if (!memory || length < 9)
        return kRackFailed;
    for (int32_t n = int32_t(slot); n >= 0; --n) {
        if (PluginId(*memory, uint32_t(n)) == kNoPlugin)
            continue;
        getRackSlotPluginName(name, uint32_t(n), memory);
        uint32_t count = 1;
        getRackPluginSlotSize(name, &count);
        if (slot - uint32_t(n) >= count)
            name[0] = 0;
        return 0;
    }
    return 0;
}

MMS::Result getRackSlotOwner(uint32_t* firstSlot, uint32_t* paramOffset, uint32_t slot, uint32_t paramBase,
                             const ILiveValues* memory)
{
    if (!firstSlot || !paramOffset)
        return 0;
    char name[9] = {};
    const MMS::Result r = findRackSlotPluginName(name, sizeof name, slot, memory);
    uint32_t count = 1;
    if (name[0] != 0)
        getRackPluginSlotSize(name, &count);
    *firstSlot = count * (slot / count);
    *paramOffset = paramBase + (slot % count) * kParametersPerSlot;
    return r;
}

MMS::Result getRackMasterSlot(uint32_t* masterSlot, uint32_t slot, const ILiveValues* memory)
{
    if (!masterSlot || slot >= kRackSlots)
        return kRackFailed;
    uint32_t offset = 0;
    getRackSlotOwner(masterSlot, &offset, slot, 0, memory);
    return 0;
}

} // namespace tq::rack
