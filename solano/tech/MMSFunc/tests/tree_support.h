// Small parameter trees of our own for the tests: a field from a descriptor
// of tests/data, values by path, and whole-root exports.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

#include "FieldImpl.h"
#include "config/DataContainerForNimbus.h"
#include "olib_OVariant.h"

namespace testtree {

inline uint32_t len(const char* s) { return uint32_t(std::strlen(s)); }

inline std::unique_ptr<MMS::Field> load(const char* file, const char* function)
{
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    const char* folder = MMSFUNC_TEST_DATA;
    const MMS::Result r = mms_loadDefinitionXml(field.get(), function, len(function), function, len(function), folder,
                                                len(folder), file, len(file), MMS::kFinishReady, nullptr, 0);
    EXPECT_FALSE(MMS::isFailure(r)) << file;
    return field;
}

inline void put(MMS::IField& f, const char* path, std::initializer_list<uint32_t> idx, const OVariant& v)
{
    std::vector<uint32_t> i(idx);
    i.resize(5, 0);
    EXPECT_FALSE(MMS::isFailure(f.setPrm(v, nullptr, path, len(path), i.data(), uint32_t(idx.size()), false, 0, 0, 0,
                                         nullptr)))
        << path;
}

inline OVariant get(MMS::IField& f, const char* path, std::initializer_list<uint32_t> idx)
{
    std::vector<uint32_t> i(idx);
    i.resize(5, 0);
    OVariant v;
    EXPECT_FALSE(MMS::isFailure(f.getPrm(&v, nullptr, nullptr, path, len(path), i.data(), uint32_t(idx.size()), false,
                                         0)))
        << path;
    return v;
}

inline uint32_t getU(MMS::IField& f, const char* path, std::initializer_list<uint32_t> idx)
{
    return get(f, path, idx).getInteger();
}

inline std::vector<uint8_t> exportRoot(MMS::IField& f)
{
    uint32_t size = 0, written = 0;
    EXPECT_EQ(f.getExportDataSizeFast(&size, nullptr, nullptr, 0, false), 0u);
    std::vector<uint8_t> out(size);
    EXPECT_EQ(f.exportDataFast(out.data(), size, &written, nullptr, nullptr, nullptr, 0, false, 0, false, false, 0,
                               nullptr, 0),
              0u);
    out.resize(written);
    return out;
}

// Stored export data by field index.
class MapContainer : public MMSFUNC::IDataContainer {
public:
    const uint8_t* getData(uint32_t n) override
    {
        auto it = data.find(n);
        return it == data.end() || it->second.empty() ? nullptr : it->second.data();
    }
    uint32_t getSize(uint32_t n) override
    {
        auto it = data.find(n);
        return it == data.end() ? 0 : uint32_t(it->second.size());
    }
    std::map<uint32_t, std::vector<uint8_t>> data;
};

} // namespace testtree
