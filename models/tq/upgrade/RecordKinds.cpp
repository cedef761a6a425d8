#include "RecordKinds.h"

#include <algorithm>

namespace tq {
namespace {

struct LibraryKinds {
    uint8_t firstType;
    uint8_t variants;
};

// Record types count through the libraries variant by variant.
constexpr LibraryKinds kLibraries[kLibraryCount] = {
    {0, 1},  {1, 1},  {2, 1},  {3, 1},  {4, 3},  {7, 1},  {8, 3},  {11, 5}, {16, 6}, {22, 1},
    {23, 1}, {24, 1}, {25, 1}, {26, 1}, {27, 1}, {28, 1}, {29, 1}, {30, 1}, {31, 1}, {32, 1},
    {33, 1}, {34, 1}, {35, 4}, {39, 1}, {40, 1}, {41, 1}, {42, 1}, {43, 1}, {44, 1}, {45, 1},
};

// By record type 0-45: current version (layouts - 1) and size.
constexpr RecordKind kKinds[46] = {
    {0, 6, 39448}, {1, 0, 1392}, {2, 0, 788},   {3, 5, 428},  {4, 2, 204},  {5, 2, 156},   {6, 2, 196},
    {7, 2, 72},    {8, 1, 72},   {9, 1, 72},    {10, 1, 72},  {11, 0, 44},  {12, 0, 44},   {13, 0, 44},
    {14, 0, 44},   {15, 0, 44},  {16, 0, 160},  {17, 0, 160}, {18, 0, 152}, {19, 0, 160},  {20, 0, 160},
    {21, 0, 152},  {22, 0, 164}, {23, 0, 1724}, {24, 0, 32},  {25, 0, 32},  {26, 0, 32},   {27, 0, 32},
    {28, 0, 32},   {29, 0, 32},  {30, 0, 32},   {31, 0, 32},  {32, 0, 32},  {33, 1, 1144}, {34, 3, 22560},
    {35, 1, 160},  {36, 0, 92},  {37, 0, 92},   {38, 0, 92},  {39, 0, 32},  {40, 0, 32},   {41, 0, 32},
    {42, 0, 32},   {43, 0, 32},  {44, 0, 32},   {45, 0, 32},
};

constexpr RecordKind kCurrentMemory{kCurrentMemoryRecordType, 8, 9016};

} // namespace

uint32_t VariantCount(uint32_t library) { return library < kLibraryCount ? kLibraries[library].variants : 0; }

const RecordKind* LibraryKind(uint32_t library, uint32_t variant)
{
    if (variant >= VariantCount(library))
        return nullptr;
    return &kKinds[kLibraries[library].firstType + variant];
}

const RecordKind& CurrentMemoryKind() { return kCurrentMemory; }

uint32_t LibraryRecordSize(uint32_t library)
{
    uint32_t size = 0;
    for (uint32_t v = 0; v < VariantCount(library); ++v)
        size = std::max(size, LibraryKind(library, v)->size);
    return size;
}

} // namespace tq
