// The KX3B description data: element descriptors, parameter information,
// collection and library descriptors, record layouts of every version and the
// initial images. The tables are generated (generated/*.cpp) by
// tools/kx3b_datagen.cpp from data/*.txt; data/NOTE.md says what they were
// derived from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "RecordLayout.h"

namespace kx3b::data {

// 20-byte parameter information record, host order.
struct ParamInfoRow {
    int32_t minimum;
    int32_t maximum;
    int32_t defaultValue;
    uint8_t valueType;
    uint8_t exceptionProc;
    uint8_t minMaxProc;
    uint8_t defaultProc;
    uint8_t getProc;
    uint8_t pairClass;
    uint8_t pairRule;
    uint8_t initialSelector;  // 1 minimum, 2 maximum, 3 default, other none
};
static_assert(sizeof(ParamInfoRow) == 20);

// 28-byte record descriptor of a collection or a library block.
struct RecordDescriptor {
    uint16_t highestVersion;
    uint16_t zero;
    uint16_t recordType;
    uint16_t currentVersion;
    uint16_t recallFilter;
    uint16_t initialImage;
    uint16_t postStore;
    uint16_t preStore;
    uint16_t postRecall;
    uint16_t preRecall;
    uint16_t fixedChannel;
    uint8_t entryCount;
    uint8_t flags;
    uint32_t sideBufferBytes;
};
static_assert(sizeof(RecordDescriptor) == 28);

// A value width that an older layout version stored differently from the
// current parameter information.
struct WidthOverride {
    uint16_t recordType;
    uint16_t version;
    uint16_t element;
    uint16_t word;
    uint8_t valueType;
};

struct LayoutVersions {
    uint16_t versionCount;
    const vega::RecordLayout* layouts[3];  // by version; null where a version has no layout
};

struct InitialImage {
    const uint8_t* bytes;  // packed blob or the plain records
    uint32_t byteCount;
    bool packed;
    uint32_t unpackedSize;
    uint32_t recordSize;
    uint16_t recordCount;
    uint16_t recordType;
};

inline constexpr uint32_t kElementCount = 402;
inline constexpr uint32_t kRecordTypeCount = 40;
inline constexpr uint32_t kImageCount = 27;  // index 0 unused

// Element descriptor table: count, then per element 3 + p words.
extern const uint32_t kElementDescriptors[];
extern const ParamInfoRow kParamInfo[];
extern const uint32_t kParamInfoCount;
// Collection descriptor table: count, then 7 words per collection.
extern const uint32_t kCollectionDescriptors[];
// Library descriptor table: count, then per library a 2-word header and 7 words per block.
extern const uint32_t kLibraryDescriptors[];
extern const LayoutVersions kLayoutVersions[kRecordTypeCount];
extern const WidthOverride kWidthOverrides[];
extern const uint32_t kWidthOverrideCount;
extern const InitialImage kInitialImages[kImageCount];

} // namespace kx3b::data
