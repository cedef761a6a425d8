// Recall filter bitmaps over small trees of our own: what a set flag keeps
// out of an import, the scene-field set, the library recall filter, the
// bridge of check commands and the focus paths of the scene information.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "FieldCollection.h"
#include "FieldImpl.h"
#include "filters/AbstractFilter.h"
#include "filters/LibraryRecallFilterForNimbus.h"
#include "filters/SceneFilter.h"
#include "filters/SceneFocusPaths.h"
#include "filter_support.h"
#include "olib_OVariant.h"

using namespace MMSFUNC;

namespace {

uint32_t len(const char* s) { return uint32_t(std::strlen(s)); }

using filtertest::exportAll;
using filtertest::importThrough;

std::unique_ptr<MMS::Field> loadField(const char* folder, const char* file, const char* function)
{
    auto field = std::make_unique<MMS::Field>(nullptr, nullptr);
    const MMS::Result r = mms_loadDefinitionXml(field.get(), function, len(function), function, len(function), folder,
                                                len(folder), file, len(file), MMS::kFinishReady, nullptr, 0);
    EXPECT_FALSE(MMS::isFailure(r)) << file;
    return field;
}

void put(MMS::IField& f, const char* path, std::vector<uint32_t> idx, uint32_t value)
{
    const uint32_t n = uint32_t(idx.size());
    idx.resize(5, 0);
    ASSERT_FALSE(MMS::isFailure(
        f.setPrm(OVariant(value), nullptr, path, len(path), idx.data(), n, false, 0, 0, 0, nullptr)))
        << path;
}

uint32_t get(MMS::IField& f, const char* path, std::vector<uint32_t> idx)
{
    const uint32_t n = uint32_t(idx.size());
    idx.resize(5, 0);
    OVariant v;
    EXPECT_FALSE(MMS::isFailure(f.getPrm(&v, nullptr, nullptr, path, len(path), idx.data(), n, false, 0))) << path;
    return v.getInteger();
}

// Field 0 ("Mixing") and field 19 (the first I/O rack unit) from the test
// trees; every other index has no field.
class TwoFields : public FieldCollection {
public:
    TwoFields()
        : mixing(loadField(MMSFUNC_TEST_DATA, "mixing.xml", "Mixing")),
          rack(loadField(MMSFUNC_TEST_DATA, "setup.xml", "Setup"))
    {
    }
    MMS::IField* getField(uint32_t n) override
    {
        return n == 0 ? mixing.get() : n == 19 ? rack.get() : nullptr;
    }
    const FieldInfo& getFieldInfo(uint32_t n) override { return fieldInfoOf(n); }
    uint32_t getFieldCount() override { return kFieldCount; }
    uint32_t resetFieldBroker() override { return 0; }

    std::unique_ptr<MMS::Field> mixing, rack;
};

FilterAddress addressOf(MMS::IField* f, const char* path, std::vector<int32_t> indices)
{
    FilterAddress a;
    EXPECT_EQ(a.bind(f, nullptr, path), 0u) << path;
    for (size_t i = 0; i < indices.size() && i < FilterAddress::kMaxLevels; ++i)
        a.indices[i] = indices[i];
    return a;
}

} // namespace

// A set flag keeps its element at the console's value while the rest of
// the field takes the imported data.
TEST(AbstractFilter, SetFlagsKeepTheirElementsOutOfAnImport)
{
    TwoFields source;
    MMS::IField& mixing = *source.mixing;
    const std::vector<uint8_t> stored = exportAll(mixing);  // every On 0, every Freq 80

    AbstractFilter filter;
    ASSERT_EQ(filter.create(&source, 0, false), 0u);
    EXPECT_FALSE(filter.isActive());
    const std::vector<uint8_t> before(filter.getData(), filter.getData() + filter.getSize());
    EXPECT_EQ(filter.create(&source, 0, true), 0x80000000u);  // a second create is refused
    EXPECT_EQ(std::vector<uint8_t>(filter.getData(), filter.getData() + filter.getSize()), before);

    // Channel 2, every filter bank: its HPF switches stay as the console has them.
    ASSERT_EQ(filter.setAddress(addressOf(&mixing, "InputChannel/HPF/On", {2, -1, -1})), 0u);
    EXPECT_TRUE(filter.isActive());
    for (uint32_t ch = 0; ch < 4; ++ch)
        for (uint32_t bank = 0; bank < 2; ++bank) {
            put(mixing, "InputChannel/HPF/On", {ch, bank, 0}, 1);
            put(mixing, "InputChannel/HPF/Freq", {ch, bank, 0}, 500);
        }
    importThrough(mixing, stored, &filter);
    for (uint32_t ch = 0; ch < 4; ++ch)
        for (uint32_t bank = 0; bank < 2; ++bank) {
            EXPECT_EQ(get(mixing, "InputChannel/HPF/On", {ch, bank, 0}), ch == 2 ? 1u : 0u) << ch << "/" << bank;
            EXPECT_EQ(get(mixing, "InputChannel/HPF/Freq", {ch, bank, 0}), 80u) << ch << "/" << bank;
        }

    // Clearing one bank lets that one through again; the filter stays active.
    ASSERT_EQ(filter.clearAddress(addressOf(&mixing, "InputChannel/HPF/On", {2, 1, -1})), 0u);
    EXPECT_TRUE(filter.isActive());
    importThrough(mixing, stored, &filter);
    EXPECT_EQ(get(mixing, "InputChannel/HPF/On", {2, 0, 0}), 1u);
    EXPECT_EQ(get(mixing, "InputChannel/HPF/On", {2, 1, 0}), 0u);

    // Every flag set: nothing changes; every flag cleared: everything does.
    put(mixing, "GEQRack2/AB/Gain", {7, 1, 0}, 33);
    ASSERT_EQ(filter.setAll(), 0u);
    importThrough(mixing, stored, &filter);
    EXPECT_EQ(get(mixing, "GEQRack2/AB/Gain", {7, 1, 0}), 33u);
    ASSERT_EQ(filter.clearAll(), 0u);
    EXPECT_FALSE(filter.isActive());
    importThrough(mixing, stored, &filter);
    EXPECT_EQ(get(mixing, "GEQRack2/AB/Gain", {7, 1, 0}), 0u);
    EXPECT_EQ(get(mixing, "InputChannel/HPF/On", {2, 0, 0}), 0u);
}

TEST(AbstractFilter, DataMergeAssignAndRefusals)
{
    TwoFields source;
    AbstractFilter empty;
    const FilterAddress on = addressOf(source.mixing.get(), "InputChannel/HPF/On", {-1, -1, -1});
    EXPECT_EQ(empty.create(nullptr, 0, false), 0x80000000u);
    EXPECT_EQ(empty.create(&source, 4, false), 0x80000000u);  // no such field
    EXPECT_EQ(empty.setAll(), 0x80000000u);
    EXPECT_EQ(empty.setAddress(on), 0x80000000u);
    EXPECT_FALSE(empty.isActive());
    EXPECT_EQ(empty.setData("x", 1), 0u);  // no bitmap: only the flag rises
    EXPECT_TRUE(empty.isActive());
    EXPECT_EQ(empty.setData(nullptr, 4), 0x80000000u);

    AbstractFilter a, b;
    ASSERT_EQ(a.create(&source, 0, false), 0u);
    ASSERT_EQ(b.create(&source, 0, true), 0u);
    const uint32_t size = a.getSize();
    ASSERT_GT(size, 8u);
    EXPECT_EQ(a.clearAddress(on), 0u);
    EXPECT_FALSE(a.isActive());  // clearing never raises the flag
    EXPECT_EQ(a.setAddress(FilterAddress()), 0x80000000u);  // no level

    // Shorter input clears the rest; longer input is cut to the bitmap.
    std::vector<uint8_t> bytes(size + 10, 0xAB);
    ASSERT_EQ(a.setData(bytes.data(), 4), 0u);
    EXPECT_TRUE(a.isActive());
    EXPECT_EQ(a.getSize(), size);
    for (uint32_t i = 0; i < size; ++i)
        ASSERT_EQ(a.getData()[i], i < 4 ? 0xAB : 0) << i;
    ASSERT_EQ(a.setData(bytes.data(), uint32_t(bytes.size())), 0u);
    EXPECT_EQ(a.getSize(), size);
    EXPECT_EQ(a.getData()[size - 1], 0xAB);

    // merge ORs the flags in and the activity with them.
    AbstractFilter quiet, loud;
    ASSERT_EQ(quiet.create(&source, 0, false), 0u);
    ASSERT_EQ(loud.create(&source, 0, false), 0u);
    ASSERT_EQ(loud.setAddress(on), 0u);
    AbstractFilter other;
    ASSERT_EQ(other.create(&source, 0, false), 0u);
    EXPECT_EQ(quiet.merge(other), 0u);
    EXPECT_FALSE(quiet.isActive());
    EXPECT_EQ(quiet.merge(loud), 0u);
    EXPECT_TRUE(quiet.isActive());
    EXPECT_EQ(std::memcmp(quiet.getData(), loud.getData(), size), 0);

    // Copies take the bitmap and the flag.
    AbstractFilter copy(loud);
    EXPECT_TRUE(copy.isActive());
    ASSERT_EQ(copy.getSize(), size);
    EXPECT_EQ(std::memcmp(copy.getData(), loud.getData(), size), 0);
    copy = empty;
    EXPECT_EQ(copy.getSize(), 0u);
    EXPECT_TRUE(copy.isActive());
    (void)b;
}

TEST(AbstractFilter, NullFilterAcceptsEverythingAndHoldsNothing)
{
    NullFilter& shared = NullFilter::instance();
    EXPECT_EQ(&shared, &NullFilter::instance());
    TwoFields source;
    const FilterAddress on = addressOf(source.mixing.get(), "InputChannel/HPF/On", {-1, -1, -1});
    EXPECT_EQ(shared.create(&source, 0, true), 0u);
    EXPECT_EQ(shared.setAll(), 0u);
    EXPECT_EQ(shared.setAddress(on), 0u);
    EXPECT_EQ(shared.setData("abcd", 4), 0u);
    EXPECT_EQ(shared.getData(), nullptr);
    EXPECT_EQ(shared.getSize(), 0u);
    EXPECT_FALSE(shared.isActive());
}

TEST(SceneFieldFilterSet, OneFilterPerSceneField)
{
    SceneFieldFilterSet set;
    const uint32_t scene[] = {0, 2, 3, 19, 30, 31, 42, 139, 140};
    const uint32_t other[] = {1, 4, 11, 18, 43, 138, 141, 166};
    std::map<const AbstractFilter*, uint32_t> seen;
    for (uint32_t n = 0; n < SceneFieldFilterSet::kFilterCount; ++n) {
        const uint32_t field = SceneFieldFilterSet::fieldIndexAt(n);
        EXPECT_TRUE(isSceneFieldIndex(field)) << field;
        ASSERT_NE(set.fieldFilter(field), nullptr) << field;
        seen[set.fieldFilter(field)] = field;
    }
    EXPECT_EQ(seen.size(), size_t(SceneFieldFilterSet::kFilterCount));  // all distinct
    for (uint32_t field : scene)
        EXPECT_NE(set.fieldFilter(field), nullptr) << field;
    for (uint32_t field : other)
        EXPECT_EQ(set.fieldFilter(field), nullptr) << field;

    TwoFields source;
    EXPECT_EQ(set.createAll(nullptr, true), 0x80000000u);
    EXPECT_EQ(set.createAll(&source, true), 0u);  // fields without a tree stay empty
    EXPECT_NE(set.fieldFilter(0)->getSize(), 0u);
    EXPECT_NE(set.fieldFilter(19)->getSize(), 0u);
    EXPECT_EQ(set.fieldFilter(20)->getSize(), 0u);
    set.setAll();
    EXPECT_TRUE(set.fieldFilter(19)->isActive());
    EXPECT_FALSE(set.active);  // the set's own flag is the caller's

    SceneFieldFilterSet copy;
    set.active = true;
    copy.copyFrom(set);
    EXPECT_TRUE(copy.active);
    ASSERT_EQ(copy.fieldFilter(19)->getSize(), set.fieldFilter(19)->getSize());
    EXPECT_TRUE(copy.fieldFilter(19)->isActive());
}

// A library recall keeps out everything but what the library wrote.
TEST(LibraryRecallFilter, OnlyClearedAddressesPass)
{
    TwoFields source;
    MMS::IField& mixing = *source.mixing;
    LibraryRecallFilterForNimbus filter;

    // Not bound yet: refresh fails and no field filter keeps anything out.
    EXPECT_EQ(filter.refresh(nullptr), 0x80000000u);
    EXPECT_EQ(filter.getFieldFilter(0)->getSize(), 0u);
    EXPECT_FALSE(filter.isFieldActive(0));

    ASSERT_EQ(filter.initialize(&source, nullptr, nullptr), 0u);
    EXPECT_EQ(filter.initialize(&source, nullptr, nullptr), 0x80000000u);
    ASSERT_EQ(filter.refresh(nullptr), 0u);
    EXPECT_TRUE(filter.isActive());
    EXPECT_TRUE(filter.isFieldActive(0));
    EXPECT_EQ(filter.getFieldFilter(4), &NullFilter::instance());
    EXPECT_EQ(filter.findFieldFilter(3), filter.getFieldFilter(3));

    // The snapshot the library wrote into: EQ values of channel 1 only.
    put(mixing, "InputChannel/HPF/Freq", {1, 0, 0}, 900);
    put(mixing, "InputChannel/HPF/On", {1, 0, 0}, 1);
    const std::vector<uint8_t> snapshot = exportAll(mixing);
    put(mixing, "InputChannel/HPF/Freq", {1, 0, 0}, 80);
    put(mixing, "InputChannel/HPF/On", {1, 0, 0}, 0);

    // After refresh and no write, the import changes nothing.
    importThrough(mixing, snapshot, filter.getFieldFilter(0));
    EXPECT_EQ(get(mixing, "InputChannel/HPF/Freq", {1, 0, 0}), 80u);

    ASSERT_EQ(filter.getFieldFilter(0)->clearAddress(
                  addressOf(&mixing, "InputChannel/HPF/Freq", {1, 0, 0})),
              0u);
    importThrough(mixing, snapshot, filter.getFieldFilter(0));
    EXPECT_EQ(get(mixing, "InputChannel/HPF/Freq", {1, 0, 0}), 900u);
    EXPECT_EQ(get(mixing, "InputChannel/HPF/On", {1, 0, 0}), 0u);  // not written: kept out

    // A field without filter takes any data, and the flag rises with it.
    ASSERT_EQ(filter.clear(), 0u);
    EXPECT_FALSE(filter.isActive());
    EXPECT_EQ(filter.setFieldFilterData(1, "abcd", 4), 0u);
    EXPECT_TRUE(filter.isActive());
    EXPECT_EQ(filter.setFieldFilterData(0, nullptr, 0), 0x80000000u);
    EXPECT_FALSE(filter.isActive());

    EXPECT_EQ(filter.setSource(nullptr), nullptr);
    TwoFields other;
    EXPECT_EQ(filter.setSource(&other), &source);
    EXPECT_EQ(filter.getCheckCommand(), nullptr);
}

namespace {

class Answer : public IFilterCheckCommand {
public:
    Answer(uint32_t r, bool cache) : result(r), cache(cache) {}
    uint32_t check(uint32_t, uint32_t, uint32_t, uint32_t, const FilterAddress&) override
    {
        ++calls;
        return result;
    }
    bool needsCache() override { return cache; }
    uint32_t result;
    bool cache;
    int calls = 0;
};

bool wantsCache(IFilterCheckCommand* c) { return c->needsCache(); }

} // namespace

TEST(FilterBridgeCommand, AsksBothAndSelectsByCache)
{
    Answer ok(0x100, false), failing(0x80000004u, true), cached(0, true);
    const FilterAddress none;
    const struct {
        IFilterCheckCommand *first, *second;
        uint32_t result;
        bool needsCache;
        IFilterCheckCommand* selected;  // null, or the bridge itself when both
        bool both;
    } cases[] = {
        {&ok, nullptr, 0, false, nullptr, false},
        {nullptr, &failing, 0x80000000u, true, &failing, false},
        {&ok, &failing, 0x80000000u, true, &failing, false},
        {&cached, &failing, 0x80000000u, true, nullptr, true},
        {nullptr, nullptr, 0, false, nullptr, false},
    };
    for (const auto& c : cases) {
        FilterBridgeCommand bridge(c.first, c.second);
        EXPECT_EQ(bridge.check(1, 2, 3, 0, none), c.result);
        EXPECT_EQ(bridge.needsCache(), c.needsCache);
        EXPECT_EQ(bridge.select(wantsCache), c.both ? &bridge : c.selected);
    }
    EXPECT_EQ(ok.calls, 2);
    EXPECT_EQ(failing.calls, 3);

    struct Plain : FilterAssistCommand {
        bool needsCache() override { return false; }
    } assist;
    EXPECT_EQ(assist.check(0, 0, 0, 0, none), 0u);
}

// Every focus setting the scene writer examines exists in the console's
// scene information tree, the rack's spelled as the tree spells it.
TEST(SceneFocusPaths, ResolveInTheSceneInformationTree)
{
    auto info = loadField(MMSFUNC_DESCRIPTORS, "mms_SceneInfo.xml", "SceneInfo");
    for (const char* path : kSceneFocusPaths) {
        FilterAddress address;
        EXPECT_EQ(address.bind(info.get(), nullptr, path), 0u) << path;
    }
    FilterAddress wrong;
    EXPECT_NE(wrong.bind(info.get(), nullptr, "CoralRack/Plugin/LR/Focus"), 0u);
    EXPECT_TRUE(wrong.isEmpty());
}
