// Values by path and whole-root exports imported back through a filter:
// what the filter tests over the console's trees share.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../../tests/field_console.h"
#include "../../tests/tree_support.h"
#include "filters/AbstractFilter.h"

namespace filtertest {

using fieldtest::len;
using fieldtest::levelsOf;
using fieldtest::put;

inline void put(MMS::IField& f, const char* path, std::vector<uint32_t> idx, uint32_t value)
{
    fieldtest::put(f, path, std::move(idx), OVariant(value));
}

inline uint32_t get(MMS::IField& f, const char* path, std::vector<uint32_t> idx)
{
    return fieldtest::get(f, path, std::move(idx)).getInteger();
}

inline std::vector<uint8_t> exportAll(MMS::IField& f) { return testtree::exportRoot(f); }

// Imports data through a filter (none: everything).
inline void importThrough(MMS::IField& f, const std::vector<uint8_t>& data, const MMSFUNC::AbstractFilter* filter)
{
    std::vector<uint8_t> mask;
    if (filter != nullptr && filter->getSize() != 0)
        mask.assign(filter->getData(), filter->getData() + filter->getSize());
    ASSERT_FALSE(MMS::isFailure(f.importDataCopyById(data.data(), uint32_t(data.size()),
                                                     mask.empty() ? nullptr : mask.data(), uint32_t(mask.size()),
                                                     nullptr, nullptr, nullptr, 0, false, 0, 0, 0, nullptr)));
}

} // namespace filtertest
