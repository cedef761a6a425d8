// A console whose numbered fields the test owns, and values put and read by
// path (as many indices as the path has levels): what the scene-list,
// library-list and show-file tests build their consoles from.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "FieldCollection.h"
#include "FieldImpl.h"
#include "olib_OVariant.h"

namespace fieldtest {

inline uint32_t len(const char* s) { return uint32_t(std::strlen(s)); }

inline uint32_t levelsOf(const char* path)
{
    uint32_t n = 1;
    for (const char* p = path; *p; ++p)
        n += *p == '/';
    return n;
}

inline void put(MMS::IField& f, const char* path, std::vector<uint32_t> idx, const OVariant& value)
{
    idx.resize(5, 0);
    ASSERT_FALSE(MMS::isFailure(
        f.setPrm(value, nullptr, path, len(path), idx.data(), levelsOf(path), false, 0, 0, 0, nullptr)))
        << path;
}

inline OVariant get(MMS::IField& f, const char* path, std::vector<uint32_t> idx)
{
    idx.resize(5, 0);
    OVariant v;
    EXPECT_FALSE(MMS::isFailure(f.getPrm(&v, nullptr, nullptr, path, len(path), idx.data(), levelsOf(path), false, 0)))
        << path;
    return v;
}

// The fields by number, as far as a test made them; `missing` names one the
// console cannot give.
class FieldConsole : public MMSFUNC::FieldCollection {
public:
    MMS::IField* getField(uint32_t n) override
    {
        if (n == missing)
            return nullptr;
        auto it = fields.find(n);
        return it == fields.end() ? nullptr : it->second.get();
    }
    const MMSFUNC::FieldInfo& getFieldInfo(uint32_t n) override { return MMSFUNC::fieldInfoOf(n); }
    uint32_t getFieldCount() override { return MMSFUNC::kFieldCount; }
    uint32_t resetFieldBroker() override { return 0; }
    MMS::IField& operator[](uint32_t n) { return *fields.at(n); }

    std::map<uint32_t, std::unique_ptr<MMS::Field>> fields;
    uint32_t missing = MMSFUNC::kNoField;
};

} // namespace fieldtest
