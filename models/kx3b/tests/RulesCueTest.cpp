// The KX3B memory rules of the cue system: cue groups, their priorities,
// indicators and pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../memory/tests/memory_fixture.h"
#include "FaderLaw.h"
#include "KX3BCodec.h"
#include "PairLink.h"
#include "KX3BModel.h"
#include "RuleSupport.h"
#include "Rules.h"
#include "RulesTestFixture.h"

namespace kx3b {
namespace {

using detail::RulesTest;
using detail::ShapedRulesTest;

// A higher-priority cue group suspends the active one into its indicators
// and stacks it; releasing the new cue brings the suspended group back.
TEST_F(RulesTest, InputCueSuspendsDcaCueAndReleasingItRestoresIt)
{
    Set(211, 1, 0, 1);
    ASSERT_EQ(Get(206, 0, 4), 3);
    Set(207, 6, 0, 1);
    EXPECT_EQ(Get(206, 0, 4), 2);
    EXPECT_EQ(Get(211, 1, 0), 0);
    EXPECT_EQ(Get(220, 1, 0), 1);
    EXPECT_EQ(Get(215, 0, 0), 3);
    Set(207, 6, 0, 0);
    EXPECT_EQ(Get(211, 1, 0), 1);
    EXPECT_EQ(Get(220, 1, 0), 0);
    EXPECT_EQ(Get(215, 0, 0), 0);
    EXPECT_EQ(Get(206, 0, 4), 3);
}

// A cued pair counts once: releasing it from either channel ends the input
// cue and brings the suspended DCA cue back.
TEST_F(RulesTest, ReleasingACuedPairFromEitherChannelRestoresTheSuspendedGroup)
{
    Set(30, 4, 0, 1);
    for (uint32_t released : {4u, 5u}) {
        SCOPED_TRACE(released);
        Set(211, 1, 0, 1);
        ASSERT_EQ(Get(206, 0, 4), 3);
        Set(207, 4, 0, 1);
        ASSERT_EQ(Get(207, 5, 0), 1);
        ASSERT_EQ(Get(211, 1, 0), 0);
        Set(207, released, 0, 0);
        EXPECT_EQ(Get(207, 4, 0), 0);
        EXPECT_EQ(Get(207, 5, 0), 0);
        EXPECT_EQ(Get(211, 1, 0), 1);
        EXPECT_EQ(Get(206, 0, 4), 3);
        Set(211, 1, 0, 0);
    }
    // Two separate inputs: releasing one leaves the other and the group as they are.
    Set(211, 1, 0, 1);
    Set(207, 8, 0, 1);
    Set(207, 10, 0, 1);
    Set(207, 8, 0, 0);
    EXPECT_EQ(Get(207, 10, 0), 1);
    EXPECT_EQ(Get(211, 1, 0), 0);
    EXPECT_EQ(Get(206, 0, 4), 2);
}

// A pair followed "when set" is asked of the current memory, also while the
// memory reads another scene's data.
TEST_F(RulesTest, PairsFollowedWhenSetAreReadFromTheCurrentMemory)
{
    model.StoreCurrentSceneMemory(3);  // inputs 4 and 5 not paired
    Set(30, 4, 0, 1);
    ASSERT_EQ(E(0).RedirectToRecord(3), kOk);
    ASSERT_EQ(Get(30, 4, 0), 0);
    const ValueRecord r{207, 4, 0, 1};
    EXPECT_TRUE(rules::PairFollowIfSet(m.Elements(), &r, kAllPlanes, 30, 0));
    m.SetContextData(m.PrimaryBase());
    Set(30, 4, 0, 0);
    ASSERT_EQ(E(0).RedirectToRecord(3), kOk);
    Raw(30, 4, 0, 1);  // paired in the scene's data only
    EXPECT_FALSE(rules::PairFollowIfSet(m.Elements(), &r, kAllPlanes, 30, 0));
    m.SetContextData(m.PrimaryBase());
}

// A cue of lower priority than the active group clears that group (its cues
// and indicators) instead of suspending it.
TEST_F(RulesTest, ALowerPriorityCueClearsTheActiveGroup)
{
    Set(207, 6, 0, 1);
    ASSERT_EQ(Get(206, 0, 4), 2);
    Raw(216, 9, 0, 1);  // an indicator left from an earlier suspension
    Set(211, 1, 0, 1);
    EXPECT_EQ(Get(206, 0, 4), 3);
    EXPECT_EQ(Get(207, 6, 0), 0);
    EXPECT_EQ(Get(216, 6, 0), 0);
    EXPECT_EQ(Get(216, 9, 0), 0);
    EXPECT_EQ(Get(215, 0, 0), 0);
    // Released, nothing is brought back.
    Set(211, 1, 0, 0);
    EXPECT_EQ(Get(206, 0, 4), 0);
    EXPECT_EQ(Get(207, 6, 0), 0);
}

// Leaving an effect page for a page that is not one releases the effect cues.
TEST_F(RulesTest, LeavingTheEffectPagesReleasesTheirCues)
{
    constexpr int32_t kEffa = 0x45464641, kEffl = 0x4546464C, kGeqp = 0x47455150;
    Raw(279, 0, 0, kEffa);
    Set(213, 3, 0, 1);
    ASSERT_EQ(Get(213, 3, 0), 1);
    Set(279, 0, 0, kEffl);
    EXPECT_EQ(Get(213, 3, 0), 1);
    Set(279, 0, 0, kGeqp);
    EXPECT_EQ(Get(213, 3, 0), 0);
}

TEST_F(RulesTest, LastCueKeepsOnlyTheNewCueAndItsPairedPartner)
{
    Set(30, 4, 0, 1);  // inputs 4 and 5 paired
    ASSERT_EQ(Get(30, 5, 0), 1);
    Set(207, 9, 0, 1);
    Set(208, 2, 0, 1);
    Set(206, 0, 2, 1);  // last cue: switching it clears every cue
    EXPECT_EQ(Get(207, 9, 0), 0);
    EXPECT_EQ(Get(208, 2, 0), 0);
    Set(207, 9, 0, 1);
    Set(207, 5, 0, 1);
    EXPECT_EQ(Get(207, 5, 0), 1);
    EXPECT_EQ(Get(207, 4, 0), 1);
    EXPECT_EQ(Get(207, 9, 0), 0);
    EXPECT_EQ(Get(206, 0, 4), 2);  // the input cue group is active
}

TEST_F(RulesTest, CueWritesHaveNoSideEffectWhileCueIsDisabled)
{
    Set(30, 4, 0, 1);
    Set(197, 0, 6, 1);
    Set(207, 5, 0, 1);
    EXPECT_EQ(Get(207, 5, 0), 1);
    EXPECT_EQ(Get(207, 4, 0), 0);
    EXPECT_EQ(Get(206, 0, 4), 0);
}

// Each cue group lights the indicator of the cue element that holds its
// cue, and releasing the last cue puts every indicator out.
TEST_F(ShapedRulesTest, CueIndicatorsShowTheCuedElementOfTheActiveGroup)
{
    struct Case {
        uint32_t cue, channel, indicator;
    };
    for (const Case c : {Case{207, 10, 2}, Case{208, 5, 3}, Case{209, 3, 4}, Case{210, 1, 5}, Case{211, 2, 6},
                         Case{212, 20, 7}, Case{213, 4, 8}, Case{214, 2, 9}}) {
        SCOPED_TRACE(c.cue);
        Set(c.cue, c.channel, 0, 1);
        for (uint32_t ch = 2; ch <= 9; ++ch)
            EXPECT_EQ(Get(350, ch, 0), ch == c.indicator ? 1 : 0) << ch;
        Set(c.cue, c.channel, 0, 0);
        EXPECT_EQ(Get(350, c.indicator, 0), 0);
        EXPECT_EQ(Get(206, 0, 4), 0);
    }
}

// The four cue points after a kind's channels never take a partner along
// and never change the selected channel; the last pair before them does.
TEST_F(ShapedRulesTest, ExtraCuePointsNeitherPairNorSelect)
{
    Set(206, 0, 12, 1);  // the selected channel follows cue
    Set(30, 62, 0, 1);
    ASSERT_EQ(Get(30, 63, 0), 1);
    Set(207, 63, 0, 1);
    EXPECT_EQ(Get(207, 62, 0), 1);
    EXPECT_EQ(Get(287, 0, 15), 63);
    Set(207, 63, 0, 0);
    ASSERT_EQ(Get(207, 62, 0), 0);
    Set(207, 65, 0, 1);
    EXPECT_EQ(Get(207, 65, 0), 1);
    EXPECT_EQ(Get(207, 64, 0), 0);
    EXPECT_EQ(Get(287, 0, 15), 63);
    Set(210, 5, 0, 1);  // a stereo extra point
    EXPECT_EQ(Get(210, 4, 0), 0);
    EXPECT_EQ(Get(287, 0, 15), 63);
}

} // namespace
} // namespace kx3b
