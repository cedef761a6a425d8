// Parameter-set tables: row and substitution selection, template expansion,
// root names to fields and indexed paths to node ids.
#include <gtest/gtest.h>

#include "contents/ParameterSetTables.h"
#include "support.h"

using namespace MMSFUNC;

namespace {

using contents_test::kFailed;

struct Selection {
    uint32_t texts = 0, copies = 0;
    const char* const* text = nullptr;
    const char* const* copy = nullptr;
};

Selection select(uint32_t kind, const char* first, const char* second)
{
    Selection s;
    EXPECT_EQ(selectParameterSetRow(kind, first, second, &s.texts, &s.text, &s.copies, &s.copy), 0u);
    return s;
}

TEST(ParameterSets, KindTablesHoldTheConsolesEntryCounts)
{
    // A few telling kinds; the generator refuses the data for every kind.
    const struct {
        uint32_t kind, texts, copies;
    } cases[] = {{0, 16, 3}, {1, 19, 4}, {6, 141, 3}, {7, 141, 3}, {8, 7, 5}, {14, 84, 78},
                 {15, 91, 85}, {22, 64, 1}, {25, 61, 6}, {87, 3, 1}};
    for (const auto& c : cases) {
        const Selection s = select(c.kind, "InputChannel", "");
        EXPECT_EQ(s.texts, c.texts) << c.kind;
        EXPECT_EQ(s.copies, c.copies) << c.kind;
    }
    const Selection output = select(1, "Mix", "");
    EXPECT_STREQ(output.text[6], "/Mixing/#ChType:#Ch/PEQ:0/Bank:#_BankNoForOn/On:0");
    EXPECT_STREQ(output.text[18], "#_NotchFilter_/Q:0");
    EXPECT_STREQ(output.copy[3], "#_NotchFilter_");
    uint32_t n = 0;
    const char* const* list = nullptr;
    const char* const* copies = nullptr;
    EXPECT_EQ(selectParameterSetRow(91, "", "", &n, &list, &n, &copies), kFailed);
}

TEST(ParameterSets, DynamicsRowsAreChosenByTheSecondName)
{
    const Selection gate = select(2, "InputChannel", "GATE");
    ASSERT_EQ(gate.texts, 7u);
    EXPECT_STREQ(gate.text[6], "/Mixing/#ChType:#Ch/Dynamics:#DynNo/Bank:#BankNo/Gate:0/Decay:0");
    const Selection none = select(2, "InputChannel", "LIMITER");
    EXPECT_EQ(none.texts, 0u);
    EXPECT_EQ(none.text, nullptr);
}

TEST(ParameterSets, SubstitutionAppliesTheFirstMatchingPairOnly)
{
    uint32_t count = 0;
    const SubstitutionPair* pairs = nullptr;
    ASSERT_EQ(selectSubstitutionRow(1, "PEQ on GEQ", &count, &pairs), 0u);
    ASSERT_EQ(count, 5u);
    std::string type = "/Mixing/#ChType:#Ch/PEQ:0/Bank:#BankNo/Type:0";
    EXPECT_EQ(applySubstitution(&type, count, pairs), 0u);
    EXPECT_EQ(type, "/Mixing/GEQRack2:#RackNo/AB:#ABNo/PEQ:0/Type:0");
    std::string hpf = "/Mixing/#ChType:#Ch/HPF:0/On:0";
    applySubstitution(&hpf, count, pairs);
    std::string expanded;
    EXPECT_EQ(expandTemplate(&expanded, hpf, "Mix", {}), kTemplateNotApplicable);

    const SubstitutionPair both[] = {{"A", "1"}, {"B", "2"}};
    std::string text = "xBxA";
    applySubstitution(&text, 2, both);
    EXPECT_EQ(text, "xBx1");

    // Output EQ of a mix: no notch filter.
    ASSERT_EQ(selectSubstitutionRow(1, "Mix", &count, &pairs), 0u);
    std::string notch = "#_NotchFilter_/On:0";
    applySubstitution(&notch, count, pairs);
    EXPECT_EQ(expandTemplate(&expanded, notch, "Mix", {}), kTemplateNotApplicable);
}

TEST(ParameterSets, ExpansionReplacesKeysButNotCounts)
{
    PlaceholderMap map;
    setChannelPlaceholder(&map, 5);
    setPlaceholder(&map, "#BankNo", "1");
    setPlaceholder(&map, "#AllBand", "4");
    std::string out;
    ASSERT_EQ(expandTemplate(&out, "/Mixing/#ChType:#Ch/PEQ:0/Bank:#BankNo/Band:#AllBand/Gain:0", "InputChannel", map),
              0u);
    EXPECT_EQ(out, "/Mixing/InputChannel:5/PEQ:0/Bank:1/Band:#AllBand/Gain:0");
    PlaceholderMap noChannel;
    ASSERT_EQ(expandTemplate(&out, "/Mixing/DCA:#Ch/Label:0", nullptr, noChannel), 0u);
    EXPECT_EQ(out, "/Mixing/DCA:#Ch/Label:0");
    setPlaceholder(&map, "#_BankNoForOn", "INVALID");
    EXPECT_EQ(expandTemplate(&out, "/Mixing/#ChType:#Ch/PEQ:0/Bank:#_BankNoForOn/On:0", "Mix", map),
              kTemplateNotApplicable);
    // An INVALID value only matters to templates that use it.
    EXPECT_EQ(expandTemplate(&out, "/Mixing/#ChType:#Ch/HPF:0/On:0", "Mix", map), 0u);

    PlaceholderTextMap text;
    ASSERT_EQ(makePlaceholderTextMap(&text, map, "Mix"), 0u);
    EXPECT_EQ(text.count("#AllBand"), 0u);
    EXPECT_EQ(text.count("#_BankNoForOn"), 0u);
    EXPECT_EQ(text["#ChType"], "Mix");
    EXPECT_EQ(getChannelPlaceholder(map), 5u);
    uint32_t rack = 0;
    EXPECT_EQ(getRackPlaceholders(map, &rack, nullptr, nullptr), kFailed);
}

TEST(ParameterSets, RootNamesMapToFields)
{
    const struct {
        const char* name;
        uint32_t result, index;
    } cases[] = {
        {"Mixing", 0, 0},
        {"ConsoleSetup", 0, 149},
        {"ConsoleSceneInfo2", 0, 154},
        {"TARN105_Setup", 0, 60},
        {"TARN011_Processing", 0, 30},
        {"TARN000_Backup", 0, 67},
        {"CSIO01_Backup", 0, 144},
        {"CSIO00_Processing", 0, 139},
        {"Monitor", 0, 166},
        {"TARN112_Setup", kFailed, 0},
        {"TARN200_Processing", kFailed, 0},  // only groups 0 and 1 exist
        {"TARN105_", kFailed, 0},
        {"CSIO02_Setup", kFailed, 0},
    };
    for (const auto& c : cases) {
        uint32_t index = 0;
        EXPECT_EQ(getFieldIndexOfRoot(c.name, &index), c.result) << c.name;
        if (c.result == 0)
            EXPECT_EQ(index, c.index) << c.name;
    }
    EXPECT_EQ(fixedFieldIndexOfRoot("TARN100_Processing"), 31u);
    EXPECT_EQ(fixedFieldIndexOfRoot("TARN100_Setup"), 166u);
}

TEST(ParameterSets, IndexedPathsSplitAndResolve)
{
    auto field = contents_test::smallMixing();
    std::string root, rest;
    ASSERT_EQ(splitRootPath("/Mixing/InputChannel:7/Fader:0/Level:0", &root, &rest), 0u);
    EXPECT_EQ(root, "Mixing");
    uint32_t index = 9;
    getFieldIndexOfRoot(root.c_str(), &index);
    EXPECT_EQ(index, 0u);
    uint32_t ids[5], indices[5], levels = 0;
    ASSERT_EQ(resolveIndexedPath(ids, indices, &levels, 5, field.get(), rest, nullptr), 0u);
    EXPECT_EQ(levels, 3u);
    EXPECT_EQ(indices[0], 7u);
    EXPECT_EQ(indices[1], 0u);
    EXPECT_EQ(indices[2], 0u);
    EXPECT_EQ(splitRootPath("/Mixing", &root, &rest), kFailed);

    PlaceholderMap map;
    setPlaceholder(&map, "#FieldName", "Setup");
    EXPECT_TRUE(useSetupRoot(0, "InputChannel", map));
    EXPECT_FALSE(useSetupRoot(1, "InputChannel", map));
    EXPECT_FALSE(useSetupRoot(2, "Mix", map));
    EXPECT_FALSE(useSetupRoot(2, nullptr, map));
}

// Holding a collection for writing takes every field's lock or none: a
// refused one gives back those taken before it and is answered.
TEST(ParameterSets, ACollectionHeldForWritingIsHeldWholeOrNotAtAll)
{
    using Lock = contents_test::RefusingMutex;
    Lock locks[2];
    auto mixing = contents_test::loadField(CONTENTS_TEST_DATA, "mixing-small.xml", "Mixing", &locks[0]);
    auto other = contents_test::loadField(CONTENTS_TEST_DATA, "mixing-small.xml", "Mixing", &locks[1]);
    contents_test::TestCollection collection;
    collection.fields = {{0, mixing.get()}, {4, other.get()}};
    // The later of the two in lock order (by address) refuses.
    Lock& later = &locks[0] < &locks[1] ? locks[1] : locks[0];
    for (Lock::Kind refused : {Lock::kAccess, Lock::kWrite}) {
        later.refuseNext(refused);
        EXPECT_EQ(lockFieldCollectionForWrite(&collection), 0x80000007u) << refused;
        EXPECT_EQ(locks[0].held(), 0) << refused;
        EXPECT_EQ(locks[1].held(), 0) << refused;
    }
    ASSERT_EQ(lockFieldCollectionForWrite(&collection), 0u);
    EXPECT_EQ(locks[0].held(), 2);
    EXPECT_EQ(locks[1].held(), 2);
    EXPECT_EQ(unlockFieldCollectionForWrite(&collection), 0u);
    EXPECT_EQ(locks[0].held() + locks[1].held(), 0);
}

// A kept hold gives back exactly the locks it took, though the collection
// name another field by then (as a console switched to its preview fields
// does); a refused one holds nothing, and a second take leaves the first.
TEST(ParameterSets, AKeptHoldGivesBackTheLocksItTook)
{
    using Lock = contents_test::RefusingMutex;
    Lock locks[2];
    auto mixing = contents_test::loadField(CONTENTS_TEST_DATA, "mixing-small.xml", "Mixing", &locks[0]);
    auto preview = contents_test::loadField(CONTENTS_TEST_DATA, "mixing-small.xml", "Mixing", &locks[1]);
    contents_test::TestCollection collection;
    collection.fields = {{0, mixing.get()}};
    {
        FieldCollectionWriteHold hold;
        ASSERT_EQ(hold.take(&collection), 0u);
        EXPECT_TRUE(hold.isHeld());
        EXPECT_EQ(locks[0].held(), 2);
        EXPECT_EQ(hold.take(&collection), kFailed);
        EXPECT_EQ(locks[0].held(), 2);
        collection.fields = {{0, preview.get()}};
        hold.release();
        EXPECT_FALSE(hold.isHeld());
        EXPECT_EQ(locks[0].held(), 0);
        EXPECT_EQ(locks[1].held(), 0);
        hold.release();
        EXPECT_EQ(locks[0].held() + locks[1].held(), 0);
    }
    collection.fields = {{0, mixing.get()}, {4, preview.get()}};
    Lock& later = &locks[0] < &locks[1] ? locks[1] : locks[0];
    for (Lock::Kind refused : {Lock::kAccess, Lock::kWrite}) {
        FieldCollectionWriteHold hold;
        later.refuseNext(refused);
        EXPECT_EQ(hold.take(&collection), 0x80000007u) << refused;
        EXPECT_FALSE(hold.isHeld()) << refused;
        EXPECT_EQ(locks[0].held() + locks[1].held(), 0) << refused;
    }
    {
        FieldCollectionWriteHold hold;
        ASSERT_EQ(hold.take(&collection), 0u);
        EXPECT_EQ(locks[0].held() + locks[1].held(), 4);
    }
    EXPECT_EQ(locks[0].held() + locks[1].held(), 0);
}

} // namespace
