// A parameter address as the recall filters mark it: the field it lives in,
// its root, the node ids of its levels and one element index per level
// (-1: every element of that level). Addresses of the library contents are
// turned into this form before they reach a filter.
#pragma once
#include <cstdint>

namespace MMS {
class IField;
}

namespace MMSFUNC {

struct FilterAddress {
    static constexpr uint32_t kMaxLevels = 5;
    static constexpr int32_t kAll = -1;

    MMS::IField* field = nullptr;
    const char* rootId = nullptr;  // null: the field's only root
    uint32_t ids[kMaxLevels] = {};
    int32_t indices[kMaxLevels] = {kAll, kAll, kAll, kAll, kAll};
    uint32_t levels = 0;

    bool isEmpty() const { return levels == 0; }
    // Binds the address to path in field, every index -1; 0 or the field's
    // failure code (the address is left empty then).
    uint32_t bind(MMS::IField* f, const char* root, const char* path);
};

} // namespace MMSFUNC
