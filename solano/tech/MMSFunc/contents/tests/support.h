// Small parameter trees for the library-contents tests: a field from a
// descriptor of tests/data or from the KX40 descriptors, values by path.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "FieldImpl.h"
#include "olib_OVariant.h"

namespace contents_test {

inline constexpr uint32_t kFailed = 0x80000000u;

inline uint32_t len(const char* s) { return uint32_t(std::strlen(s)); }

inline const MMS::MmsSymbol kKx40Symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};

// A field whose one root is named after the descriptor's function.
inline std::unique_ptr<MMS::Field> loadField(const std::string& folder, const char* file, const char* function)
{
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    const MMS::Result r =
        mms_loadDefinitionXml(field.get(), function, len(function) + 1, function, len(function) + 1, folder.c_str(),
                              uint32_t(folder.size() + 1), file, len(file) + 1, MMS::kFinishReady, kKx40Symbols, 2);
    EXPECT_FALSE(MMS::isFailure(r)) << file << std::hex << " 0x" << r;
    return field;
}

inline std::unique_ptr<MMS::Field> smallMixing()
{
    return loadField(CONTENTS_TEST_DATA, "mixing-small.xml", "Mixing");
}

inline void put(MMS::IField& f, const char* path, std::initializer_list<uint32_t> idx, const OVariant& v)
{
    std::vector<uint32_t> i(idx);
    i.resize(5, 0);
    EXPECT_FALSE(
        MMS::isFailure(f.setPrm(v, nullptr, path, len(path) + 1, i.data(), uint32_t(idx.size()), false, 0, 0, 0, nullptr)))
        << path;
}

inline OVariant get(MMS::IField& f, const char* path, std::initializer_list<uint32_t> idx)
{
    std::vector<uint32_t> i(idx);
    i.resize(5, 0);
    OVariant v;
    EXPECT_FALSE(
        MMS::isFailure(f.getPrm(&v, nullptr, nullptr, path, len(path) + 1, i.data(), uint32_t(idx.size()), false, 0)))
        << path;
    return v;
}

inline int32_t getInt(MMS::IField& f, const char* path, std::initializer_list<uint32_t> idx)
{
    return int32_t(get(f, path, idx).getInteger());
}

} // namespace contents_test
