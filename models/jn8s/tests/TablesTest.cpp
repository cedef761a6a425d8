// The JN8S parameter table, the category names and the two name tables.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "JN8STables.h"

using namespace jn8s;

TEST(JN8STablesTest, ParameterTableResolvesNamesExactlyAndFirstRowWins) {
    EXPECT_EQ(kParameterTableSize, 394u);
    struct Case {
        const char* name;
        int element, first, last, subFirst, subLast;
    } cases[] = {
        {"kDCAFader", 121, 0, 7, 0, 0},
        {"kInputDCA/kDCAAssign/3", 63, 0, 55, 2, 2},
        {"kInputFader", 50, 0, 55, 0, 0},
        {"kInputHA/kESHPF/4", 41, 0, 55, 3, 3},
        {"kInputHA/kHAGain/3", 41, 2, 47, 1, 1},
        {"kInputHA/kHAPhantom5/Stin", 41, 52, 52, 0, 0},
        {"kMixInsert", 74, 0, 15, 0, 0},
        {"kMixToMono/kMixToMonoOn", 87, 0, 15, 0, 0},
        {"kMixToMatrix/kMatrix8Level", 84, 0, 15, 26, 26},
        {"kEffect/kEffectParam11/4", 127, 0, 3, 21, 21},
        {"kEffect/kEffectParam32/0", 127, 0, 3, 42, 42},
        {"kHB632/kHB632Phantom8/1-8", 161, 0, 7, 36, 36},
        {"kSceneMuteMaster/kMuteMaster", 32, 0, 7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JN8SParameterRow* row = FindParameter(c.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->element, c.element);
        EXPECT_EQ(row->firstIndex, c.first);
        EXPECT_EQ(row->lastIndex, c.last);
        EXPECT_EQ(row->firstSubIndex, c.subFirst);
        EXPECT_EQ(row->lastSubIndex, c.subLast);
    }
    for (const char* unknown : {"kdcafader", "kDCAFader ", " kDCAFader", "kEffect/kEffectParam25/1", ""})
        EXPECT_EQ(FindParameter(unknown), nullptr) << unknown;
    std::set<std::string> names;
    for (std::size_t i = 0; i < kParameterTableSize; ++i)
        names.insert(kParameterTable[i].name);
    EXPECT_EQ(names.size(), kParameterTableSize) << "a name that occurs twice would hide its second row";
}

TEST(JN8STablesTest, CategoryNames) {
    EXPECT_STREQ(CategoryIdToString(81), "Mixer Setup");
    EXPECT_STREQ(CategoryIdToString(243), "Plug-in Memory(KX3B SCENE) SLOT3");
    EXPECT_STREQ(CategoryIdToString(16), "Scene Memory");
    EXPECT_STREQ(CategoryIdToString(1), "Unknown");
    EXPECT_STREQ(CategoryIdToString(-1), "Unknown");
}

TEST(JN8STablesTest, NameTablesCountTheirRowsAndNameOnlyJN8SParameters) {
    EXPECT_EQ(kTQNameTableSize, 117u);
    EXPECT_EQ(kKX3BNameTableSize, 155u);
    for (const auto& [table, size] : {std::pair<const NameRow*, std::size_t>{kTQNameTable, kTQNameTableSize}, {kKX3BNameTable, kKX3BNameTableSize}})
        for (std::size_t i = 0; i < size; ++i)
            EXPECT_NE(FindParameter(table[i].source), nullptr) << table[i].source;
    EXPECT_STREQ(FindName(kTQNameTable, kTQNameTableSize, "kEffect/kEffectParam16/1"),
                 "kEffect/kEffectParam/2nd/23/0");
    EXPECT_STREQ(FindName(kKX3BNameTable, kKX3BNameTableSize, "kEffect/kEffectParam8/4"), "kEffect/kEffectParam12/0");
    EXPECT_EQ(FindName(kKX3BNameTable, kKX3BNameTableSize, "kEffect/kEffectParam1/0"), nullptr);
}

// The lookup answers as a search in table order would: the first row of a
// name, nothing past the given size, nothing for an unknown name.
TEST(JN8STablesTest, FindNameAnswersTheFirstRowWithinTheGivenSize) {
    static const NameRow rows[] = {{"a", "1"}, {"b", "2"}, {"a", "3"}, {"c", "4"}};
    EXPECT_STREQ(FindName(rows, 4, "a"), "1");
    EXPECT_STREQ(FindName(rows, 4, "c"), "4");
    EXPECT_EQ(FindName(rows, 3, "c"), nullptr);
    EXPECT_EQ(FindName(rows, 4, "d"), nullptr);
    EXPECT_STREQ(FindName(rows, 3, "b"), "2");
}
