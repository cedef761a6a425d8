// Shared by the parts of the mixer memory: how the model's buffers split
// into areas, and the area names of its messages.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "MixerMemory.h"

namespace vega::mixer_detail {

constexpr uint32_t kCursorBytes = 4;
constexpr uint32_t kFrameworkBuffer = 3;

inline const std::vector<uint32_t>& BufferAreas(uint32_t buffer)
{
    static const std::vector<uint32_t> kAreas[7] = {
        {kAreaCurrent, kAreaAux1, kAreaAux2, kAreaAux3, kAreaOrder, kAreaOrder2},
        {kAreaLibraryStore},
        {kAreaSceneStore},
        {kAreaPointers, kAreaAux4, kAreaElementTable, kAreaLibraryTable, kAreaCollectionTable, kAreaWork,
         kAreaPlanesA},
        {kAreaStatus},
        {kAreaModelC0},
        {kAreaModelB8},
    };
    return kAreas[buffer];
}

const uint32_t kOwnAreas[3] = {kAreaSetup, kAreaSystem, kAreaPlanesB};

// Areas that ClearAll empties; the entry stores, work, pointers, model area B8
// and the planes of current and status elements keep their contents.
const uint32_t kClearedAreas[] = {kAreaCurrent, kAreaAux1,   kAreaAux2,   kAreaAux3,   kAreaOrder,  kAreaOrder2,
                                  kAreaModelC0, kAreaSetup, kAreaSystem, kAreaStatus, kAreaPlanesB};

// Copies bytes into a vector: straight over its bytes when it holds as many,
// otherwise into fresh storage, from plain pointers either way (a vector's
// copy of another goes byte by byte through calls on its iterators).
void CopyBytes(MemBytes& to, const uint8_t* from, size_t bytes);
// `to = from`, each vector of bytes through CopyBytes.
void CopyImage(MemImage& to, const MemImage& from);

inline char HexDigit(uint32_t v) { return "0123456789ABCDEF"[v & 15]; }
inline std::string AreaName(uint32_t code)
{
    std::string s = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) s += HexDigit(code >> shift);
    return s;
}

}  // namespace vega::mixer_detail
