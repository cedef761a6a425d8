// The plug-ins' editor layouts: knob pages, controls by side, parameter sets.
#include <gtest/gtest.h>

#include "rules/LayoutTable.h"

using namespace KestrelHost;

namespace {
constexpr int32_t lc(uint32_t v) { return int32_t(v); }
}

TEST(PluginLayoutTable, RowsInTheConsolesOrder)
{
    EXPECT_EQ(kPluginLayoutTableRows, 82u);
    EXPECT_STREQ(getPluginLayoutEntry(0).name, "Sextant2610");
    EXPECT_STREQ(getPluginLayoutEntry(62).name, "ACR7QS");
    EXPECT_STREQ(getPluginLayoutEntry(81).name, "MyGainVu5");
    EXPECT_STREQ(getPluginLayoutEntry(82).name, "");
    EXPECT_STREQ(getPluginLayoutEntry(200).name, "");
    int32_t w = 0, h = 0;
    ASSERT_EQ(getLayoutPanelSize("Sextant2610 Dual", &w, &h), 0);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(640, 399));
    EXPECT_EQ(getLayoutPanelSize("No Such", &w, &h), lc(0x80000042));
}

TEST(PluginLayoutTable, KnobPages)
{
    int32_t parameter = 0;
    ASSERT_EQ(getLayoutKnobParameter("Sextant2610", 1, 3, &parameter), 0);
    EXPECT_EQ(parameter, 13);
    EXPECT_EQ(getLayoutKnobParameter("Sextant2610", 2, 3, &parameter), lc(0x80000005));
    ASSERT_EQ(getLayoutKnobParameter("Sextant2610 Dual", 3, 3, &parameter), 0);
    EXPECT_EQ(parameter, 32); // the second side's numbers follow the first side's
    EXPECT_EQ(getLayoutKnobParameter("Sextant2610", -1, 3, &parameter), 0);
    EXPECT_EQ(parameter, -1);
    EXPECT_EQ(getLayoutKnobParameter("Echo", 0, 0, &parameter), lc(0x80000004)); // no pages known

    int32_t page = 0, knob = 0;
    EXPECT_EQ(findLayoutKnobOfParameter("Sextant2610", 13, &page, &knob), lc(0x80000002));
    EXPECT_EQ(knob, -1);
    ASSERT_EQ(findLayoutKnobOfParameterAnyPage("Sextant2610", 13, &page, &knob), 0);
    EXPECT_EQ(std::make_pair(page, knob), std::make_pair(1, 3));
    std::vector<const LayoutPage*> pages;
    ASSERT_EQ(getLayoutKnobPages("Sextant2610 Dual", &pages), 0);
    EXPECT_EQ(pages.size(), 4u);
}

TEST(PluginLayoutTable, ControlsBySideAndHiddenControls)
{
    struct Case {
        const char* name;
        int32_t part, side, index, flag;
    };
    const Case cases[] = {{"Sextant2610 Dual", 0, 0, 37, 1}, {"Sextant2610 Dual", 1, 0, 18, 1},
                          {"Sextant2610 Dual", 1, 0, 19, 0}, {"Sextant2610 Dual", 2, 1, 0, 1},
                          {"Sextant2610 Dual", 2, 0, 0, 0},  {"Sextant2610 Dual", 1, 1, 0, 0},
                          {"Sextant2610", 3, 0, 0, 0},       {"V9R", 0, 0, 3, 0},
                          {"Sextant2610", 0, 0, -1, 0}};
    for (const Case& k : cases) {
        int32_t flag = 7;
        EXPECT_EQ(layoutHasParameterControl(k.name, k.part, k.side, k.index, &flag), 0) << k.name << k.index;
        EXPECT_EQ(flag, k.flag) << k.name << " part " << k.part << " side " << k.side << " index " << k.index;
    }
    int32_t flag = 0;
    EXPECT_EQ(layoutHasParameterControl("DT Dual", 0, 0, 0, &flag), lc(0x80000004));
    const LayoutControl* control = nullptr;
    ASSERT_EQ(getLayoutParameterControl("V9R", 18, &control), 0);
    EXPECT_EQ(control->labelX, -50);
    EXPECT_EQ(getLayoutParameterControl("V9R", 19, &control), lc(0x80000002));
}

TEST(PluginLayoutTable, ParameterSets)
{
    const LayoutParameterSet* set = nullptr;
    ASSERT_EQ(findLayoutParameterSet("ACR7QS", 1, 1001, &set), 0);
    EXPECT_EQ(set->count, 16u);
    EXPECT_TRUE(parameterSetContains(set, 6));
    EXPECT_FALSE(parameterSetContains(set, 0));
    ASSERT_EQ(findLayoutParameterSet("ACR7QS", 0, 0, &set), 0);
    EXPECT_EQ(set->count, 22u);
    EXPECT_EQ(findLayoutParameterSet("ACR7QS", 2, 0, &set), lc(0x80000006));
    EXPECT_EQ(findLayoutParameterSet("Sextant2610", 0, 0, &set), lc(0x80000002));
    EXPECT_FALSE(parameterSetContains(nullptr, 0));
    ASSERT_EQ(findLayoutParameterSetBySecondKey("ACR7QS", 1001, &set), 0);
    EXPECT_EQ(set->count, 16u);
    ASSERT_EQ(findLayoutParameterSetByFirstKey("ACR7QS", 0, &set), 0);
    EXPECT_EQ(set->count, 22u);
    EXPECT_EQ(findLayoutParameterSetByFirstKey("ACR7QS", 1001, &set), lc(0x80000002));
}

TEST(PluginLayoutTable, LabelPositionsOfARowAndNoneOfAMissingName)
{
    const LayoutControl* positions = nullptr;
    size_t count = 0;
    ASSERT_EQ(getLayoutLabelPositions("V9R", &positions, &count), 0);
    EXPECT_EQ(count, 19u);
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions[18].labelX, -50);
    EXPECT_EQ(getLayoutLabelPositions("No Such Plugin", &positions, &count), lc(0x80000004));
    EXPECT_EQ(positions, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(getLayoutLabelPositions("V9R", nullptr, &count), lc(0x80000001));
}
