// What the synthetic models of the memory tests and of the record tests are
// both built from: parameter rows and area sizes with room to spare.
#pragma once

#include <cstdint>

#include "MixerMemory.h"
#include "ModelTable.h"

namespace vega::test {

inline ParamInfo Info(uint8_t type, int32_t mn, int32_t mx, int32_t def, uint8_t fill = kFillDefault)
{
    ParamInfo p{};
    p.minimum = mn;
    p.maximum = mx;
    p.defaultValue = def;
    p.valueType = type;
    p.initialFill = fill;
    return p;
}

// The pointer area is the one a test shrinks to make the memory run out of room.
inline MemAreaSizes GenerousSizes(uint32_t pointerBytes = 4096)
{
    MemAreaSizes s;
    for (uint32_t code : {kAreaCurrent, kAreaWork, kAreaPlanesA, kAreaPlanesB, kAreaSetup, kAreaSystem, kAreaModelC0,
                          kAreaStatus, kAreaElementTable, kAreaLibraryTable, kAreaCollectionTable, kAreaSceneStore,
                          kAreaLibraryStore})
        s[code] = 4096;
    s[kAreaPointers] = pointerBytes;
    for (uint32_t code : {kAreaAux1, kAreaAux2, kAreaAux3, kAreaAux4}) s[code] = 32;
    s[kAreaOrder] = s[kAreaOrder2] = 1024;
    s[kAreaModelB8] = 400;
    return s;
}

}  // namespace vega::test
