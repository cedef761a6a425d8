#include "ChannelIds.h"

#include <cstring>

#include "PortTables.h"

namespace ParameterUtil {

using namespace DeviceControl;

namespace {

uint32_t kindOf(uint32_t id)
{
    return id >> 24;
}

const ChannelGridRow* gridOf(uint32_t kind)
{
    for (const ChannelGridRow& g : kChannelGrids)
        if (g.kind == kind)
            return &g;
    return nullptr;
}

} // namespace

uint32_t channelIdFromIndex(uint32_t* id, uint32_t kindWord, uint32_t flatIndex, uint32_t groupSize)
{
    if (id == nullptr)
        return 0x80000000;
    if (groupSize == 0) {
        *id = 0;
        return 0;
    }
    *id = (kindWord & 0xFF000000u) | (uint32_t(uint8_t(flatIndex / groupSize)) << 16) | ((flatIndex % groupSize) & 0xFFFF);
    return 0;
}

uint32_t channelIdToIndex(uint32_t id)
{
    return (id & 0xFFFF) + ((id >> 16) & 0xFF) * kGroupSize;
}

bool isChannelKind(uint32_t id, uint32_t kindWord)
{
    return (kindWord & 0x00FFFFFFu) == 0 && (id & 0xFF000000u) == kindWord;
}

uint32_t makeChannelIdForKind(uint32_t* id, uint32_t kindWord, uint32_t row, uint32_t column)
{
    if (id == nullptr)
        return 0x80000000;
    *id = 0;
    if ((kindWord & 0x00FFFFFFu) != 0)
        return 0;
    const ChannelGridRow* g = gridOf(kindOf(kindWord));
    if (g == nullptr || row >= g->rows || column >= g->columns)
        return 0;
    return channelIdFromIndex(id, kindWord, column + row * g->columns, kGroupSize);
}

std::string channelKindName(uint32_t id)
{
    return channelKindNameRef(id);
}

const std::string& channelKindNameRef(uint32_t id)
{
    // One text per kind for the process, made on first use.
    static const std::string* names = [] {
        auto* table = new std::string[257];
        for (const ChannelKindRow& k : kChannelKinds)
            table[k.kind] = k.name;
        return table;
    }();
    return names[kindOf(id)];
}

uint32_t stereoPartnerChannelId(uint32_t* partner, uint32_t id)
{
    if (partner == nullptr)
        return 0x80000000;
    *partner = 0;
    if (kindOf(id) != 0x05)
        return 0;
    const uint32_t n = channelIdToIndex(id);
    return channelIdFromIndex(partner, 0x05000000, n % 2 == 0 ? n + 1 : n - 1, kGroupSize);
}

uint32_t pairedChannelId(uint32_t* partner, uint32_t id, uint32_t pairFormat)
{
    if (partner == nullptr)
        return 0x80000000;
    *partner = 0;
    const uint32_t n = channelIdToIndex(id);
    if (pairFormat == 128)
        return channelIdFromIndex(partner, id & 0xFF000000u, n + 1, kGroupSize);
    if (pairFormat == 1 && n > 0)
        return channelIdFromIndex(partner, id & 0xFF000000u, n - 1, kGroupSize);
    return 0;
}

bool isStereoPairFormat(uint32_t pairFormat)
{
    return pairFormat == 1 || pairFormat == 128;
}

uint32_t getPortCodeClass(uint32_t code)
{
    return code >> 30;
}

uint32_t getPortCodeKind(uint32_t code)
{
    return getPortCodeClass(code) == 0 ? code >> 21 : 0;
}

uint32_t getPortCodeSlot(uint32_t code)
{
    return getPortCodeClass(code) == 0 ? (code >> 15) & 0x1F : 0;
}

uint32_t getPortCodeSubSlot(uint32_t code)
{
    return getPortCodeClass(code) == 0 ? (code >> 12) & 0x7 : 0;
}

uint32_t getPortCodeRackKind(uint32_t code)
{
    return getPortCodeClass(code) == 1 ? code >> 21 : 0;
}

uint32_t getPortCodeRackNumber(uint32_t code)
{
    return getPortCodeClass(code) == 1 ? code >> 12 : 0;
}

uint32_t getPortCodePort(uint32_t code)
{
    return code & 0xFFF;
}

uint32_t encodePortCode(uint32_t portClass, uint32_t kind, uint32_t slot, uint32_t subSlot, uint32_t port,
                        uint32_t oldCode)
{
    switch (portClass) {
    case 0: {
        uint32_t code = uint32_t(uint8_t((slot << 3) | (subSlot & 7))) << 12 | (port & 0xFFF);
        if (kind != 0)
            code |= ((kind << 21) | (oldCode & 0x201FFFFFu)) & 0x3FF00000u;
        return code;
    }
    case 1:
        return ((kind + 512) << 21) | ((slot & 0xFF) << 12) | (port & 0xFFF) | (oldCode & 0x20100000u);
    default:
        return (portClass & 3) << 30;
    }
}

uint32_t decodePortCode(uint8_t* portClass, uint8_t* kind, uint8_t* slot, uint8_t* subSlot, uint16_t* port,
                        uint32_t code)
{
    if (!portClass || !kind || !slot || !subSlot || !port)
        return 0x80000000;
    *portClass = uint8_t(getPortCodeClass(code));
    *port = uint16_t(getPortCodePort(code));
    switch (*portClass) {
    case 0:
        *kind = uint8_t(getPortCodeKind(code));
        *slot = uint8_t(getPortCodeSlot(code));
        *subSlot = uint8_t(getPortCodeSubSlot(code));
        return 0;
    case 1:
        *kind = uint8_t(getPortCodeRackKind(code));
        *slot = uint8_t(getPortCodeRackNumber(code));
        *subSlot = 0;
        return 0;
    default:
        *kind = *slot = *subSlot = 0;
        *port = 0;
        return 0x80000000;
    }
}

bool isPortCodeNone(uint32_t code) { return code == 0; }
bool isPortCodeZero(uint32_t code) { return code == 0; }
bool isPortCodeAnyMarker(uint32_t code) { return code == kPortCodeAnyMarker; }

static uint8_t classZeroKind(uint32_t code)
{
    return getPortCodeClass(code) == 0 ? uint8_t(getPortCodeKind(code)) : 0;
}

bool isPortCodeKind168To170Or176(uint32_t code)
{
    if (getPortCodeClass(code) != 0)
        return false;
    const uint8_t k = classZeroKind(code);
    return k == 168 || k == 169 || k == 170 || k == 176;
}

bool isPortCodeKind31To48Slot0Or6(uint32_t code)
{
    if (getPortCodeClass(code) != 0)
        return false;
    const uint8_t k = classZeroKind(code);
    const uint32_t s = getPortCodeSlot(code);
    const bool kind = k == 31 || k == 32 || k == 33 || k == 40 || k == 41 || k == 43 || k == 47 || k == 48;
    return kind && (s == 0 || s == 6);
}

bool isPortCodeKind30Slot1(uint32_t code)
{
    return getPortCodeClass(code) == 0 && classZeroKind(code) == 30 && getPortCodeSlot(code) == 1;
}

bool isPortCodeKind21OrKind30Slot5(uint32_t code)
{
    if (getPortCodeClass(code) != 0)
        return false;
    const uint8_t k = classZeroKind(code);
    return k == 21 || (k == 30 && getPortCodeSlot(code) == 5);
}

bool isKind10OrRackPortCode(uint32_t code)
{
    if (getPortCodeClass(code) == 0)
        return classZeroKind(code) == 10;
    if (getPortCodeClass(code) != 1)
        return false;
    const uint8_t kind = uint8_t(getPortCodeRackKind(code));
    const uint8_t number = uint8_t(getPortCodeRackNumber(code));
    const uint32_t port = getPortCodePort(code);
    return (kind == 1 || kind == 2) && number >= 1 && number <= 24 && port >= 32 && port <= 127;
}

bool isKnownDeviceModelName(const char* text, uint32_t length)
{
    if (text == nullptr || length < 8)
        return false;
    for (const char* name : kDeviceModelNames)
        if (std::memcmp(text, name, 8) == 0)
            return true;
    return false;
}

bool busPortCodeToChannelId(uint32_t code, uint32_t* channelId, uint8_t* slot, uint8_t* subSlot)
{
    if (!channelId || !slot || !subSlot || getPortCodeClass(code) != 0)
        return false;
    const uint8_t kind = classZeroKind(code);
    const uint32_t p = getPortCodePort(code);
    for (const BusPortKindRow& r : kBusPortKinds) {
        if (r.portKind != kind)
            continue;
        uint32_t id = 0;
        switch (r.layout) {
        case BusLayout::Flat: channelIdFromIndex(&id, r.channelKind << 24, p, kGroupSize); break;
        case BusLayout::Stereo: channelIdFromIndex(&id, r.channelKind << 24, p % 16 + (p / 16) * 2, kGroupSize); break;
        case BusLayout::None: id = 0; break;
        case BusLayout::Grid: makeChannelIdForKind(&id, r.channelKind << 24, p / 16, p % 16); break;
        }
        *channelId = id;
        *slot = uint8_t(getPortCodeSlot(code));
        *subSlot = uint8_t(getPortCodeSubSlot(code));
        return true;
    }
    return false;
}

bool decodeLocalPortCode(uint32_t code, uint32_t* kind, uint32_t* second, uint32_t* port)
{
    if (!kind || !second || !port)
        return false;
    *kind = *second = *port = 0;
    if (getPortCodeClass(code) != 0)
        return false;
    const uint8_t k = classZeroKind(code);
    const uint32_t slot = getPortCodeSlot(code);
    const uint32_t sub = getPortCodeSubSlot(code);
    const uint32_t p = getPortCodePort(code);
    for (const LocalPortKindRow& r : kLocalPortKinds) {
        if (r.portKind != k)
            continue;
        switch (r.condition) {
        case LocalCondition::SubSlot0: if (sub != 0) return false; break;
        case LocalCondition::Slot0: if (slot != 0) return false; break;
        case LocalCondition::Slot1: if (slot != 1) return false; break;
        case LocalCondition::None: break;
        }
        *kind = k;
        switch (r.second) {
        case LocalSecond::Slot: *second = slot; break;
        case LocalSecond::Port16: *second = p / 16; break;
        case LocalSecond::SubSlot: *second = sub; break;
        case LocalSecond::None: *second = 0; break;
        }
        *port = r.portModulo16 ? p % 16 : p;
        return true;
    }
    return false;
}

bool decodeIOPortCode(uint32_t code, const uint8_t* subSlots, uint32_t subSlotCount, uint8_t* subSlot,
                      uint8_t* category, uint8_t* slot, uint16_t* port)
{
    if (!subSlots || !subSlot || !category || !slot || !port || getPortCodeClass(code) != 0)
        return false;
    const uint8_t sub = uint8_t(getPortCodeSubSlot(code));
    bool listed = false;
    for (uint32_t i = 0; i < subSlotCount; ++i)
        listed = listed || subSlots[i] == sub;
    if (!listed)
        return false;
    const uint8_t k = classZeroKind(code);
    const uint32_t s = getPortCodeSlot(code);
    for (const IoUnitCategoryRow& r : kIoUnitCategories) {
        if (r.portKind != k || s < r.firstSlot || s > r.lastSlot)
            continue;
        *subSlot = sub;
        *category = uint8_t(r.category);
        *slot = uint8_t(s);
        *port = uint16_t(getPortCodePort(code));
        return true;
    }
    return false;
}

bool decodeIOPortCodeSub0(uint32_t code, uint8_t* subSlot, uint8_t* category, uint8_t* slot, uint16_t* port)
{
    static const uint8_t list[] = {0};
    return decodeIOPortCode(code, list, 1, subSlot, category, slot, port);
}

bool decodeIOPortCodeSub1Or2(uint32_t code, uint8_t* subSlot, uint8_t* category, uint8_t* slot, uint16_t* port)
{
    static const uint8_t list[] = {1, 2};
    return decodeIOPortCode(code, list, 2, subSlot, category, slot, port);
}

bool decodePortCodeKind51(uint32_t code, uint32_t* slot, uint32_t* row, uint32_t* column)
{
    if (!slot || !row || !column || getPortCodeClass(code) != 0 || classZeroKind(code) != 51)
        return false;
    *slot = getPortCodeSlot(code);
    *row = getPortCodePort(code) / 16;
    *column = getPortCodePort(code) % 16;
    return true;
}

bool decodePortCodeKind52(uint32_t code, uint32_t* row, uint32_t* column)
{
    if (!row || !column || getPortCodeClass(code) != 0 || classZeroKind(code) != 52)
        return false;
    *row = getPortCodePort(code) / 16;
    *column = getPortCodePort(code) % 16;
    return true;
}

uint32_t decodePortCodeKind53(uint32_t code, uint32_t* slot, uint32_t* row, uint32_t* column)
{
    if (!slot || !row || !column || getPortCodeClass(code) != 0 || classZeroKind(code) != 53)
        return 0;
    *slot = getPortCodeSlot(code);
    *row = getPortCodePort(code) / 16;
    *column = getPortCodePort(code) % 16;
    return 1;
}

bool decodeRackPortCode(uint32_t code, uint8_t* kindFlag, uint8_t* rackNumber, uint8_t* portGroup, uint8_t* row,
                        uint8_t* column)
{
    if (!kindFlag || !rackNumber || !portGroup || !row || !column || getPortCodeClass(code) != 1)
        return false;
    const uint8_t kind = uint8_t(getPortCodeRackKind(code));
    const uint8_t number = uint8_t(getPortCodeRackNumber(code));
    const uint32_t p = getPortCodePort(code);
    // Rack numbers count from 1, twelve racks per network.
    if ((kind != 1 && kind != 2) || number < 1 || number > 12 || p >= 256)
        return false;
    *kindFlag = kind == 2 ? 1 : 0;
    *rackNumber = number;
    if (p < 32) {
        *portGroup = 1;
        *row = uint8_t(p / 16);
        *column = uint8_t(p % 16);
    } else if (p < 128) {
        *portGroup = 0;
        *row = uint8_t((p - 32) / 16);
        *column = uint8_t(p % 16);
    } else {
        *portGroup = 2;
        *row = 1;
        *column = uint8_t(p - 128);
    }
    return true;
}

bool decodeRackKind3Or4PortCode(uint32_t code, uint32_t* category, uint32_t* seven, uint32_t* rackNumber,
                                uint32_t* port)
{
    if (!category || !seven || !rackNumber || !port || code == 0 || getPortCodeClass(code) != 1)
        return false;
    const uint8_t kind = uint8_t(getPortCodeRackKind(code));
    if (kind != 3 && kind != 4)
        return false;
    *category = kind == 3 ? 2 : 3;
    *seven = 7;
    *rackNumber = uint8_t(getPortCodeRackNumber(code));
    *port = getPortCodePort(code);
    return true;
}

uint32_t decodeRackPortCode1Based(uint32_t code, uint32_t* rackKind, uint32_t* rackNumber, uint32_t* port)
{
    if (!rackKind || !rackNumber || !port)
        return 0x80000000;
    if (!isKind10OrRackPortCode(code))
        return 0;
    if (getPortCodeClass(code) == 0)
        return 0x80000000;
    *rackKind = uint8_t(getPortCodeRackKind(code));
    *rackNumber = uint8_t(getPortCodeRackNumber(code));
    *port = getPortCodePort(code);
    return 1;
}

uint32_t decodeRackPortCodeToGrid(uint32_t code, uint32_t* kindIndex, uint32_t* rackIndex, uint32_t* row,
                                  uint32_t* column)
{
    if (!kindIndex || !rackIndex || !row || !column)
        return 0x80000000;
    uint32_t kind = 0, number = 0, port = 0;
    const uint32_t r = decodeRackPortCode1Based(code, &kind, &number, &port);
    if (r != 1)
        return r;
    *kindIndex = kind - 1;
    *rackIndex = number - 1;
    *row = (port - 32) / 16;
    *column = port % 16;
    return 1;
}

} // namespace ParameterUtil
