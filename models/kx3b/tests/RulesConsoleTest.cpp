// The KX3B memory rules of console-wide values: monitor, console mode,
// assignments, mix types, head amps, recall-safe flags, selection, edit
// mode, surround and switches that follow one another.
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

// Recalling a monitor preset copies its settings but those marked -1.
TEST_F(RulesTest, AMonitorPresetKeepsTheSettingsItMarksKept)
{
    for (uint32_t i = 0; i < 8; ++i)
        Raw(158, 0, i, 5);
    for (uint32_t i = 0; i < 8; ++i)
        Raw(157, 2, i, i == 3 ? -1 : int32_t(10 + i));
    Set(287, 0, 39, 3);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(Get(158, 0, i), i == 3 ? 5 : int32_t(10 + i)) << i;
    // While recalled, the preset's edits follow.
    Set(157, 2, 1, 20);
    EXPECT_EQ(Get(158, 0, 1), 20);
    Set(157, 1, 1, 30);
    EXPECT_EQ(Get(158, 0, 1), 20);
}

// Switching the console mode's parameter 10 off drops the scene library's
// undo states; parameter 9 is a command that leaves edit mode and reads 0.
TEST_F(RulesTest, ConsoleModeCommandsDropSceneUndoAndLeaveEditMode)
{
    Raw(302, 0, 4, 3);
    Raw(302, 0, 5, 7);
    Raw(302, 0, 6, 8);
    Raw(302, 0, 11, 2);
    Raw(302, 0, 12, 9);
    Set(197, 0, 10, 1);
    Set(197, 0, 10, 0);
    for (uint32_t p : {4u, 5u, 6u, 11u, 12u})
        EXPECT_EQ(Get(302, 0, p), 0) << p;
    Set(197, 0, 6, 1);
    Raw(287, 0, 42, 1);
    EXPECT_EQ(Set(197, 0, 9, 1), kUnchanged);
    EXPECT_EQ(Get(197, 0, 9), 0);
    EXPECT_EQ(Get(287, 0, 42), 0);
    EXPECT_EQ(Get(197, 0, 6), 0);
}

// A command on channel 0 applies assignment entry n again: its target gets
// the entry's number; the command reads 0 afterwards.
TEST_F(RulesTest, AnAssignmentCommandMarksItsTarget)
{
    std::vector<uint32_t> posted;
    m.Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) {
        if (ev.event == 45)
            posted.push_back(ev.words[0]);
    });
    m.SetCallbacksOn(true);
    Set(161, 3, 2, 1);
    Set(161, 3, 3, 5);
    Set(367, 0, 0, 4);
    EXPECT_EQ(Get(164, 5, 0), 1);
    EXPECT_EQ(Get(164, 5, 1), 4);
    EXPECT_EQ(Get(164, 5, 2), 0);
    EXPECT_EQ(Get(367, 0, 0), 0);
    // Changing another list's entry is told; applying it again changes nothing more.
    EXPECT_EQ(posted, std::vector<uint32_t>{367});
    Set(367, 0, 0, 4);
    EXPECT_EQ(posted.size(), 1u);
    // Another entry of the same kind on the same target gives way.
    Set(161, 7, 2, 1);
    Set(161, 7, 3, 5);
    Set(367, 0, 0, 8);
    EXPECT_EQ(Get(161, 3, 2), 0);
    EXPECT_EQ(Get(164, 5, 1), 8);
    EXPECT_EQ(posted.size(), 2u);
}

TEST_F(RulesTest, MixTypeOneSetsSendsOfBothMixes)
{
    Set(54, 0, 3 * 4 + 3, 1);
    Set(29, 4, 0, 1);
    EXPECT_EQ(Get(29, 5, 0), 1);
    for (uint32_t mix : {4u, 5u}) {
        EXPECT_EQ(Get(54, 0, 3 * mix + 3), 0);
        EXPECT_EQ(Get(54, 0, 3 * mix + 5), 823);
    }
    Set(29, 5, 0, 0);
    EXPECT_EQ(Get(29, 4, 0), 0);
    EXPECT_EQ(Get(54, 0, 3 * 4 + 3), 1);
    EXPECT_EQ(Get(54, 0, 3 * 4 + 5), 0);
}

TEST_F(RulesTest, HeadAmpGainsOnMultiplesOfSixInTypeTwo)
{
    Set(145, 0, 0, 0);
    Set(145, 0, 5, 8);
    Set(145, 0, 6, 9);
    Set(145, 0, 7, 12);
    Set(145, 0, 0, 2);
    EXPECT_EQ(Get(145, 0, 5), 6);
    EXPECT_EQ(Get(145, 0, 6), 12);
    EXPECT_EQ(Get(145, 0, 7), 12);
    // A linked gain pair moves together; at the partner's maximum it does not move up.
    Set(145, 1, 5, 10);
    Set(145, 1, 6, 20);
    Set(145, 1, 1, 1);
    Set(145, 1, 5, 15);
    EXPECT_EQ(Get(145, 1, 6), 25);
    const int32_t hi = E(145).GetMax(6, 1);
    Set(145, 1, 6, hi);
    EXPECT_EQ(Get(145, 1, 5), hi - 10);
    Set(145, 1, 5, hi - 5);
    EXPECT_EQ(Get(145, 1, 5), hi - 10);
    EXPECT_EQ(Get(145, 1, 6), hi);
}

// Recalled in mode 2 a gain goes up to the next multiple of 6; the head amp
// types are the units' own and stay.
TEST_F(RulesTest, HeadAmpEntryGainsInModeTwoAndTypesThatStay)
{
    Set(145, 0, 5, 7);
    Set(145, 0, 6, 12);
    Set(145, 3, 0, 0);
    CLibraryBase& lib = *m.Library(11);
    ASSERT_EQ(lib.StoreEntry(0, 0, 5, kAllPlanes, 0, false), kOk);
    rules::W(m.Elements(), 168, 0, 0, 2, kAllPlanes);  // mode 2, without its rule rounding at once
    Set(145, 3, 0, 1);
    ASSERT_EQ(lib.RecallEntry(0, 0, 5, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(145, 0, 5), 12);
    EXPECT_EQ(Get(145, 0, 6), 12);
    EXPECT_EQ(Get(145, 3, 0), 1);
    EXPECT_EQ(Get(17, 0, 1), 6);
}

TEST_F(RulesTest, FocusAllTurnsEveryFocusOn)
{
    Set(5, 0, 1, 1);
    for (uint32_t el = 6; el <= 14; ++el)
        EXPECT_EQ(Get(el, 0, 0), 1) << el;
    EXPECT_EQ(Get(6, 63, 1), 1);
    EXPECT_EQ(Get(9, 3, 1), 1);
}

// Bit 0 of a recall-safe flag set means everything: set with other bits it
// stands alone when newly set and gives way when already set; for outputs it
// goes with bit 6. The counters of element 348 follow each flag.
TEST_F(RulesTest, SafeFlagsTakeEverythingOrTheirOwnBitsAndAreCounted)
{
    struct Case {
        uint32_t element, channel;
        int32_t written, stored;
        std::vector<std::pair<uint32_t, int32_t>> counted;  // counter channel, change
    };
    const Case cases[] = {
        {251, 3, 0x05, 0x01, {{1, 1}}},
        {251, 3, 0x07, 0x06, {{1, -1}, {2, 1}, {3, 1}}},
        {251, 3, 0x200, 0x200, {{2, -1}, {3, -1}, {11, 1}}},
        {252, 2, 0x43, 0x41, {{1, 1}, {9, 1}}},
        {252, 2, 0x47, 0x46, {{1, -1}, {3, 1}, {5, 1}}},
        {252, 2, 0x41, 0x41, {{1, 1}, {3, -1}, {5, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.element << " " << c.written);
        const uint32_t counter = c.element == 251 ? 0 : 1;
        std::vector<int32_t> before;
        for (uint32_t ch = 0; ch < 12; ++ch)
            before.push_back(Get(348, ch, counter));
        Set(c.element, c.channel, 1, c.written);
        EXPECT_EQ(Get(c.element, c.channel, 1), c.stored);
        std::vector<int32_t> expected = before;
        for (const auto& [ch, change] : c.counted)
            expected[ch] += change;
        for (uint32_t ch = 0; ch < 12; ++ch)
            EXPECT_EQ(Get(348, ch, counter), expected[ch]) << ch;
    }
}

// Element 272 holds each value on one channel at most.
TEST_F(RulesTest, AValueMovesToTheChannelLastGivenIt)
{
    Set(272, 4, 0, 9);
    Set(272, 7, 0, 9);
    EXPECT_EQ(Get(272, 4, 0), 0);
    EXPECT_EQ(Get(272, 7, 0), 9);
}

TEST_F(RulesTest, RelatedRulesRunOnlyWhileSwitchedOn)
{
    Set(28, 2, 0, 1);
    m.SetRelatedProcsAll(false);
    Set(62, 2, 0, 300);
    EXPECT_NE(Get(62, 3, 0), 300);
    m.SetRelatedProcsAll(true);
    // Writing the value already held calls no rule and reports unchanged.
    EXPECT_EQ(Set(62, 2, 0, 300), kUnchanged);
    EXPECT_NE(Get(62, 3, 0), 300);
}

// The surround pan link switches of the setup element decide whether the
// selected input's stereo pan follows its surround panner; surround mode 0
// switches the link off.
TEST_F(ShapedRulesTest, TheSelectedInputsStereoPanFollowsItsSurroundPannerWhileLinked)
{
    Set(23, 0, 0, 3);
    Set(287, 0, 15, 4);
    Raw(287, 0, 44, 1);
    Set(50, 4, 6, 20);
    EXPECT_EQ(Get(38, 4, 1), 20);
    Raw(287, 0, 45, 1);
    Set(50, 4, 6, 30);
    EXPECT_EQ(Get(38, 4, 1), 20);
    Set(23, 0, 0, 0);
    EXPECT_EQ(Get(287, 0, 44), 0);
}

// Leaving the graphic EQ page clears two of its setup values unless they
// are held.
TEST_F(ShapedRulesTest, LeavingTheGraphicEqPageClearsItsSetupValuesUnlessHeld)
{
    constexpr int32_t kEffa = 0x45464641, kGeqp = 0x47455150;
    for (int32_t hold : {0, 1}) {
        SCOPED_TRACE(hold);
        Raw(279, 0, 0, kGeqp);
        Raw(287, 0, 40, 1);
        Raw(287, 0, 48, 1);
        Raw(287, 0, 41, hold);
        Set(279, 0, 0, kEffa);
        EXPECT_EQ(Get(287, 0, 40), hold);
        EXPECT_EQ(Get(287, 0, 48), hold);
    }
}

// Small console settings whose values follow, or bound, one another.
TEST_F(ShapedRulesTest, ConsoleSettingsFollowAndBoundEachOther)
{
    // 332: the channels from 9 up share one value.
    Set(332, 12, 0, 7);
    for (uint32_t ch = 8; ch < 16; ++ch)
        EXPECT_EQ(Get(332, ch, 0), ch == 8 ? 0 : 7) << ch;
    // 160: word 2's range by word 1; word 1 set to 1 clears word 2.
    Set(160, 0, 1, 3);
    Set(160, 0, 2, 120);
    EXPECT_EQ(Get(160, 0, 2), 97);
    Set(160, 0, 1, 1);
    EXPECT_EQ(Get(160, 0, 2), 0);
    // 395: word 5 into word 4, both below word 6; writing word 6 clears them.
    Set(395, 0, 6, 5);
    Set(395, 0, 5, 9);
    EXPECT_EQ(Get(395, 0, 5), 4);
    EXPECT_EQ(Get(395, 0, 4), 4);
    Set(395, 0, 6, 8);
    EXPECT_EQ(Get(395, 0, 4), 0);
    EXPECT_EQ(Get(395, 0, 5), 0);
    // 355: word 1 into word 0, below word 2.
    Set(355, 0, 2, 10);
    Set(355, 0, 1, 6);
    EXPECT_EQ(Get(355, 0, 0), 6);
    // 393: word 0 below word 2.
    Set(393, 0, 2, 10);
    Set(393, 0, 0, 50);
    EXPECT_EQ(Get(393, 0, 0), 10);
    // 169 resets 176 and fixes its limits by channel.
    Set(176, 0, 0, 200);
    ASSERT_EQ(Get(176, 0, 0), 200);
    Set(169, 0, 0, 1);
    EXPECT_EQ(Get(176, 0, 0), 0);
    Set(176, 0, 0, 200);
    Set(176, 3, 0, 200);
    EXPECT_EQ(Get(176, 0, 0), 99);
    EXPECT_EQ(Get(176, 3, 0), 74);
    // 193's ranges by the effect slot's selectors in 307.
    Raw(307, 2, 74, 4);
    Set(193, 2, 0, 0);
    EXPECT_EQ(Get(193, 2, 0), 2);
    // 357 word 0 and 354 word 7 follow each other, except while 354 holds -1.
    Set(357, 0, 0, 5);
    EXPECT_EQ(Get(354, 0, 7), 5);
    Set(354, 0, 7, 3);
    EXPECT_EQ(Get(357, 0, 0), 3);
    Set(354, 0, 7, -1);
    Set(357, 0, 0, 6);
    EXPECT_EQ(Get(354, 0, 7), -1);
    // 327: exclusive switches mirrored in 287 word 38.
    Set(327, 0, 1, 1);
    EXPECT_EQ(Get(287, 0, 38), 1);
    Set(327, 0, 0, 1);
    EXPECT_EQ(Get(327, 0, 1), 0);
    EXPECT_EQ(Get(287, 0, 38), 2);
}

// Console switches that summarise, exclude or mirror one another.
TEST_F(ShapedRulesTest, ConsoleSwitchesSummariseExcludeAndMirror)
{
    // 171: channel 0 is on while any of channels 1-4 is.
    Set(171, 2, 0, 1);
    Set(171, 4, 0, 1);
    Set(171, 2, 0, 0);
    EXPECT_EQ(Get(171, 0, 0), 1);
    Set(171, 4, 0, 0);
    EXPECT_EQ(Get(171, 0, 0), 0);
    // 170 feeds 171 while the cue output mode is above 1; word 3 clears both.
    Set(197, 0, 7, 2);
    Set(170, 0, 0, 1);
    EXPECT_EQ(Get(171, 0, 0), 1);
    Set(170, 0, 3, 1);
    EXPECT_EQ(Get(170, 0, 0), 0);
    EXPECT_EQ(Get(171, 0, 0), 0);
    // 230-233: an assignment clears the places that conflict with it, but
    // 230 and 231 do not clear each other.
    Set(232, 1, 0, 3);
    Set(232, 1, 1, 5);
    Set(231, 0, 0, 3);
    Set(231, 0, 1, 5);
    EXPECT_EQ(Get(232, 1, 0), 0);
    EXPECT_EQ(Get(232, 1, 1), 0);
    Set(230, 0, 0, 3);
    Set(230, 0, 1, 5);
    EXPECT_EQ(Get(231, 0, 0), 3);
    EXPECT_EQ(Get(231, 0, 1), 5);
    // 179: a trigger clears every channel's triggers; 287 words 31-34 clear one channel.
    Set(179, 1, 3, 1);
    Set(179, 2, 5, 1);
    EXPECT_EQ(Get(179, 1, 3), 0);
    EXPECT_EQ(Get(179, 2, 5), 1);
    Set(287, 0, 33, 1);
    EXPECT_EQ(Get(179, 2, 5), 0);
    // 321 word 1 clears the switches of 322 and is itself not stored.
    Set(322, 0, 0, 1);
    EXPECT_EQ(Set(321, 0, 1, 1), kUnchanged);
    EXPECT_EQ(Get(322, 0, 0), 0);
    EXPECT_EQ(Get(321, 0, 1), 0);
    // 266, 268/270, 174.
    Set(266, 0, 2, 7);
    Set(266, 0, 1, 1);
    EXPECT_EQ(Get(266, 0, 3), 7);
    Set(268, 0, 0, 4);
    EXPECT_EQ(Get(270, 0, 0), 4);
    Set(174, 0, 4, 3);
    EXPECT_EQ(Get(287, 0, 12), 3);
    // 312 brings 193 into the range 307 now gives it.
    Set(193, 1, 1, 2);
    ASSERT_EQ(Get(193, 1, 1), 2);
    Raw(307, 1, 75, 1);
    Set(312, 0, 0, 1);
    EXPECT_EQ(Get(193, 1, 1), 0);
    // 326 and 325: momentary keys set the monitor switch while held.
    Set(287, 0, 15, 10);
    ASSERT_EQ(Get(287, 0, 8), 0);
    Set(326, 0, 0, 1);
    EXPECT_EQ(Get(287, 0, 8), 1);
    Set(326, 0, 0, 0);
    EXPECT_EQ(Get(287, 0, 8), 0);
    Set(287, 0, 8, 1);
    Set(325, 0, 0, 1);
    EXPECT_EQ(Get(287, 0, 8), 0);
    Set(325, 0, 0, 0);
    EXPECT_EQ(Get(287, 0, 8), 1);
    // 352: the model identity decides element 143.
    Set(352, 0, 0, 0x4D585054);
    Set(352, 0, 1, 0x4B583342);
    EXPECT_EQ(Get(143, 0, 0), 1);
    Set(352, 0, 1, 0x41414141);
    EXPECT_EQ(Get(143, 0, 0), 0);
}

// Selecting an input and a mix fills the input mix set-up command, which
// then sets the mix's sends: the selected input's to level 0, every other
// input's to the nominal level.
TEST_F(ShapedRulesTest, TheInputMixSetupCommandSetsTheSelectedMixsSends)
{
    Set(287, 0, 15, 6);
    Set(287, 0, 15, 64 + 9);
    ASSERT_EQ(Get(290, 0, 0), 6);
    ASSERT_EQ(Get(290, 0, 1), 9);
    Set(290, 0, 2, 1);
    EXPECT_EQ(Get(290, 0, 2), 0);
    EXPECT_EQ(Get(56, 9, 0), 1);
    EXPECT_EQ(Get(54, 6, 3 * 9 + 5), 0);
    EXPECT_EQ(Get(54, 7, 3 * 9 + 5), 823);
}

TEST_F(RulesTest, SelectingChannelsSetsTheSelectionAndSideFlags)
{
    Set(287, 0, 15, 57);
    EXPECT_EQ(Get(287, 0, 16), 57);
    EXPECT_EQ(Get(287, 0, 25), 1);
    Set(287, 0, 30, 1);  // right side of the second stereo output pair
    EXPECT_EQ(Get(287, 0, 15), 99);
    EXPECT_EQ(Get(287, 0, 20), 3);
    Set(287, 0, 15, 70);  // mix 6
    EXPECT_EQ(Get(287, 0, 18), 6);
    EXPECT_EQ(Get(287, 0, 17), 6);
}

// In edit mode writes go to the edit values; leaving it brings them back
// into the live values and marks what changed.
TEST_F(RulesTest, EditModeKeepsEditsApartUntilItIsLeft)
{
    Set(39, 3, 0, 100);
    Set(287, 0, 42, 1);
    EXPECT_EQ(Get(333, 3, 0), 100);  // the fader shadow holds the live fader
    E(39).ClearAllChanged(kAllPlanes);
    Set(39, 3, 0, 500);
    EXPECT_EQ(Get(39, 3, 0), 500);
    EXPECT_EQ(E(39).GetPrimaryValue(3, 0, true), 100);
    Set(287, 0, 42, 0);
    EXPECT_EQ(E(39).GetPrimaryValue(3, 0, true), 500);
    EXPECT_EQ(Get(39, 3, 0), 500);
    EXPECT_TRUE(E(39).IsAnyChanged(kAllPlanes));
}

TEST_F(RulesTest, MonitorLinkModes)
{
    Set(147, 0, 0, 2);  // B follows A inverted
    Set(287, 0, 4, 1);
    EXPECT_EQ(Get(287, 0, 9), 0);
    Set(147, 0, 0, 1);
    Set(287, 0, 5, 1);
    EXPECT_EQ(Get(287, 0, 10), 1);
    Set(147, 0, 0, 0);  // B's two settings linked to each other
    Set(287, 0, 9, 1);
    Set(287, 0, 10, 0);
    EXPECT_EQ(Get(287, 0, 9), 0);
}

TEST_F(RulesTest, SurroundModeGivesItsBusesMixTypeOneAndReturnsTheRest)
{
    Set(221, 0, 41, 1);
    Set(23, 0, 0, 3);
    for (uint32_t mix = 0; mix < 8; ++mix)
        EXPECT_EQ(Get(29, mix, 0), 1) << mix;
    // The surround monitor follows: its format, solo off, every channel on.
    EXPECT_EQ(Get(221, 0, 0), 3);
    EXPECT_EQ(Get(221, 0, 41), 0);
    for (uint32_t ch = 0; ch < 8; ++ch)
        EXPECT_EQ(Get(223, ch, 2), 1) << ch;
    Set(23, 0, 0, 1);
    for (uint32_t mix = 0; mix < 4; ++mix)
        EXPECT_EQ(Get(29, mix, 0), 1) << mix;
    for (uint32_t mix = 4; mix < 8; ++mix) {
        EXPECT_EQ(Get(29, mix, 0), 0) << mix;
        EXPECT_EQ(Get(54, 10, 3 * mix + 3), 1);
        EXPECT_EQ(Get(54, 10, 3 * mix + 5), 0);
    }
    // The panner's LFE send is refused below surround mode 2.
    EXPECT_EQ(Set(50, 0, 3, 5), kUnchanged);
    Set(23, 0, 0, 2);
    EXPECT_EQ(Set(50, 0, 3, 5), kOk);
}

// Giving a surround channel the bus another channel holds swaps the two
// assignments and the inputs' send switches of the two buses; send levels stay.
TEST_F(RulesTest, ASurroundBusTakenFromAnotherChannelSwapsAssignmentsAndSendSwitches)
{
    Raw(246, 0, 0, 0);
    Raw(247, 0, 0, 0);
    Raw(247, 1, 0, 1);
    Raw(54, 10, 3, 1);    // input 10: send to mix 0 on, level 500
    Raw(54, 10, 5, 500);
    Raw(54, 10, 6, 0);    // send to mix 1 off, level 700
    Raw(54, 10, 8, 700);
    Set(247, 0, 0, 1);
    EXPECT_EQ(Get(247, 0, 0), 1);
    EXPECT_EQ(Get(247, 1, 0), 0);
    EXPECT_EQ(Get(54, 10, 3), 0);
    EXPECT_EQ(Get(54, 10, 6), 1);
    EXPECT_EQ(Get(54, 10, 5), 500);
    EXPECT_EQ(Get(54, 10, 8), 700);
}

TEST_F(RulesTest, SurroundMonitorSoloCoversTheChannelsOfTheMode)
{
    struct Case {
        int32_t mode;
        uint32_t soloed;
    };
    for (const Case c : {Case{0, 2}, Case{1, 4}, Case{2, 6}, Case{3, 7}}) {
        SCOPED_TRACE(c.mode);
        Set(23, 0, 0, c.mode);
        Set(221, 0, 41, 1);
        for (uint32_t ch = 0; ch < 8; ++ch)
            EXPECT_EQ(Get(223, ch, 3), ch < c.soloed ? 1 : 0) << ch;
        Set(221, 0, 41, 0);
    }
}

// Switching the gate's key-in on raises a range below -54 dB to it, on the
// gate-paired partner too.
TEST_F(RulesTest, GateKeyInRaisesTheRangeFloor)
{
    Set(42, 3, 12, -700);
    ASSERT_EQ(Get(42, 3, 12), -700);
    Raw(41, 3, 0, 1);
    Raw(42, 2, 12, -650);
    Set(42, 3, 7, 1);
    EXPECT_EQ(Get(42, 3, 12), -540);
    EXPECT_EQ(Get(42, 2, 12), -540);
    EXPECT_EQ(Get(42, 2, 7), 1);
    EXPECT_EQ(Set(42, 3, 12, -700), kUnchanged);  // the floor now holds
}

TEST_F(RulesTest, TheLcrIndicatorStaysOnWhileAnyInputIsLcr)
{
    Set(32, 4, 0, 1);
    EXPECT_EQ(Get(350, 0, 0), 1);
    Set(32, 9, 0, 1);
    Set(32, 4, 0, 0);
    EXPECT_EQ(Get(350, 0, 0), 1);
    Set(32, 9, 0, 0);
    EXPECT_EQ(Get(350, 0, 0), 0);
}

} // namespace
} // namespace kx3b
