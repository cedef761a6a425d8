#include <gtest/gtest.h>

#include "rules/RackTable.h"

using namespace KestrelHost;

TEST(PluginRackTable, LooksUpNamesExactlyPerVariant)
{
    struct Case {
        const char* name;
        int32_t full;
        int32_t reduced;
        uint8_t kind;
    };
    const Case cases[] = {
        {"Reverb", 5, 5, 0x10},        {"ACR7QS", 16, 0, 0x7F},      {"NonLin2", 16, 0, 0x7E},
        {"DT Dual", 1, 0, 0x00},       {"V9R", 16, 16, 0x7D},        {"reverb", 0, 0, 0x00},
        {"Sextant2610 St", 2, 2, 0x00}, {"NotAvailable", 1, 1, 0x00}, {"Comp514", 0, 0, 0x00},
        {"Echo", 4, 4, 0x10},          {"Dual Phaser", 1, 1, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t slots = -1;
        EXPECT_EQ(getPluginSlotCount(RackTableVariant::Full, c.name, &slots), 0);
        EXPECT_EQ(slots, c.full);
        EXPECT_EQ(getPluginSlotCount(RackTableVariant::Reduced, c.name, &slots), 0);
        EXPECT_EQ(slots, c.reduced);
        uint8_t kind = 0xFF;
        EXPECT_EQ(getPluginPlacementKind(RackTableVariant::Full, c.name, &kind), 0);
        EXPECT_EQ(kind, c.kind);
    }
    EXPECT_EQ(getPluginSlotCount(RackTableVariant::Full, "Reverb", nullptr), int32_t(0x80000001u));
    int32_t slots = -1;
    EXPECT_EQ(getPluginSlotCount(RackTableVariant::Full, nullptr, &slots), 0);
    EXPECT_EQ(slots, 0);
}

TEST(PluginRackTable, RowsAndEndRow)
{
    EXPECT_EQ(kPluginRackTableFullRows, 73u);
    EXPECT_EQ(kPluginRackTableReducedRows, 70u);
    EXPECT_STREQ(getPluginRackEntry(RackTableVariant::Full, 0).name, "Sextant2610 St");
    EXPECT_STREQ(getPluginRackEntry(RackTableVariant::Full, 72).name, "NotAvailable");
    EXPECT_STREQ(getPluginRackEntry(RackTableVariant::Reduced, 55).name, "GlueComp582 St");
    EXPECT_STREQ(getPluginRackEntry(RackTableVariant::Full, 73).name, "");
    EXPECT_STREQ(getPluginRackEntry(RackTableVariant::Full, 200).name, "");
}
