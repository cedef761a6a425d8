// Console model selection and the descriptor parsers.
#include <gtest/gtest.h>

#include "ConsoleModel.h"
#include "DescParsers.h"
#include "ModelTableBuilder.h"

namespace vega {
namespace {

TEST(ConsoleModel, BeforeSelectionCountsAsTQSeriesWithoutModel)
{
    CConsoleModel m;
    EXPECT_TRUE(m.IsTQSeries());
    EXPECT_FALSE(m.IsWBSeries());
    EXPECT_EQ(m.GetModelIndex(), -1);
    EXPECT_EQ(m.GetModelSeries(), kSeriesTQ);
    EXPECT_STREQ(m.GetModelName(), "");
}

TEST(ConsoleModel, SelectByNameNeedsTheFullPaddedName)
{
    CConsoleModel m;
    ASSERT_EQ(m.SelectModelByName("WB2     "), 0u);
    EXPECT_EQ(m.SelectModelByName("TQ9"), kModelSelectFailed);
    EXPECT_EQ(m.GetModelIndex(), 4);
    EXPECT_TRUE(m.IsWBSeries());
    EXPECT_EQ(m.SelectModelByName(nullptr), kModelSelectFailed);
    struct {
        const char* name;
        int32_t index, series;
    } cases[] = {{"TQ9     ", 0, 10}, {"TQ6     ", 1, 10}, {"TQ2     ", 2, 10}, {"WB9     ", 3, 11}, {"WB2     ", 4, 11}};
    for (auto& c : cases) {
        ASSERT_EQ(m.SelectModelByName(c.name), 0u) << c.name;
        EXPECT_EQ(m.GetModelIndex(), c.index);
        EXPECT_EQ(m.GetModelSeries(), c.series);
    }
}

TEST(ConsoleModel, SelectRowOutsideTheFiveSelectsNoModel)
{
    CConsoleModel m;
    ASSERT_EQ(m.SelectModel(1), 0u);
    EXPECT_EQ(m.SelectModel(5), kModelSelectFailed);
    EXPECT_EQ(m.GetModelIndex(), -1);
    EXPECT_TRUE(m.IsTQSeries());
}

TEST(ConsoleModel, TwoSelectorsAreIndependent)
{
    CConsoleModel a, b;
    a.SelectModel(3);
    EXPECT_EQ(b.GetModelIndex(), -1);
}

TEST(DescParsers, RowsFollowVariableLengthsAndPastTheCountGivesRowZero)
{
    MemModelTableBuilder b;
    uint16_t info = b.AddParamInfo(ParamInfo{});
    b.AddElement(kAreaCurrent, 1, 4, {{info, 0}, {info, 1}}, 2);
    b.AddElement(kAreaSetup, 2, 9, {{info, 0}});
    b.AddElement(kAreaNone, 0, 1, {});
    RecordTypeDesc r0{}, r1{};
    r0.recordType = 3;
    r1.recordType = 4;
    b.AddCollection(r0);
    b.AddCollection(r1);
    b.AddLibrary({10, 1, 0, 2}, {r0, r1});
    b.AddLibrary({5, 0, 0, 0}, {r1});
    MemModelTable t = b.Build();

    CElementDescParser e(t.elementDescTable);
    ASSERT_EQ(e.GetCount(), 3u);
    EXPECT_EQ(e.GetEntry(1) - e.GetEntry(0), 3 + 2);
    EXPECT_EQ(e.GetEntry(2) - e.GetEntry(1), 3 + 1);
    EXPECT_EQ(e.GetView(1).head.channelCount, 9);
    EXPECT_EQ(e.GetEntry(3), e.GetEntry(0));

    CCollectionDescParser c(t.collectionDescTable);
    ASSERT_EQ(c.GetCount(), 2u);
    EXPECT_EQ(c.GetEntry(1)->recordType, 4);
    EXPECT_EQ(c.GetEntry(7), c.GetEntry(0));

    CLibraryDescParser l(t.libraryDescTable);
    ASSERT_EQ(l.GetCount(), 2u);
    EXPECT_EQ(l.GetTotalRecordTypes(), 3u);
    EXPECT_EQ(l.GetEntry(1)->lastEntry, 5);
    EXPECT_EQ(l.GetRecordTypes(0)[1].recordType, 4);
    EXPECT_EQ(l.GetEntry(2), l.GetEntry(0));
}

}  // namespace
}  // namespace vega
