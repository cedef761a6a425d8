// Bus link groups and the input channel link, driven through the related rows.
#include "TqBusLink.h"
#include "TqChannelLink.h"
#include "rules_fixture.h"

namespace vega::tq::test {
namespace {

struct LinkTest : ::testing::Test {
    RulesMemory mem;
    void Group(uint32_t group, std::initializer_list<uint32_t> columns, uint32_t maskA, uint32_t maskB = 0)
    {
        for (uint32_t c : columns) mem.Put(810, c, 0, int32_t(group));
        mem.Put(811, group - 1, 0, int32_t(maskA));
        mem.Put(811, group - 1, 1, int32_t(maskB));
    }
};

TEST_F(LinkTest, GroupMasksChooseWhatFollows)
{
    Group(1, {0, 2}, 64);
    mem.Set(96, 0, 3, 1);  // DCA 3: rule 7 needs bit 128
    EXPECT_EQ(mem.Raw(96, 0, 3), 1);
    EXPECT_EQ(mem.Raw(96, 2, 3), 0);
    for (uint32_t m : {0u, 2u}) mem.Put(84, m, 0, 823), mem.Put(140, m, 0, 823);
    mem.Put(140, 2, 0, 700);
    mem.Set(84, 0, 0, 900);  // fader: rule 6 with bit 64, relative by level
    EXPECT_EQ(mem.Raw(84, 0, 0), 900);
    // mix 2 moves from its mirror by the same level difference
    CChannelLink link(&mem.M());
    EXPECT_EQ(mem.Raw(84, 2, 0), link.IndexOfLevel(link.LevelAt(700) + link.LevelAt(900) - link.LevelAt(823)));
}

TEST_F(LinkTest, SendLevelsFollowByBothMasks)
{
    const uint32_t level2 = 3 + 3 * 2 + 2;  // parameter 11: level of the send to matrix 2
    Group(1, {3, 5}, 32, 1);
    mem.Set(91, 3, level2, 500);
    EXPECT_EQ(mem.Raw(91, 5, level2), 0);
    mem.Put(811, 0, 1, 4);
    mem.Set(91, 3, level2, 600);
    EXPECT_EQ(mem.Raw(91, 5, level2), 600);
    mem.Put(811, 0, 0, 16);
    mem.Set(91, 3, level2, 700);
    EXPECT_EQ(mem.Raw(91, 5, level2), 600);
}

TEST_F(LinkTest, PairingJoinsTheGroupAndDissolvesTheOther)
{
    Group(2, {4, 7}, 1);
    Group(3, {5}, 1);
    mem.Set(38, 4, 0, 1);
    EXPECT_EQ(mem.Raw(810, 5, 0), 2);
    for (uint32_t c = 0; c < 35; ++c) EXPECT_NE(mem.Raw(810, c, 0), 3) << c;
    Group(4, {9}, 1);
    BusLinkContext(&mem.M(), 4).DissolveSingleMember();
    EXPECT_EQ(mem.Raw(810, 9, 0), 0);
}

TEST_F(LinkTest, SpreadAppliesMixesOnlyRulesToMixes)
{
    Group(1, {0, 1, 24}, 1024);
    mem.Put(79, 0, 0, 1);
    mem.Put(79, 0, 1, 1);
    BusLinkPropagator(&mem.M(), kAllPlanes).SpreadGroup(1);
    EXPECT_EQ(mem.Raw(79, 1, 0), 1);
    EXPECT_EQ(mem.Raw(79, 1, 1), 1);
    EXPECT_EQ(mem.Raw(101, 0, 0), 0);
}

TEST_F(LinkTest, PropagateRuleCopiesEqFromAMatrix)
{
    Group(1, {1, 27, 24}, 2);
    for (uint32_t p = 1; p <= 22; ++p) mem.Put(107, 3, p, mem.Fit(107, p, int32_t(p * 5)));
    EXPECT_EQ(BusLinkPropagator(&mem.M(), kAllPlanes).PropagateRule(2, 27), 0);
    for (uint32_t p = 1; p <= 22; ++p) {
        EXPECT_EQ(mem.Raw(107, 0, p), mem.Fit(107, p, int32_t(p * 5))) << p;
        EXPECT_EQ(mem.Raw(90, 1, p), mem.Fit(90, p, int32_t(p * 5))) << p;
    }
    EXPECT_EQ(mem.Raw(90, 1, 0), 0);
    EXPECT_EQ(mem.Raw(90, 2, 5), 0);  // not a member
}

TEST_F(LinkTest, NarrowedBitsCarryThroughTheMembers)
{
    Group(1, {0, 1, 2}, 1);
    mem.Put(7, 0, 1, 0x2000 | 0x1);
    ChangeRecord change{7, 0, 1, 0x4};
    BusLinkPropagator(&mem.M(), kAllPlanes).Propagate(change, 41, 0, nullptr);
    for (uint32_t m = 0; m < 3; ++m) EXPECT_EQ(mem.Raw(7, m, 1), 0x2004) << m;
}

TEST_F(LinkTest, ChannelLinkGroups)
{
    mem.Set(58, 10, 1, -50);  // no group: nobody follows
    for (uint32_t c = 0; c < 88; ++c)
        if (c != 10) ASSERT_EQ(mem.Raw(58, c, 1), 0) << c;
    mem.Set(143, 74, 0, 0);  // stereo input, group 0: its pair group
    mem.Put(143, 74, 0, 1);
    mem.Set(143, 74, 0, 0);
    EXPECT_EQ(mem.Raw(143, 74, 0), 53);
    EXPECT_EQ(mem.Raw(143, 75, 0), 53);
    // A group whose masks are both "always" links every listed parameter.
    mem.Put(22, 0, 0, int32_t(kAllCategories));
    mem.Put(22, 0, 1, int32_t(kAllCategories));
    mem.Put(143, 0, 0, 1);
    mem.Put(143, 1, 0, 1);
    mem.Set(58, 0, 1, -100);
    mem.Set(67, 0, 3, 40);
    EXPECT_EQ(mem.Raw(58, 1, 1), -100);
    EXPECT_EQ(mem.Raw(67, 1, 3), 40);
}

TEST_F(LinkTest, RelativeFaderGroupKeepsItsOffsets)
{
    mem.Put(22, 0, 0, int32_t(kAllCategories));
    mem.Put(22, 0, 1, int32_t(kAllCategories));
    mem.Put(23, 0, 0, 1);
    for (uint32_t c : {0u, 1u, 2u}) mem.Put(143, c, 0, 1);
    const int32_t start[3] = {823, 700, 623};
    for (uint32_t c = 0; c < 3; ++c) mem.Put(55, c, 0, start[c]), mem.Put(139, c, 0, start[c]);
    mem.Set(55, 0, 0, 900);
    CChannelLink link(&mem.M());
    const int32_t delta = link.LevelAt(900) - link.LevelAt(823);
    for (uint32_t c = 1; c < 3; ++c)
        EXPECT_EQ(mem.Raw(55, c, 0), link.IndexOfLevel(link.LevelAt(start[c]) + delta)) << c;
    EXPECT_EQ(mem.Raw(55, 1, 0), 777);
}

// A fader level table of 10 per position with a run of equal levels at
// positions 500-502 (-3230): a level in a tie goes to the higher position.
const int16_t* TiedLevels()
{
    static int16_t t[kFaderLevelCount];
    for (uint32_t i = 0; i < kFaderLevelCount; ++i) t[i] = int16_t(10 * int32_t(i) - 8230);
    t[501] = t[502] = t[500];
    return t;
}

TEST_F(LinkTest, LevelLookupsBreakTiesTowardsTheHigherPosition)
{
    mem.E(0)->SetScaleTable(TiedLevels(), kFaderLevelCount);
    CChannelLink link(&mem.M());
    struct Case {
        int32_t level, index;
    } cases[] = {
        {-3230, 502},  // the run of equal levels: its last position
        {-3235, 500},  // halfway between 499 and the run
        {-3236, 499},
        {-3215, 503},  // halfway between the run and 503
        {-1225, 701},  // halfway between 700 and 701
        {-1226, 700},
    };
    for (const Case& c : cases) EXPECT_EQ(link.IndexOfLevel(c.level), c.index) << c.level;
    mem.E(0)->SetScaleTable(kFaderLevels, kFaderLevelCount);
}

TEST_F(LinkTest, LevelTableLookups)
{
    CChannelLink link(&mem.M());
    EXPECT_EQ(link.IndexOfLevel(-20000), 0);
    EXPECT_EQ(link.IndexOfLevel(kFaderLevels[1] - 1), 0);
    EXPECT_EQ(link.IndexOfLevel(kFaderLevels[1023]), 1023);
    EXPECT_EQ(link.IndexOfLevel(5000), 1023);
    EXPECT_EQ(link.IndexOfLevel(0), 823);
    EXPECT_EQ(link.LevelAt(0), -14400);
    EXPECT_EQ(link.LevelAt(2000), kFaderLevels[1023]);
    for (uint32_t i = 1; i < kFaderLevelCount; ++i) ASSERT_LT(kFaderLevels[i - 1], kFaderLevels[i]) << i;
    EXPECT_EQ(link.CopyLinkedSettings({kAllCategories, kAllCategories}, 5, 5, 0, kAllPlanes), -995);
}

}  // namespace
}  // namespace vega::tq::test
