#include "RackTypes.h"

#include <cstring>

#include "config/DataConverterImplForNimbus.h"
#include "olib_OVariant.h"

namespace DeviceControl {

namespace {

RackTypeMap* fillRackTypeMap(const RackTypeInfo* rows, uint32_t count)
{
    auto* map = new RackTypeMap;
    for (uint32_t i = 0; i < count; ++i)
        if (rows[i].name != nullptr)
            (*map)[rows[i].name] = &rows[i];
    return map;
}

bool slotsAndItems(const RackTypeInfo* row, uint8_t* slotSize, uint8_t* itemNumber)
{
    if (row == nullptr)
        return false;
    if (slotSize)
        *slotSize = uint8_t(row->slotCount);
    if (itemNumber)
        *itemNumber = uint8_t(row->instances);
    return true;
}

// Up to `count` numbers of at most two digits, separated by hyphens, filling
// the text exactly; false for anything else.
bool parseNumbers(const char* p, uint32_t* out[], int count)
{
    for (int n = 0; n < count; ++n) {
        if (n > 0) {
            if (*p != '-')
                return false;
            ++p;
        }
        int digits = 0;
        uint32_t value = 0;
        while (digits < 2 && *p >= '0' && *p <= '9') {
            value = value * 10 + uint32_t(*p - '0');
            ++p;
            ++digits;
        }
        if (digits == 0)
            return false;
        *out[n] = value;
    }
    return *p == '\0';
}

} // namespace

const RackTypeInfo* findPluginTypeInfo(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const RackTypeInfo& r : kPluginTypes)
        if (std::strcmp(r.name, name) == 0)
            return &r;
    return nullptr;
}

const RackTypeMap& getPluginTypeInfoMap()
{
    static const RackTypeMap* map = fillRackTypeMap(kPluginTypes, kPluginTypeCount);
    return *map;
}

const RackTypeMap& getGEQRackTypeInfoMap()
{
    static const RackTypeMap* map = fillRackTypeMap(kGeqRackTypes, kGeqRackTypeCount);
    return *map;
}

const RackTypeInfo* findMappedPointer(const RackTypeMap& map, const char* name)
{
    if (name == nullptr)
        return nullptr;
    const auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

void registerRackTypeLookups()
{
    MMSFUNC::OlderDataServices& s = MMSFUNC::olderDataServices();
    s.findGeqType = [](const char* name, uint8_t* slotSize, uint8_t* itemNumber) {
        return slotsAndItems(findMappedPointer(getGEQRackTypeInfoMap(), name), slotSize, itemNumber);
    };
    s.findPluginType = [](const char* name, uint8_t* slotSize, uint8_t* itemNumber) {
        return slotsAndItems(findMappedPointer(getPluginTypeInfoMap(), name), slotSize, itemNumber);
    };
}

// A text that is neither empty nor a well-formed assignment is refused: a
// damaged tail ("GEQ123-4") would otherwise name another rack as if it were right.
uint32_t parseRackAssignText(const char* text, uint32_t* kind, uint32_t* first, uint32_t* second, uint32_t* third)
{
    if (!kind || !first || !second || !third)
        return 0x80000000;
    *kind = 2;
    *first = *second = *third = 0;
    if (text == nullptr || *text == '\0')
        return 0;
    uint32_t a = 0, b = 0, c = 0;
    uint32_t* numbers[3] = {&a, &b, &c};
    if (std::strncmp(text, "GEQ", 3) == 0) {
        if (!parseNumbers(text + 3, numbers, 2))
            return 0x80000000;
        *kind = 1;
    } else if (std::strncmp(text, "PLUGIN", 6) == 0) {
        if (!parseNumbers(text + 6, numbers, 3))
            return 0x80000000;
        *kind = 0;
    } else {
        return 0x80000000;
    }
    *first = a;
    *second = b;
    *third = c;
    return 1;
}

uint32_t parseRackAssignVariant(const OVariant& value, uint32_t* kind, uint32_t* first, uint32_t* second,
                                uint32_t* third)
{
    uint8_t ok = 0;
    const char* text = value.getString(&ok);
    return parseRackAssignText(ok ? text : nullptr, kind, first, second, third);
}

} // namespace DeviceControl

namespace ParameterUtil {

namespace {
bool equals(const char* text, const char* name)
{
    return text != nullptr && std::strcmp(text, name) == 0;
}
} // namespace

bool is31BandGEQ(const char* text) { return equals(text, "31BandGEQ"); }
bool isVario15GEQ(const char* text) { return equals(text, "Vario15GEQ"); }
bool is8BandPEQ(const char* text) { return equals(text, "8BandPEQ"); }
bool isAutomixer32(const char* text) { return equals(text, "Automixer32"); }
bool isAutomixer64(const char* text) { return equals(text, "Automixer64"); }
bool isAutomixerType(const char* text) { return isAutomixer32(text) || isAutomixer64(text); }

uint32_t getGEQRackKind(const char* text)
{
    if (is31BandGEQ(text) || isVario15GEQ(text) || is8BandPEQ(text))
        return 1;
    if (isAutomixer32(text))
        return 16;
    if (isAutomixer64(text))
        return 32;
    return 0;
}

uint32_t getGEQRackUnitCount(const char* text)
{
    if (is31BandGEQ(text) || isAutomixerType(text))
        return 1;
    if (isVario15GEQ(text) || is8BandPEQ(text))
        return 2;
    return 0;
}

} // namespace ParameterUtil
