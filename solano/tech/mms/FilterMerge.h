// Merging recall-filter buffers of the same layout, root block by root block:
// OR for the parameter filters of scene and library lists, adding for the
// parameter-memory synchronizer.
#pragma once
#include <cstdint>

#include "MmsResult.h"

namespace MMS {

class IFilterMergeCommand {
public:
    virtual ~IFilterMergeCommand() = default;
    virtual void merge(uint8_t* target, const uint8_t* source, uint32_t length) = 0;
};

class FilterDataModifier {
public:
    // Flag bits: 0x100 a block whose layout differs from the source's,
    // 0x200 a block the source lacks; such blocks stay unchanged.
    static uint32_t addFilters(void* target, uint32_t targetLength, const void* source, uint32_t sourceLength);
    static uint32_t orFilters(void* target, uint32_t targetLength, const void* source, uint32_t sourceLength);
};

} // namespace MMS
