// The KX40 engine's field table: 166 rows, row number = field number, and
// the filing path of each field in backup containers. 166 stands for no
// field; a number beyond the table answers the default row.
#pragma once
#include <cstdint>

namespace MMSFUNC {

struct FieldInfo {
    int32_t number;    // -1 in the default row
    const char* name;  // null in the default row
    const char* tag;   // three-letter block tag; null: none
    uint32_t sceneFlag;
    uint32_t filingKind;
};

inline constexpr uint32_t kFieldCount = 166;
inline constexpr uint32_t kNoField = 166;
inline constexpr FieldInfo kDefaultFieldInfo = {-1, nullptr, nullptr, 0, 0};

extern const FieldInfo kFieldTable[kFieldCount];
extern const char* const kFieldTagPaths[kFieldCount];

// Row n, or the default row for n >= 166.
const FieldInfo& fieldInfoOf(uint32_t n);
bool isSceneFieldIndex(uint32_t n);

// Field-number arithmetic of the I/O rack units and the CSIO units.
bool isTarnProcessingField(uint32_t n);
uint32_t tarnProcessingUnit(uint32_t n, uint32_t* group, uint32_t* index);
uint32_t tarnProcessingField(uint32_t group, uint32_t index, uint32_t* n);
bool isCsioField(uint32_t n);
bool isCsioProcessingField(uint32_t n);
uint32_t csioProcessingUnit(uint32_t n, uint32_t* unit);
uint32_t csioProcessingField(uint32_t unit, uint32_t* n);

} // namespace MMSFUNC
