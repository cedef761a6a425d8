// Load types, the selection predicates, item numbers with their offset and
// the merge of setup sections.
#include <gtest/gtest.h>

#include <string>

#include "LoadItemSelector.h"
#include "config/LoadItemSelectorForNimbus.h"
#include "tree_support.h"

using namespace MMSFUNC;
using namespace testtree;

TEST(LoadTypes, NamesAndCategories)
{
    EXPECT_STREQ(loadTypeNameOf(0), "All");
    EXPECT_STREQ(loadTypeNameOf(4), "Setup/MidiCtrl");
    EXPECT_STREQ(loadTypeNameOf(5), "Lib/InEQ");
    EXPECT_STREQ(loadTypeNameOf(9), "");
    EXPECT_STREQ(loadTypeNameOf(95), "");
    EXPECT_EQ(loadTypeNameOf(96), nullptr);

    LoadItemSelectorForNimbus s;
    const struct {
        const char* type;
        uint32_t number;
        uint32_t category;
    } rows[] = {{"All", 0, 0},           {"Snapshot", 1, 2}, {"Setup/Monitor", 2, 1},
                {"Setup/MidiCtrl", 4, 1}, {"Lib/InEQ", 5, 3}, {"Lib/V9R", 85, 3}};
    for (const auto& r : rows) {
        EXPECT_EQ(s.setLoadType(r.type), r.number) << r.type;
        EXPECT_EQ(loadCategoryOf(&s), r.category) << r.type;
    }
    EXPECT_EQ(s.setLoadType("Lib/Nothing"), 0x8000000Fu);
    EXPECT_EQ(s.loadType(), 86u);
    EXPECT_EQ(loadCategoryOf(&s), 0u);
    EXPECT_EQ(s.setLoadType(nullptr), 0x80000001u);
    EXPECT_EQ(loadCategoryOf(nullptr), 0u);
    EXPECT_EQ(s.setLoadTypeIndex(86), 0x80000000u);
    EXPECT_EQ(s.setLoadTypeIndex(85), 0u);
    EXPECT_EQ(findLoadTypeByItemKey("LibraryList")->category, 3u);
    EXPECT_EQ(findLoadTypeByCategory(2)->listBlock, std::string("EN00/slst"));
}

TEST(LoadTypes, ItemSelection)
{
    LoadItemSelectorForNimbus s;
    const struct {
        const char* type;
        const char* key;
        const char* file;
        bool selected;
    } rows[] = {
        {"All", "Current", nullptr, true},
        {"Snapshot", "Snapshot", "abc.dms", true},
        {"Snapshot", "SceneList", nullptr, true},
        {"Snapshot", "SceneList", "SceneList_2", true},
        {"Snapshot", "SceneList", "SceneList_1", false},
        {"Snapshot", "Setup", nullptr, false},
        {"Setup/MidiPgm", "Setup", "SetupParam_2", true},
        {"Setup/MidiPgm", "Snapshot", nullptr, false},
        {"Lib/InEQ", "Lib/InEQ", "x.pst", true},
        {"Lib/InEQ", "LibraryList", "LibraryList_2", true},
        {"Lib/InEQ", "Lib/OutEQ", nullptr, false},
    };
    for (const auto& r : rows) {
        ASSERT_FALSE(s.setLoadType(r.type) & 0x80000000u);
        EXPECT_EQ(isItemSelected(&s, r.key, r.file), r.selected) << r.type << " " << r.key;
    }
    EXPECT_TRUE(isItemSelected(nullptr, "Anything", "x"));
}

TEST(LoadItemSelector, NumbersOffsetAndFormatting)
{
    LoadItemSelectorForNimbus s;
    const int32_t numbers[] = {100, 200, 300};
    ASSERT_EQ(s.setItems(numbers, 3, 500), 0u);
    for (const char* in : {"6.00", "7", "8.00"})
        EXPECT_TRUE(s.isInRange(in, len(in))) << in;
    for (const char* in : {"5.99", "8.01", "x"})
        EXPECT_FALSE(s.isInRange(in, len(in))) << in;

    char out[16] = "junk";
    EXPECT_EQ(s.formatNumber(out, sizeof out, "2.00", 4), 0u);
    EXPECT_STREQ(out, "7.00");
    EXPECT_EQ(s.formatNumber(out, sizeof out, "4.00", 4), 0x80000000u);  // out of range
    EXPECT_STREQ(out, "");
    EXPECT_EQ(s.formatNumber(out, sizeof out, "2.50", 4), 0x8000000Fu);  // not listed
    EXPECT_EQ(s.indexOfItem(300), 2u);

    const int32_t high[] = {9500};
    ASSERT_EQ(s.setItems(high, 1, 500), 0u);
    char small[4] = "abc";
    EXPECT_NE(s.formatNumber(small, sizeof small, "95.00", 5) & 0x80000000u, 0u);
    EXPECT_STREQ(small, "");

    const int32_t low[] = {100};
    EXPECT_EQ(s.setItems(low, 1, -200), 0x80000000u);
    EXPECT_GT(s.lowest(), s.highest());
    EXPECT_FALSE(s.isInRange("1.00", 4));

    ASSERT_EQ(s.setItems(numbers, 3, 0), 0u);
    std::vector<int32_t> many(1001, 100);
    EXPECT_EQ(s.setItems(many.data(), 1001, 0), 0x80000000u);
    EXPECT_EQ(s.itemCount(), 3u);
    EXPECT_EQ(s.setItems(nullptr, 0, 0), 0u);
    EXPECT_FALSE(s.isInRange("1.00", 4));
}

TEST(LoadItemSelector, SetupMergeBySection)
{
    auto current = load("setup.xml", "Setup");
    auto incoming = load("setup.xml", "Setup");
    put(*current, "Cue/Out/On", {0, 0, 0}, OVariant(1u));
    put(*current, "Cue/Level", {0, 0}, OVariant(-100));
    put(*current, "MIDI/ProgramChange/Bank/Number", {0, 0, 2, 0}, OVariant(5u));
    put(*incoming, "Cue/Out/On", {0, 0, 0}, OVariant(0u));
    put(*incoming, "Cue/Level", {0, 0}, OVariant(-300));
    put(*incoming, "Talkback/On", {0, 0}, OVariant(1u));
    put(*incoming, "InputChannel/SoloSafe/On", {2, 0, 0}, OVariant(1u));
    put(*incoming, "MIDI/ProgramChange/Bank/Number", {0, 0, 2, 0}, OVariant(77u));
    std::vector<uint8_t> source = exportRoot(*incoming);

    struct Case {
        const char* section;
        uint32_t row;
    };
    for (const Case c : {Case{"Setup/Monitor", 4}, Case{"Setup/MidiPgm", 4}, Case{"Setup/MidiPgm", 5}}) {
        std::vector<uint8_t> target = exportRoot(*current);
        LoadItemSelectorForNimbus s;
        ASSERT_FALSE(s.setLoadType(c.section) & 0x80000000u);
        EXPECT_EQ(s.mergeSetup(c.row, target.data(), uint32_t(target.size()), source.data(),
                               uint32_t(source.size())),
                  0u);
        auto merged = load("setup.xml", "Setup");
        ASSERT_EQ(merged->importDataById(target.data(), uint32_t(target.size()), nullptr, 0, nullptr, nullptr,
                                         nullptr, 0, false, 0, 0, 0, nullptr) &
                      0x80000000u,
                  0u);
        const bool monitor = std::string(c.section) == "Setup/Monitor";
        const bool bank = std::string(c.section) == "Setup/MidiPgm" && c.row == 4;
        EXPECT_EQ(getU(*merged, "Cue/Out/On", {0, 0, 0}), 1u) << c.section;  // kept
        EXPECT_EQ(int32_t(getU(*merged, "Cue/Level", {0, 0})), monitor ? -300 : -100) << c.section;
        EXPECT_EQ(getU(*merged, "Talkback/On", {0, 0}), monitor ? 1u : 0u) << c.section;
        EXPECT_EQ(getU(*merged, "InputChannel/SoloSafe/On", {2, 0, 0}), monitor ? 1u : 0u) << c.section;
        EXPECT_EQ(getU(*merged, "MIDI/ProgramChange/Bank/Number", {0, 0, 2, 0}), bank ? 77u : 5u) << c.section;
    }
}
