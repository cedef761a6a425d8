// The TQ model table with the rule library wired in: each parameter that has
// a default rule holds that rule's value on a fresh memory, gets it back
// after a clear, and answers it as its default.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "CollectionBase.h"
#include "DescParsers.h"
#include "LibraryFactory.h"
#include "RecordChecksum.h"
#include "library/LibraryBase.h"
#include "TqAccess.h"
#include "TqModelTable.h"
#include "TqRules.h"
#include "TqRulesWiring.h"

namespace vega::tq {
namespace {

constexpr int32_t Word(const char (&s)[5])
{
    return int32_t((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                   (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

struct Row {
    uint32_t element, channel, parameter;
    int32_t expected;
    bool inScene;  // also held by the initial scene record
    bool held = true;  // held by a fresh or cleared memory (else only answered as the default)
};

// A TQ9 console's defaults, one or two cells per default rule. The rack
// mounts are answered as defaults but not held by the initial scene, and a
// scene recall with the racks unmounted clears the monitor patches to them,
// so those come back by the clear alone.
const Row kRows[] = {
    {777, 1, 0, 32, false},           {777, 11, 0, -1, false},
    {406, 0, 2, 1282, false},          {770, 0, 0, 150, false},
    {774, 3, 1, 122, false},          {772, 5, 1, 122, false},
    {769, 2, 3, 75, false},           {769, 11, 13, 151, false},
    {769, 11, 8, 255, false},         {771, 2, 20, 127, false},
    {771, 11, 26, 120, false},        {771, 3, 25, 120, false},
    {136, 0, 10, 58, true},           {136, 7, 10, 7, true},
    {136, 3, 0, Word("Reve"), true},  {136, 0, 1, Word("Q Ha"), true},
    {136, 6, 0, Word("Echo"), true},  {158, 71, 0, 22, true},
    {158, 72, 0, 29, true},           {170, 15, 0, 39, true},
    {170, 16, 0, 29, true},           {759, 0, 0, 0, true},
    {54, 71, 0, 0, true},             {54, 72, 0, 3, true},
    {73, 0, 4, 1, true},              {73, 5, 49, 1, true},
    {73, 5, 52, 0, true},             {29, 0, 0, 259, true},
    {29, 1, 0, 258, true},            {157, 9, 0, Word("ch10"), true},
    {157, 72, 0, Word("Rt1L"), true}, {157, 73, 0, Word("Rt1R"), true},
    {157, 80, 0, Word("Rt5L"), true}, {157, 95, 0, Word("ch96"), true},
    {167, 16, 0, Word("Fx 1"), true}, {167, 9, 0, Word("MX10"), true},
    {168, 7, 0, Word("MT 8"), true},  {169, 2, 0, Word("MONO"), true},
    {148, 0, 0, 1, true},             {148, 72, 0, 123, true},
    {148, 88, 0, 0, true},            {160, 35, 0, 38, true},
    {160, 40, 0, 0, true},            {159, 6, 0, 33, true},
    {163, 0, 0, 17, false},           {161, 2, 3, 38, true},
    {161, 1, 15, 32, true},           {132, 3, 0, 1, false, false},
    {132, 4, 0, 3, false, false},      {133, 7, 0, 3, false, false},
    {220, 5, 0, 6, false},            {816, 0, 0, Word("EXT1"), false},
    {815, 3, 0, Word("EXT4"), false}, {211, 0, 0, 20, false},
    {211, 1, 1, 33, false},           {211, 30, 2, 1, false},
    {513, 15, 1, 8, false},           {514, 12, 0, 14, false},
    {213, 3, 0, 20, false},           {562, 2, 1, 4, false},
    {563, 5, 1, 1, false},
};

class TqDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        WireRules(table);
        storage = std::make_unique<MemAreaStorage>(tqAreaSizes());
        memory.ConsoleModel().SelectModel(0);
        memory.SetModelExtras(TqModelExtras());
        ASSERT_EQ(memory.Init(table.Table(), storage->set, 1, nullptr, &factory), 0) << memory.GetInitError();
        memory.ClearAll(true);
    }

    int32_t Value(const Row& r) { return memory.GetElement(r.element)->GetValue(r.channel, r.parameter, true); }

    // Every row's cell set to a value other than its default.
    void Disturb()
    {
        for (const Row& r : kRows)
            memory.GetElement(r.element)->WriteRawValue(r.channel, r.parameter, r.expected == 0 ? 1 : 0, 0);
        for (const Row& r : kRows)
            ASSERT_NE(Value(r), r.expected) << r.element << "/" << r.channel << "/" << r.parameter;
    }

    CTqModelTable table;
    CLibraryFactory factory;
    std::unique_ptr<MemAreaStorage> storage;
    CMixerMemory memory{0};
};

TEST_F(TqDefaults, FreshMemoryHoldsEveryRulesDefault)
{
    for (const Row& r : kRows) {
        CElement* e = memory.GetElement(r.element);
        ASSERT_NE(e, nullptr) << r.element;
        EXPECT_TRUE(e->HasDefaultProc(r.parameter)) << r.element << "/" << r.parameter;
        EXPECT_EQ(e->GetDefaultValue(r.channel, r.parameter), r.expected)
            << r.element << "/" << r.channel << "/" << r.parameter;
        if (r.held) EXPECT_EQ(Value(r), r.expected) << r.element << "/" << r.channel << "/" << r.parameter;
    }
}

TEST_F(TqDefaults, ClearingTheMemoryBringsTheDefaultsBack)
{
    Disturb();
    memory.ClearAll(true);
    for (const Row& r : kRows)
        if (r.held) EXPECT_EQ(Value(r), r.expected) << r.element << "/" << r.channel << "/" << r.parameter;
}

// The scene library's initial record (the scene a cleared entry recalls as)
// holds the defaults of the scene's cells.
TEST_F(TqDefaults, InitialSceneRecordHoldsTheSceneDefaults)
{
    Disturb();
    CLibraryDescParser libs(memory.Model().libraryDescTable);
    CCollectionBase scene(&memory);
    scene.Init(&memory, libs.GetRecordTypes(kSceneLibrary), 0);
    ASSERT_TRUE(scene.IsInitialised());
    ASSERT_EQ(scene.LoadInitialData(0, 0, kAllPlanes), kMemOk);
    for (const Row& r : kRows)
        if (r.inScene) EXPECT_EQ(Value(r), r.expected) << r.element << "/" << r.channel << "/" << r.parameter;
}

// The factory settings write whole elements of defaults in one sweep (among
// them the inputs' settings, their names and patches, the user key tables):
// every cell of them, on every channel and parameter, holds
// its default again after a memory that held a show is set to the factory.
TEST_F(TqDefaults, FactorySettingsRestoreWholeElementsOfDefaults)
{
    const uint32_t ids[] = {73, 157, 777, 148, 161, 513};
    for (uint32_t id : ids) {
        CElement* e = memory.GetElement(id);
        ASSERT_NE(e, nullptr) << id;
        ASSERT_TRUE(e->HasStorage()) << id;
        for (uint32_t c = 0; c < e->GetChannelCount(); ++c)
            for (uint32_t p = 0; p < e->GetParamCount(); ++p)
                e->WriteRawValue(c, p, e->GetDefaultValue(c, p) == 1 ? 2 : 1, 0);
    }
    RunFactoryProcs(memory);
    for (uint32_t id : ids) {
        CElement* e = memory.GetElement(id);
        // Elements of different shapes, so a sweep cut short on either axis shows.
        EXPECT_GT(e->GetChannelCount() * e->GetParamCount(), 1u) << id;
        uint32_t wrong = 0;
        for (uint32_t c = 0; c < e->GetChannelCount(); ++c)
            for (uint32_t p = 0; p < e->GetParamCount(); ++p)
                if (e->GetValue(c, p, true) != e->GetDefaultValue(c, p) && wrong++ < 3)
                    ADD_FAILURE() << "element " << id << " channel " << c << " parameter " << p;
        EXPECT_EQ(wrong, 0u) << id;
    }
}

// A default rule reads the rack's current effect type.
TEST_F(TqDefaults, EffectTitleFollowsTheRacksType)
{
    CElement* racks = memory.GetElement(136);
    racks->WriteRawValue(2, 10, 11, 0);
    EXPECT_EQ(racks->GetDefaultValue(2, 0), Word("Echo"));
    racks->WriteRawValue(2, 10, 63, 0);
    EXPECT_EQ(racks->GetDefaultValue(2, 0), 0);
}

// The dynamics defaults come from the preset entries of the dynamics
// library. A library keeps where each value of a record lies and reads the
// record each time: every read agrees with a walk over the record types, a
// changed record is read anew, and a record of another layout version is not
// read at the place found for the first.
TEST_F(TqDefaults, DynamicsLibraryReadsAgreeWithTheWalkOverRecordTypes)
{
    auto* lib = dynamic_cast<CLibraryBase*>(memory.GetLibrary(7));
    ASSERT_NE(lib, nullptr);
    auto walkFrom = [&](uint32_t first, const uint8_t* record, uint32_t id, uint32_t p, uint32_t c, int32_t* v) {
        MemStatus s = lib->CCollectionBase::ReadLayoutValue(first, id, p, c, v, record);
        for (uint32_t rt = 0; s == kMemOutOfRange && rt < lib->GetRecordTypeCount(); ++rt)
            if (rt != first) s = lib->CCollectionBase::ReadLayoutValue(rt, id, p, c, v, record);
        return s;
    };
    auto walk = [&](const uint8_t* record, uint32_t id, uint32_t p, uint32_t c, int32_t* v) {
        return walkFrom(lib->GetRecordVariant(record), record, id, p, c, v);
    };
    constexpr size_t kHeader = 28;  // title, version, variant, header length
    uint32_t found = 0, wrong = 0;
    for (uint32_t entry : {1u, 2u, 5u, 6u, 7u, 8u, 9u}) {
        uint8_t* preset = nullptr;
        ASSERT_EQ(lib->GetEntryPointer(entry, &preset), kMemOk) << entry;
        std::vector<uint8_t> record(preset, preset + lib->GetDataSize());
        for (uint32_t id : {61u, 64u, 88u, 105u, 119u, 157u})
            for (uint32_t p = 0; p < 20; ++p)
                for (uint32_t c : {0u, 1u, 3u}) {
                    int32_t slow = -7, v = -7, again = -7;
                    const MemStatus s = walk(preset, id, p, c, &slow);
                    const MemStatus first = lib->GetEntryValue(entry, id, c, p, &v);
                    const MemStatus second = lib->GetLayoutValue(record.data(), id, p, c, &again);
                    if (s != first || s != second || (s == kMemOk && (v != slow || again != slow))) {
                        if (wrong++ < 3) ADD_FAILURE() << entry << " " << id << "/" << c << "/" << p;
                        continue;
                    }
                    if (s != kMemOk) continue;
                    ++found;
                    // The same header, other values: the read follows the record.
                    for (size_t i = kHeader; i < record.size(); ++i) record[i] = uint8_t(~record[i]);
                    walk(record.data(), id, p, c, &slow);
                    lib->GetLayoutValue(record.data(), id, p, c, &again);
                    if (again != slow && wrong++ < 3) ADD_FAILURE() << "changed " << entry << " " << id << "/" << p;
                    for (size_t i = kHeader; i < record.size(); ++i) record[i] = uint8_t(~record[i]);
                }
        EXPECT_EQ(wrong, 0u) << entry;
        // Read as another record type first, and as a layout version the
        // model does not have, the same address is found by the walk again.
        int32_t v = -7, slow = -7;
        ASSERT_EQ(lib->GetLayoutValue(record.data(), 61, 9, 0, &v), kMemOk) << entry;
        for (uint32_t rt = 0; rt <= lib->GetRecordTypeCount(); ++rt) {
            const MemStatus s = walkFrom(rt, record.data(), 61, 9, 0, &slow);
            EXPECT_EQ(lib->ReadLayoutValue(rt, 61, 9, 0, &v, record.data()), s) << entry << " " << rt;
            EXPECT_EQ(v, slow) << entry << " " << rt;
        }
        SetRecordLayoutVersion(record.data(), 0xFFFE);
        EXPECT_EQ(lib->GetLayoutValue(record.data(), 61, 9, 0, &v), kMemUnknownLayout) << entry;
    }
    EXPECT_GT(found, 200u);
}

// A dynamics reset reads the preset entry of the channel's type once for all
// eight dynamics parameters. What it answers agrees with the default rule
// and with the element's default asked one by one, for every dynamics
// element, every type (those without a preset too), channel and parameter;
// after the type changes it answers for the new type; and a reset after the
// preset entry changed reads the change.
TEST_F(TqDefaults, DynamicsDefaultsReadTogetherAgreeWithOneByOne)
{
    const uint32_t ids[] = {61, 64, 88, 105, 119};
    const uint32_t presets[] = {1, 2, 5, 6, 7, 8, 9};
    // The model's preset entries hold the static defaults: they are given
    // values of their own (in the model's shared images, put back afterwards).
    auto* lib = dynamic_cast<CLibraryBase*>(memory.GetLibrary(7));
    ASSERT_NE(lib, nullptr);
    struct PutBack {
        std::vector<std::pair<uint8_t*, std::vector<uint8_t>>> records;
        ~PutBack()
        {
            for (auto& [at, bytes] : records) std::memcpy(at, bytes.data(), bytes.size());
        }
    } putBack;
    uint32_t written = 0;
    for (uint32_t entry : presets) {
        uint8_t* preset = nullptr;
        ASSERT_EQ(lib->GetEntryPointer(entry, &preset), kMemOk) << entry;
        putBack.records.emplace_back(preset, std::vector<uint8_t>(preset, preset + lib->GetDataSize()));
        for (uint32_t id : ids)
            for (uint32_t p = 9; p <= 16; ++p) {
                CElement* e = memory.GetElement(id);
                const int64_t lo = e->GetStaticMin(p), span = int64_t(e->GetStaticMax(p)) - lo + 1;
                const int32_t value = int32_t(lo + (entry * 8 + p + id) % std::max<int64_t>(span, 1));
                if (span > 1 && lib->SetLayoutValue(preset, id, p, 0, value) == kMemOk) ++written;
            }
    }
    EXPECT_GE(written, 50u);

    Tq t(memory.GetElements());
    uint32_t fromPreset = 0;
    for (uint32_t id : ids) {
        CElement* e = memory.GetElement(id);
        ASSERT_NE(e, nullptr) << id;
        for (uint32_t ch : {0u, 1u, e->GetChannelCount() - 1})
            for (int32_t type : {0, 1, 2, 3, 4, 5, 6, 7, 200}) {
                e->WriteRawValue(ch, 1, type, 0);
                const DynamicsPresetRow row(e->GetElementTable(), e->GetLibraryTable(), id, ch);
                const DynamicsDefaults defaults(t, id, ch);
                for (uint32_t p = 0; p < e->GetParamCount() + 2; ++p) {
                    const int32_t rule = kDynamicsPresetDefault(e->GetElementTable(), e->GetLibraryTable(), id, p, ch);
                    const std::string where = std::to_string(id) + "/" + std::to_string(ch) + "/" + std::to_string(p);
                    EXPECT_EQ(row(p), rule) << where << " type " << type;
                    EXPECT_EQ(defaults(p), e->GetDefaultValue(ch, p)) << where << " type " << type;
                    if (p >= 9 && p <= 16 && rule != e->GetStaticDefault(p)) ++fromPreset;
                }
            }
    }
    EXPECT_GT(fromPreset, 100u);

    // The type changes after the first default was read, to a type of other defaults.
    CElement* e = memory.GetElement(61);
    auto defaultsOf = [&](int32_t type) {
        e->WriteRawValue(3, 1, type, 0);
        std::vector<int32_t> d;
        for (uint32_t p = 9; p <= 16; ++p) d.push_back(e->GetDefaultValue(3, p));
        return d;
    };
    const std::vector<int32_t> ofType0 = defaultsOf(0), ofType2 = defaultsOf(2);
    ASSERT_NE(ofType0, ofType2);
    e->WriteRawValue(3, 1, 0, 0);
    const DynamicsPresetRow row(e->GetElementTable(), e->GetLibraryTable(), 61, 3);
    const DynamicsDefaults defaults(t, 61, 3);
    for (uint32_t p = 9; p <= 16; ++p) {
        EXPECT_EQ(defaults(p), ofType0[p - 9]) << p;
        e->WriteRawValue(3, 1, 2, 0);
        EXPECT_EQ(row(p), kDynamicsPresetDefault(e->GetElementTable(), e->GetLibraryTable(), 61, p, 3)) << p;
        EXPECT_EQ(defaults(p), ofType2[p - 9]) << p;
        e->WriteRawValue(3, 1, 0, 0);
    }

    // The preset entry of type 0 changes between two resets.
    uint8_t* preset = putBack.records[0].first;
    for (uint32_t p = 9; p <= 16; ++p) {
        const int32_t before = DynamicsDefaults(t, 61, 3)(p);
        const int32_t changed = before == e->GetStaticMin(p) ? e->GetStaticMax(p) : e->GetStaticMin(p);
        ASSERT_EQ(lib->SetLayoutValue(preset, 61, p, 0, changed), kMemOk) << p;
        EXPECT_NE(e->GetDefaultValue(3, p), before) << p;
        EXPECT_EQ(DynamicsDefaults(t, 61, 3)(p), e->GetDefaultValue(3, p)) << p;
        EXPECT_EQ(DynamicsPresetRow(e->GetElementTable(), e->GetLibraryTable(), 61, 3)(p), changed) << p;
    }
}

// Writing a dynamics type through the element resets the channel's dynamics
// parameters to that type's defaults, on inputs and on outputs.
TEST_F(TqDefaults, WritingADynamicsTypeResetsToItsDefaults)
{
    for (uint32_t id : {61u, 64u, 88u, 105u})
        for (int32_t type = 6; type >= 0; --type) {
            CElement* e = memory.GetElement(id);
            e->SetValueAndMark(2, 1, type, kAllPlanes, 0);
            ASSERT_EQ(e->GetRawValue(2, 1), type) << id;
            for (uint32_t p = 9; p <= 16; ++p)
                EXPECT_EQ(e->GetRawValue(2, p), e->GetDefaultValue(2, p)) << id << "/" << p << " type " << type;
        }
}

}  // namespace
}  // namespace vega::tq
