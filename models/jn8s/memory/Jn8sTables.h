// Constant tables of the JN8S console memory, generated from the files in
// data/ by data/gen_tables.py (see data/NOTES.md for what they rest on).
#pragma once

#include <climits>
#include <cstdint>

#include "ModelTable.h"
#include "RecordLayout.h"

namespace jn8s::tables {

constexpr uint32_t kElementCount = 532;
constexpr uint32_t kCollectionCount = 36;
constexpr uint32_t kLibraryCount = 11;
constexpr uint32_t kRecordTypeCount = 56;

// u32 count, then one descriptor per element (3 + parameter count words).
extern const uint32_t kElementDescTable[];
extern const vega::ParamInfo kParamInfoTable[];
extern const uint32_t kParamInfoCount;
// u32 count, then 28-byte collection descriptors.
extern const uint32_t kCollectionDescTable[];
// u32 count, then per library a 2-word header and 7 words per variant.
extern const uint32_t kLibraryDescTable[];

// The current layout of one record type, with the byte offset of each row.
struct LayoutData {
    uint16_t recordType;
    uint16_t version;
    uint32_t bytes;
    vega::RecordLayout layout;
    const uint16_t* offsets;  // one per layout row
};
extern const LayoutData kCurrentLayouts[kRecordTypeCount];

// Maxima of effect parameters 11-42 by effect type; INT32_MIN where the type has no row.
extern const int32_t kEffectLimits[68 * 32];

}  // namespace jn8s::tables
