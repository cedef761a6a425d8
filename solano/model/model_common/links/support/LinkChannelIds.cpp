#include "LinkChannelIds.h"

namespace ParameterLink {

uint32_t channelIdFromIndex(uint32_t kind, uint32_t flatIndex, uint32_t groupSize)
{
    if (groupSize == 0)
        return 0;
    return ((kind & 0xFF) << 24) | (((flatIndex / groupSize) & 0xFF) << 16) | ((flatIndex % groupSize) & 0xFFFF);
}

uint32_t channelIdToIndex(uint32_t id)
{
    return (id & 0xFFFF) + ((id >> 16) & 0xFF) * 12;
}

uint32_t relationPartnerId(uint32_t id, uint32_t relation)
{
    const uint32_t index = channelIdToIndex(id);
    if (relation == kRelationFirst)
        return channelIdFromIndex(channelKind(id), index + 1);
    if (relation == kRelationSecond && index > 0)
        return channelIdFromIndex(channelKind(id), index - 1);
    return 0;
}

uint32_t stereoPartnerId(uint32_t id)
{
    if (!isChannelKind(id, kKindStereo))
        return 0;
    const uint32_t index = channelIdToIndex(id);
    return channelIdFromIndex(kKindStereo, index % 2 ? index - 1 : index + 1);
}

uint32_t encodePortCode(uint32_t portClass, uint32_t kind, uint32_t slot, uint32_t subSlot, uint32_t port,
                        uint32_t previous)
{
    kind &= 0xFF;
    slot &= 0xFF;
    if (portClass == 1)
        return 0x40000000u + (kind << 21) + (slot << 12) + (port & 0xFFF) + (previous & 0x20100000u);
    if (portClass == 0) {
        uint32_t code = (((slot * 8 + subSlot) % 256) << 12) + (port & 0xFFF);
        if (kind != 0)
            code += ((kind << 21) | (previous & 0x20100000u)) & 0x3FF00000u;
        return code;
    }
    return (portClass & 3) << 30;
}

uint32_t portCodeKind(uint32_t code) { return portCodeClass(code) == 0 ? (code >> 21) & 0x1FF : 0; }
uint32_t portCodeSlot(uint32_t code) { return portCodeClass(code) == 0 ? (code >> 15) & 0x1F : 0; }
uint32_t portCodeSubSlot(uint32_t code) { return portCodeClass(code) == 0 ? (code >> 12) & 0x7 : 0; }
uint32_t portCodeRackKind(uint32_t code) { return portCodeClass(code) == 1 ? (code >> 21) & 0x1FF : 0; }
uint32_t portCodeRackNumber(uint32_t code) { return portCodeClass(code) == 1 ? (code >> 12) & 0x1FF : 0; }

bool isRackCardInput(uint32_t code)
{
    if (portCodeClass(code) != 1)
        return false;
    const uint32_t kind = portCodeRackKind(code) & 0xFF, rack = portCodeRackNumber(code) & 0xFF;
    const uint32_t port = portCodePort(code);
    return (kind == 1 || kind == 2) && rack >= 1 && rack <= 24 && port >= 32 && port <= 127;
}

bool isKind10OrRackPortCode(uint32_t code)
{
    if (portCodeClass(code) == 0)
        return (portCodeKind(code) & 0xFF) == 10;
    return isRackCardInput(code);
}

} // namespace ParameterLink
