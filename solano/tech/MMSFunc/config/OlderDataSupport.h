// Reading stored older export data and writing the live field, for the
// older-data conversion steps.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "olib_OVariant.h"

namespace MMS {
class IField;
}

namespace MMSFUNC {

class IDataContainer;

struct Stored {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    explicit operator bool() const { return data && size; }
};
Stored storedOf(IDataContainer* container, uint32_t fieldIndex);

// 1 present, 0 absent, 0x80000000 when the stored data cannot be read.
uint32_t presence(const Stored& stored, const char* path);

// One index range per path level, first level first.
struct Range {
    uint32_t from[5] = {};
    uint32_t to[5] = {};
    uint32_t levels = 0;
    Range(std::initializer_list<uint32_t> first, std::initializer_list<uint32_t> last);
    uint32_t count() const;
};

uint32_t readStored(OVariantArray& values, const Stored& stored, const char* path, const Range& range);
uint32_t readLive(OVariantArray& values, MMS::IField* field, const char* path, const Range& range);
uint32_t writeLive(const OVariantArray& values, MMS::IField* field, const char* path, const Range& range);
uint32_t writeLiveValue(const OVariant& value, MMS::IField* field, const char* path,
                        std::initializer_list<uint32_t> indices);
// Copies a range from the stored data to the same range of the live field.
uint32_t copyRange(MMS::IField* field, const Stored& stored, const char* path, const Range& range, int type,
                   uint32_t elementSize);
// The element count of the last level of path in the stored data.
uint32_t storedArraySize(uint32_t* count, const Stored& stored, const char* path);
// Cuts the collection path at indices out of the stored data and imports the
// cut into the live field at the same path and indices.
uint32_t cutAndImport(MMS::IField* field, const Stored& stored, const char* path,
                      std::initializer_list<uint32_t> indices, void* filter, uint32_t filterSize,
                      const char* targetPath = nullptr);

uint32_t pathLength(const char* path);

} // namespace MMSFUNC
