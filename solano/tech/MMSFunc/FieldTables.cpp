#include "FieldTables.h"

namespace MMSFUNC {

const FieldInfo& fieldInfoOf(uint32_t n)
{
    return n < kFieldCount ? kFieldTable[n] : kDefaultFieldInfo;
}

bool isSceneFieldIndex(uint32_t n)
{
    return fieldInfoOf(n).sceneFlag == 1;
}

bool isTarnProcessingField(uint32_t n)
{
    return n >= 19 && n <= 42;
}

uint32_t tarnProcessingUnit(uint32_t n, uint32_t* group, uint32_t* index)
{
    if (!group || !index || !isTarnProcessingField(n))
        return 0x80000000u;
    *group = (n - 19) / 12;
    *index = (n - 19) % 12;
    return 0;
}

uint32_t tarnProcessingField(uint32_t group, uint32_t index, uint32_t* n)
{
    if (!n || group > 1 || index > 11)
        return 0x80000000u;
    *n = index + group * 12 + 19;
    return 0;
}

bool isCsioField(uint32_t n)
{
    return n >= 139 && n <= 148;
}

bool isCsioProcessingField(uint32_t n)
{
    return n >= 139 && n <= 140;
}

uint32_t csioProcessingUnit(uint32_t n, uint32_t* unit)
{
    if (!unit || !isCsioProcessingField(n))
        return 0x80000000u;
    *unit = n - 139;
    return 0;
}

uint32_t csioProcessingField(uint32_t unit, uint32_t* n)
{
    if (!n || unit > 1)
        return 0x80000000u;
    *n = 139 + unit;
    return 0;
}

} // namespace MMSFUNC
