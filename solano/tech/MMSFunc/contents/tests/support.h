// Small parameter trees for the library-contents tests: a field from a
// descriptor of tests/data or from the KX40 descriptors, values by path.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <map>

#include "FieldCollection.h"
#include "FieldImpl.h"
#include "olib_OVariant.h"

namespace contents_test {

inline constexpr uint32_t kFailed = 0x80000000u;

inline uint32_t len(const char* s) { return uint32_t(std::strlen(s)); }

inline const MMS::MmsSymbol kKx40Symbols[] = {{"INPUT", 144}, {"FXRACK", 24}};

// A field lock that refuses the next request of one kind, as a lock whose
// holder does not let go; it counts what it holds, so that a test sees a
// refusal answered and nothing left taken.
class RefusingMutex : public MMS::IMutex {
public:
    enum Kind { kAccess, kRead, kWrite };
    void refuseNext(Kind kind) { refuse_[kind] = true; }
    int held() const { return held_; }
    MMS::Result lockRead() override { return take(kRead); }
    MMS::Result unlockRead() override { return give(); }
    MMS::Result lockWrite() override { return take(kWrite); }
    MMS::Result unlockWrite() override { return give(); }
    MMS::Result lock() override { return take(kAccess); }
    MMS::Result unlock() override { return give(); }

private:
    MMS::Result take(Kind kind)
    {
        if (refuse_[kind]) {
            refuse_[kind] = false;
            return 0x80000007u;
        }
        ++held_;
        return 0;
    }
    MMS::Result give()
    {
        --held_;
        return 0;
    }
    int held_ = 0;
    bool refuse_[3] = {};
};

// A field whose one root is named after the descriptor's function.
inline std::unique_ptr<MMS::Field> loadField(const std::string& folder, const char* file, const char* function,
                                             MMS::IMutex* mutex = nullptr)
{
    auto field = std::make_unique<MMS::Field>(nullptr, mutex);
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

namespace contents_test {

// The console's fields by number, as far as a test made them.
class TestCollection : public MMSFUNC::FieldCollection {
public:
    MMS::IField* getField(uint32_t n) override
    {
        auto it = fields.find(n);
        return it == fields.end() ? nullptr : it->second;
    }
    const MMSFUNC::FieldInfo& getFieldInfo(uint32_t n) override { return MMSFUNC::fieldInfoOf(n); }
    uint32_t getFieldCount() override { return MMSFUNC::kFieldCount; }
    uint32_t resetFieldBroker() override { return 0; }
    std::map<uint32_t, MMS::IField*> fields;
};

// The KX40 memories a library test needs, loaded once per test.
struct Kx40Memories {
    std::unique_ptr<MMS::Field> mixing = loadField(KX40_DESCRIPTORS, "Mixing.xml", "Mixing");
    std::unique_ptr<MMS::Field> coralRack = loadField(KX40_DESCRIPTORS, "CoralRack.xml", "CoralRack");
    std::unique_ptr<MMS::Field> setup = loadField(KX40_DESCRIPTORS, "Setup.xml", "Setup");
    std::unique_ptr<MMS::Field> overlay = loadField(KX40_DESCRIPTORS, "Overlay.xml", "Overlay");
    std::unique_ptr<MMS::Field> volatileMemory = loadField(KX40_DESCRIPTORS, "Volatile.xml", "Volatile");
    std::unique_ptr<MMS::Field> consoleSetup = loadField(KX40_DESCRIPTORS, "ConsoleSetup.xml", "ConsoleSetup");
    TestCollection collection;
    Kx40Memories()
    {
        collection.fields = {{0, mixing.get()},  {2, coralRack.get()},      {4, setup.get()},
                             {5, overlay.get()}, {6, volatileMemory.get()}, {149, consoleSetup.get()}};
    }
};

} // namespace contents_test
