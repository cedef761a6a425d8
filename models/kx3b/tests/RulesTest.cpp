// The KX3B console's memory rules as the model runs them: limits, pairs and
// links, structure, effects, head amps, system values and recall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaderLaw.h"
#include "KX3BCodec.h"
#include "KX3BModel.h"
#include "RuleSupport.h"
#include "Rules.h"

namespace kx3b {
namespace {

using rules::kFaderLaw;
using rules::Partner;

struct RulesTest : ::testing::Test {
    KX3BModel model;
    CMixerMemory& m = model.Memory();
    CElement& E(uint32_t id) { return *m.Element(id); }
    // A write as the model makes it: limits and rules apply.
    Status Set(uint32_t el, uint32_t ch, uint32_t p, int32_t v)
    {
        return E(el).SetValueAndMark(ch, p, v, kAllPlanes, CElement::kAutomatic);
    }
    int32_t Get(uint32_t el, uint32_t ch, uint32_t p) { return E(el).GetValue(ch, p, CElement::kAutomatic); }
    // An input recall-safe for everything.
    void SafeInput(uint32_t ch)
    {
        Set(251, ch, 1, 1);
        Set(251, ch, 0, 1);
    }
    // A scene recall as the console makes it; the model's own recalls, made
    // for a conversion, bring back every value.
    void RecallScene(uint32_t n) { ASSERT_EQ(m.Library(0)->RecallEntry(0, 0, n, kAllPlanes, false), kOk); }
};

TEST(FaderLaw, BreakpointsAndSearch)
{
    EXPECT_EQ(kFaderLaw[0], -32768);
    EXPECT_EQ(kFaderLaw[1], -13800);
    EXPECT_EQ(kFaderLaw[2], -13500);
    EXPECT_EQ(kFaderLaw[15], -9600);
    EXPECT_EQ(kFaderLaw[16], -9500);
    EXPECT_EQ(kFaderLaw[33], -7800);
    EXPECT_EQ(kFaderLaw[34], -7780);
    EXPECT_EQ(kFaderLaw[223], -4000);
    EXPECT_EQ(kFaderLaw[423], -2000);
    EXPECT_EQ(kFaderLaw[823], 0);
    EXPECT_EQ(kFaderLaw[1023], 1000);
    EXPECT_EQ(rules::FaderPositionForLevel(0), 823);
    EXPECT_EQ(rules::FaderPositionForLevel(3), 823);
    EXPECT_EQ(rules::FaderPositionForLevel(5000), 1023);
    EXPECT_EQ(rules::FaderPositionForLevel(-40000), 0);
}

TEST_F(RulesTest, TheModelTableNamesTheRules)
{
    EXPECT_EQ(&m.Table().related.procs[0], &rules::RelatedProcTable()[0]);
    EXPECT_EQ(rules::RelatedProcIndex(39), 41u);
    EXPECT_EQ(rules::MinMaxProcIndex(118, 42), 17u);
    EXPECT_EQ(E(39).Info(0).minMaxProc, 0);
    EXPECT_EQ(E(2).Info(0).minMaxProc, 15);
}

// Limits that follow other values, each against the rule's table.
TEST_F(RulesTest, DayOfMonthFollowsMonthAndLeapYear)
{
    struct Case {
        int32_t year, month, maxDay;
    };
    for (const Case c : {Case{0, 1, 28}, Case{1, 1, 27}, Case{4, 1, 28}, Case{100, 1, 27}, Case{1, 3, 29},
                         Case{1, 11, 30}}) {
        SCOPED_TRACE(testing::Message() << c.year << "/" << c.month);
        Set(2, 0, 0, c.year);
        Set(2, 1, 0, c.month);
        EXPECT_EQ(E(2).GetMax(0, 2), c.maxDay);
    }
    // Setting the month brings a day past its end down to the last day.
    Set(2, 1, 0, 0);
    Set(2, 2, 0, 30);
    Set(2, 0, 0, 1);
    Set(2, 1, 0, 1);
    EXPECT_EQ(Get(2, 2, 0), 27);
    Set(2, 1, 0, 0);
    Set(2, 2, 0, 30);
    Set(2, 0, 0, 4);
    Set(2, 1, 0, 1);
    EXPECT_EQ(Get(2, 2, 0), 28);
}

TEST_F(RulesTest, EffectParametersAreLimitedByType)
{
    Set(118, 0, 10, 0);
    EXPECT_EQ(E(118).GetMax(11, 0), 5000);
    EXPECT_EQ(E(118).GetMax(12, 0), 83);
    EXPECT_EQ(E(118).GetMax(25, 0), 0);
    // Types whose maxima are unknown keep each parameter's static maximum.
    Set(118, 1, 10, 30);
    EXPECT_EQ(E(118).GetMax(12, 1), E(118).GetStaticMax(12));
    EXPECT_NE(E(118).GetMax(25, 1), 0);
    // Changing the type clamps what the new type limits and leaves the rest.
    Set(118, 1, 12, 200);
    Set(118, 1, 11, 40);
    ASSERT_EQ(Get(118, 1, 12), 200);
    Set(118, 1, 10, 2);
    EXPECT_EQ(Get(118, 1, 12), 83);
    EXPECT_EQ(Get(118, 1, 11), 40);
}

// Pairs: the partner follows while the pair is on.
TEST_F(RulesTest, PairedMixesFollowAndUnpairingClearsBalanceAndDynamicsPair)
{
    ASSERT_EQ(Set(28, 2, 0, 1), kOk);
    EXPECT_EQ(Get(28, 3, 0), 1);
    Set(62, 2, 0, 700);
    EXPECT_EQ(Get(62, 3, 0), 700);
    EXPECT_EQ(Get(334, 3, 0), 700);  // the fader shadow
    Set(61, 2, 0, 20);
    EXPECT_EQ(Get(61, 3, 0), 20);
    Set(63, 2, 0, 1);
    EXPECT_EQ(Get(63, 3, 0), 1);
    Set(69, 2, 0, 1);  // a plain pair follower
    EXPECT_EQ(Get(69, 3, 0), 1);
    Set(28, 3, 0, 0);
    EXPECT_EQ(Get(28, 2, 0), 0);
    EXPECT_EQ(Get(61, 2, 0), 0);
    EXPECT_EQ(Get(61, 3, 0), 0);
    EXPECT_EQ(Get(63, 2, 0), 0);
    EXPECT_EQ(Get(63, 3, 0), 0);
    // Unpaired, the partner stays.
    Set(62, 2, 0, 100);
    EXPECT_EQ(Get(62, 3, 0), 700);
    Set(69, 2, 0, 0);
    EXPECT_EQ(Get(69, 3, 0), 1);
}

TEST_F(RulesTest, GangedAttenuatorMovesThePartnerWithinItsRange)
{
    const int32_t hi = E(40).GetMax(1, 1);
    Set(40, 0, 1, 0);
    Set(40, 1, 1, hi - 5);
    Set(40, 0, 0, 1);  // gang mode 1: same step, to both channels
    EXPECT_EQ(Get(40, 1, 0), 1);
    ASSERT_EQ(Get(40, 0, 0), 1);
    EXPECT_EQ(Set(40, 0, 1, 10), kOk);
    EXPECT_EQ(Get(40, 1, 1), hi);  // the step is cut at the partner's range
    EXPECT_EQ(Get(40, 0, 1), 5);
}

TEST_F(RulesTest, PanInOppositeGangMovesThePartnerTheOtherWayOrNeither)
{
    const int32_t hi = E(38).GetMax(1, 1);
    Set(38, 1, 1, hi - 7);
    Set(38, 0, 0, 2);
    ASSERT_EQ(Get(38, 1, 0), 2);
    Set(38, 0, 1, 5);
    EXPECT_EQ(Get(38, 0, 1), 5);
    EXPECT_EQ(Get(38, 1, 1), hi - 12);
    EXPECT_EQ(Get(338, 1, 1), hi - 12);  // the pan mirror
    // A step that would take the partner past its range moves neither.
    Set(38, 0, 1, -10);
    EXPECT_EQ(Get(38, 0, 1), 5);
    EXPECT_EQ(Get(38, 1, 1), hi - 12);
}

TEST_F(RulesTest, LinkedCompressorsShareSettingsWhileTheGroupIsOn)
{
    Set(25, 0, 0, 0x01);  // input dynamics group 1 on
    Set(44, 5, 0, 1);
    Set(44, 9, 0, 1);
    Set(45, 5, 2, 33);
    EXPECT_EQ(Get(45, 9, 2), 33);
    EXPECT_EQ(Get(45, 10, 2), E(45).GetStaticDefault(2));
    // Joining the group copies the group's settings.
    Set(44, 12, 0, 1);
    EXPECT_EQ(Get(45, 12, 2), 33);
    // With the group switched off nothing is shared.
    Set(25, 0, 0, 0);
    Set(45, 5, 2, 44);
    EXPECT_EQ(Get(45, 9, 2), 33);
}

TEST_F(RulesTest, InputEqFlatClearsGainsAndIsNotStored)
{
    Set(48, 4, 5, 20);
    EXPECT_EQ(Get(48, 4, 5), 20);
    EXPECT_EQ(Set(48, 4, 0, 1), kUnchanged);
    EXPECT_EQ(Get(48, 4, 0), 0);
    EXPECT_EQ(Get(48, 4, 5), 0);
}

TEST_F(RulesTest, DcaAssignmentsAreCounted)
{
    Set(52, 0, 0, 0x05);
    Set(52, 1, 0, 0x01);
    EXPECT_EQ(Get(112, 0, 0), 2);
    EXPECT_EQ(Get(112, 2, 0), 1);
    Set(75, 3, 0, 0x02);
    EXPECT_EQ(Get(112, 1, 1), 1);
}

TEST(FaderOffset, DifferenceOfLevelsLimitedToFifteenDecibels)
{
    EXPECT_EQ(rules::FaderOffset(623, 823), -1000);
    EXPECT_EQ(rules::FaderOffset(1023, 823), 1000);
    EXPECT_EQ(rules::FaderOffset(1023, 423), 1500);
    EXPECT_EQ(rules::FaderOffset(1, 823), -1500);
    EXPECT_EQ(rules::FaderOffset(0, 823), -1500);
    EXPECT_EQ(rules::FaderOffset(0, 0), 0);
}

// Switching an offset on takes the fader's position as its reference; the
// offset then follows the fader from there.
TEST_F(RulesTest, FaderOffsetIsMeasuredFromThePositionItWasSwitchedOnAt)
{
    Set(39, 2, 0, 423);
    Set(260, 2, 0, 1);
    EXPECT_EQ(Get(361, 2, 0), 423);
    Set(39, 2, 0, 623);
    EXPECT_EQ(Get(260, 2, 1), 100);  // -10 dB over -20 dB, in 0.1 dB
}

// A recall-safe fader keeps the reference its offset was measured from; a
// recalled one is measured from its recalled position.
TEST_F(RulesTest, ARecallSafeFaderKeepsItsOffsetReference)
{
    Set(265, 0, 0, 1);
    SafeInput(6);
    for (uint32_t ch : {2u, 6u}) {
        Set(39, ch, 0, 423);
        Set(260, ch, 0, 1);
    }
    model.StoreCurrentSceneMemory(1);
    Set(39, 2, 0, 623);
    Set(39, 6, 0, 623);
    RecallScene(1);
    EXPECT_EQ(Get(39, 6, 0), 623);
    EXPECT_EQ(Get(361, 6, 0), 423);
    EXPECT_EQ(Get(361, 2, 0), 423);
}

// The five fader kinds with their offset, fader, reference and pair elements
// and a channel to test (an even one, the partner paired where the kind pairs).
struct OffsetRow {
    uint32_t offset, fader, reference, pair, channel, lastChannel;
};
constexpr OffsetRow kOffsetRows[] = {{260, 39, 361, 30, 2, 63},
                                     {261, 62, 362, 28, 22, 23},
                                     {262, 81, 363, 76, 6, 7},
                                     {263, 95, 364, 90, 0, 3},
                                     {264, 111, 365, 0, 6, 7}};

// Switching an offset on clears it and takes the fader (and a paired
// partner's) as the reference; moving the fader measures the offset; a
// recall puts the recalled fader that far from its stored position through
// the fader law, and with offsets switched off a recall clears them.
TEST_F(RulesTest, EveryFaderKindKeepsItsOffsetThroughASceneRecall)
{
    for (const OffsetRow& row : kOffsetRows) {
        SCOPED_TRACE(row.offset);
        model.ResetMixerMemory(nullptr);
        const uint32_t c = row.channel, p = Partner(c);
        std::vector<uint32_t> channels{c};
        if (row.pair != 0) {
            ASSERT_EQ(Set(row.pair, c, 0, 1), kOk);
            channels.push_back(p);
        }
        Set(265, 0, 0, 1);
        Set(row.fader, c, 0, 300);
        for (uint32_t ch : channels)
            Set(row.offset, ch, 1, 77);  // left over from earlier
        model.StoreCurrentSceneMemory(1);

        Set(row.fader, c, 0, 623);
        ASSERT_EQ(Set(row.offset, c, 0, 1), kOk);
        for (uint32_t ch : channels) {
            EXPECT_EQ(Get(row.offset, ch, 1), 0) << ch;
            EXPECT_EQ(Get(row.reference, ch, 0), 623) << ch;
        }
        if (row.pair != 0)
            Set(row.offset, p, 0, 1);
        Set(row.fader, c, 0, 423);
        for (uint32_t ch : channels)
            EXPECT_EQ(Get(row.offset, ch, 1), -100) << ch;  // 10 dB down, in 0.1 dB

        RecallScene(1);
        const int32_t moved = rules::FaderPositionForLevel(kFaderLaw[300] - 1000);
        ASSERT_EQ(moved, 211);
        for (uint32_t ch : channels) {
            EXPECT_EQ(Get(row.fader, ch, 0), moved) << ch;
            EXPECT_EQ(Get(row.reference, ch, 0), 300) << ch;
            EXPECT_EQ(Get(row.offset, ch, 1), -100) << ch;
        }

        Set(265, 0, 0, 0);
        RecallScene(1);
        for (uint32_t ch : channels) {
            EXPECT_EQ(Get(row.fader, ch, 0), 300) << ch;
            EXPECT_EQ(Get(row.offset, ch, 1), 0) << ch;
        }
    }
}

// A pair shares its offsets: linking a pair copies the first channel's to
// the second, resetting it clears both.
TEST_F(RulesTest, LinkingAPairCopiesItsFaderOffsetsAndResettingItClearsThem)
{
    for (const OffsetRow& row : kOffsetRows) {
        if (row.pair == 0)
            continue;
        SCOPED_TRACE(row.offset);
        const uint32_t c = row.channel, p = Partner(c);
        Set(row.offset, c, 0, 1);
        Set(row.offset, c, 1, -35);
        ASSERT_EQ(E(0).LinkPair(row.pair, c, p, false, kAllPlanes), kOk);
        EXPECT_EQ(Get(row.offset, p, 0), 1);
        EXPECT_EQ(Get(row.offset, p, 1), -35);
        ASSERT_EQ(E(0).LinkPair(row.pair, c, p, true, kAllPlanes), kOk);
        for (uint32_t ch : {c, p}) {
            EXPECT_EQ(Get(row.offset, ch, 0), 0) << ch;
            EXPECT_EQ(Get(row.offset, ch, 1), 0) << ch;
        }
    }
}

// The offsets are part of the setup record and so of a KX3B file; loading
// the record lets the faders measure offsets again.
TEST_F(RulesTest, FaderOffsetsTravelInTheSetupRecordOfAFile)
{
    int32_t sentinel = -41;
    for (const OffsetRow& row : kOffsetRows) {
        Set(row.offset, row.lastChannel, 0, 1);
        Set(row.offset, row.lastChannel, 1, sentinel--);
    }
    std::vector<uint8_t> setup(model.GetCollectionDataSize());
    unsigned size = unsigned(setup.size());
    ASSERT_TRUE(model.GetCollectionData(0, setup.data(), &size));
    IDataEncoder* encoder = model.CreateEncoder();
    ASSERT_TRUE(encoder->Start());
    encoder->AddCollectionData(0, 0, setup.data(), int(size));
    int length = 0;
    const auto* bytes = static_cast<const uint8_t*>(encoder->Finish(&length));
    const std::vector<uint8_t> file(bytes, bytes + length);
    encoder->Destroy();

    KX3BModel other;
    other.Memory().Element(265)->SetValueAndMark(0, 1, 1, kAllPlanes, CElement::kAutomatic);
    DataDecoder decoder;
    decoder.Start(file.data(), int(file.size()));
    std::uint16_t category = 0;
    std::int16_t index = 0;
    int recordSize = 0;
    const void* record = decoder.Next(&category, &index, &recordSize);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(other.AddCurrentData(category, index, unsigned(recordSize), record));
    EXPECT_EQ(other.Memory().Element(265)->GetValue(0, 1, CElement::kAutomatic), 0);  // offsets measured again
    sentinel = -41;
    for (const OffsetRow& row : kOffsetRows) {
        SCOPED_TRACE(row.offset);
        CElement& offset = *other.Memory().Element(row.offset);
        EXPECT_EQ(offset.GetValue(row.lastChannel, 0, CElement::kAutomatic), 1);
        EXPECT_EQ(offset.GetValue(row.lastChannel, 1, CElement::kAutomatic), sentinel--);
        EXPECT_EQ(offset.GetValue(row.lastChannel - 1, 0, CElement::kAutomatic), 0);
    }
}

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

// A command on channel 0 applies assignment entry n again: its target gets
// the entry's number; the command reads 0 afterwards.
TEST_F(RulesTest, AnAssignmentCommandMarksItsTarget)
{
    Set(161, 3, 2, 1);
    Set(161, 3, 3, 5);
    Set(367, 0, 0, 4);
    EXPECT_EQ(Get(164, 5, 0), 1);
    EXPECT_EQ(Get(164, 5, 1), 4);
    EXPECT_EQ(Get(164, 5, 2), 0);
    EXPECT_EQ(Get(367, 0, 0), 0);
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

TEST_F(RulesTest, ASceneBringsBackTheInputPatchItLinks)
{
    model.ResetMixerMemory(nullptr);
    Set(302, 1, 13, 1);  // the input patch is stored with each scene
    Set(132, 3, 0, 0x4B49434B);
    model.StoreCurrentSceneMemory(1);
    ASSERT_EQ(Get(15, 0, 0), 1);
    Set(132, 3, 0, 0x20202020);
    RecallScene(1);
    EXPECT_EQ(Get(132, 3, 0), 0x4B49434B);
    // With the link off the scene leaves the patch as it is.
    Set(15, 0, 0, 0);
    model.StoreCurrentSceneMemory(2);
    Set(132, 3, 0, 0x41414141);
    RecallScene(2);
    EXPECT_EQ(Get(132, 3, 0), 0x41414141);
}

TEST_F(RulesTest, SceneZeroWithTheUnitySwitchPutsInputFadersAtUnity)
{
    Set(146, 20, 0, 1);
    Set(39, 7, 0, 100);
    RecallScene(0);
    EXPECT_EQ(Get(39, 7, 0), 823);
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

TEST_F(RulesTest, AReturnPortServesOneDestinationAndSwitchesInserts)
{
    Set(126, 0, 0, 137);  // insert return of slot 0 to input 0
    EXPECT_EQ(Get(34, 0, 0), 1);
    Set(126, 1, 0, 137);  // and then to input 1: input 0 is disconnected
    EXPECT_EQ(Get(126, 0, 0), 0);
    EXPECT_EQ(Get(34, 0, 0), 0);
    EXPECT_EQ(Get(34, 1, 0), 1);
    Set(126, 1, 0, 5);  // a plain port: the insert goes off
    EXPECT_EQ(Get(34, 1, 0), 0);
}

// The slot map (368) and the merged return list (370) follow the patch; the
// reserve bytes of the records that hold no value stay untouched.
TEST_F(RulesTest, InsertPortsAreKeptInTheSlotMapAndTheMergedList)
{
    Set(126, 0, 0, 137);  // return of slot 0 to input 1
    EXPECT_EQ(Get(370, 0, 0), 1);  // input 1's insert
    Set(125, 0, 0, 121);  // slot 0's odd send port from input patch channel 0
    EXPECT_EQ(Get(368, 0, 0), 1);
    EXPECT_EQ(Get(368, 0, 1), 0);
    Set(125, 1, 0, 122);  // and its even side from channel 1
    EXPECT_EQ(Get(368, 0, 1), 2);
    EXPECT_EQ(Get(378, 0, 0), 0);
    EXPECT_EQ(Get(371, 0, 0), 0);
}

TEST_F(RulesTest, PairedPatchAssignmentsLiveInOnePatchWhileNotLinked)
{
    Set(127, 2, 0, 5);
    Set(135, 2, 0, 7);
    EXPECT_EQ(Get(127, 2, 0), 0);
    EXPECT_EQ(Get(135, 2, 0), 7);
}

TEST_F(RulesTest, APairedInputRecalledFromTheInitialChannelEntryIsSpreadHardLeftAndRight)
{
    Set(30, 4, 0, 1);
    Set(38, 4, 0, 1);  // the pair's pan mode, which the entry does not bring
    Set(38, 4, 1, 10);
    Set(38, 5, 1, 10);
    ASSERT_EQ(m.Library(3)->RecallEntry(0, 4, 0, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(38, 4, 1), E(38).GetMin(1, 4));
    EXPECT_EQ(Get(38, 5, 1), E(38).GetMax(1, 5));
    EXPECT_EQ(Get(38, 4, 0), 1);
    EXPECT_EQ(Get(38, 5, 0), 1);
}

// The pan mode and the attenuator and delay gang modes belong to the
// channel: a channel library entry brings the rest of the strip but not them.
TEST_F(RulesTest, AChannelEntryLeavesTheChannelItsPanAndGangModes)
{
    struct Case {
        uint32_t element, parameter;
        int32_t stored, own;
    };
    const Case cases[] = {{38, 0, 2, 1}, {40, 0, 1, 0}, {49, 1, 0, 1}};
    for (const Case& c : cases)
        rules::W(m.Elements(), c.element, 2, c.parameter, c.stored, kAllPlanes);
    Set(39, 2, 0, 500);
    CLibraryBase& lib = *m.Library(3);
    ASSERT_EQ(lib.StoreEntry(0, 2, 5, kAllPlanes, 0, false), kOk);
    for (const Case& c : cases)
        rules::W(m.Elements(), c.element, 6, c.parameter, c.own, kAllPlanes);
    ASSERT_EQ(lib.RecallEntry(0, 6, 5, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(39, 6, 0), 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.element << "/" << c.parameter);
        EXPECT_EQ(Get(c.element, 6, c.parameter), c.own);
        int32_t inEntry = -1;
        EXPECT_EQ(lib.GetValueFromEntry(5, c.element, c.parameter, 0, &inEntry), kOk);
        EXPECT_EQ(inEntry, c.stored);
    }
}

// An entry whose dynamics link the channel does not share is unpacked with
// the channel outside the group, then joins it: the group keeps its own
// settings, and the entry keeps its link number. A record handed in is
// recalled the same way and is only read.
TEST_F(RulesTest, AChannelEntryJoinsItsDynamicsGroupAfterItIsUnpacked)
{
    Set(44, 2, 0, 1);
    Set(45, 2, 2, 50);
    Set(44, 9, 0, 1);
    Set(45, 9, 2, 33);
    CLibraryBase& lib = *m.Library(3);
    ASSERT_EQ(lib.StoreEntry(0, 2, 5, kAllPlanes, 0, false), kOk);
    std::vector<uint8_t> record(lib.GetEntrySize());
    ASSERT_EQ(lib.GetEntryDataAsStored(5, record.data(), uint32_t(record.size())), kOk);
    const std::vector<uint8_t> handedIn = record;
    Set(44, 2, 0, 0);
    Set(25, 0, 0, 0x01);  // input dynamics group 1 on
    for (const bool fromEntry : {true, false}) {
        SCOPED_TRACE(fromEntry ? "entry" : "record");
        const uint32_t c = fromEntry ? 6 : 7;
        ASSERT_EQ(fromEntry ? lib.RecallEntry(0, c, 5, kAllPlanes, false)
                            : lib.SetCurrentImage(c, kAllPlanes, record.data(), uint32_t(record.size()), 0),
                  kOk);
        EXPECT_EQ(Get(44, c, 0), 1);
        EXPECT_EQ(Get(45, c, 2), 33);
        EXPECT_EQ(Get(45, 9, 2), 33);
    }
    int32_t link = -1;
    EXPECT_EQ(lib.GetValueFromEntry(5, 44, 0, 0, &link), kOk);
    EXPECT_EQ(link, 1);
    EXPECT_TRUE(lib.HasData(5, true));
    EXPECT_EQ(record, handedIn);
}

// A mix entry keeps the mix's delay gang mode; the initial entry sends a
// paired mix to stereo hard left and right.
TEST_F(RulesTest, APairedMixRecalledFromTheInitialOutputEntryIsSentHardLeftAndRight)
{
    Set(28, 4, 0, 1);
    Set(68, 5, 1, 1);
    ASSERT_EQ(m.Library(4)->RecallEntry(0, 5, 0, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(73, 4, 2), -63);
    EXPECT_EQ(Get(73, 5, 2), 63);
    EXPECT_EQ(Get(68, 5, 1), 1);
    // An unpaired mix takes the entry's send pan.
    Set(73, 8, 2, 20);
    ASSERT_EQ(m.Library(4)->RecallEntry(0, 8, 0, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(73, 8, 2), 0);
}

TEST_F(RulesTest, ARecallSafeInputAndItsPairedPartnerKeepTheirValues)
{
    Set(251, 4, 1, 1);  // input 4 recall-safe for everything
    Set(251, 4, 0, 1);
    Set(30, 4, 0, 1);   // then paired with input 5
    Set(39, 4, 0, 100);
    ASSERT_EQ(Get(39, 5, 0), 100);
    Set(39, 9, 0, 100);
    model.StoreCurrentSceneMemory(1);
    Set(39, 4, 0, 600);
    Set(39, 9, 0, 600);
    RecallScene(1);
    EXPECT_EQ(Get(39, 4, 0), 600);
    EXPECT_EQ(Get(39, 5, 0), 600);
    EXPECT_EQ(Get(39, 9, 0), 100);
    // The marks end with the recall: without the safe setting the scene's values return.
    Set(251, 4, 0, 0);
    RecallScene(1);
    EXPECT_EQ(Get(39, 4, 0), 100);
    EXPECT_EQ(Get(39, 5, 0), 100);
}

TEST_F(RulesTest, TimeCodesFollowTheFrameRate)
{
    Set(242, 0, 5, 0);
    Set(242, 0, 6, 0x0102031B);  // 01:02:03 frame 27
    Set(242, 0, 7, 0x01020319);  // frame 25
    Set(242, 0, 5, 4);           // 25 frames per second
    EXPECT_EQ(Get(242, 0, 6), 0x01020318);
    EXPECT_EQ(Get(242, 0, 7), 0x01020318);
    EXPECT_EQ(E(242).GetMax(6, 0), 0x173B3AFF + 25);  // 23:59:59:24
    EXPECT_EQ(E(242).GetMax(4, 0), 1);
}

// Sends kept by a safe mix: with bit 0x40 in its safe flags a mix keeps every
// input's send to it and the send pan of its pair; other flags leave them to
// the recall.
TEST_F(RulesTest, ASafeMixKeepsItsSendsOnlyWithTheSendBit)
{
    struct Case {
        int32_t flags;
        bool kept;
    };
    for (const Case c : {Case{0x40, true}, Case{0x01, false}, Case{0x00, false}}) {
        SCOPED_TRACE(c.flags);
        Set(252, 2, 0, 0);
        Set(54, 5, 11, 100);  // input 5, send level to mix 2
        Set(54, 5, 14, 100);  // and to mix 3
        Set(55, 5, 1, 10);    // send pan to mixes 2/3
        model.StoreCurrentSceneMemory(1);
        Set(54, 5, 11, 600);
        Set(54, 5, 14, 600);
        Set(55, 5, 1, -10);
        Set(252, 2, 1, c.flags);
        Set(252, 2, 0, 1);
        RecallScene(1);
        EXPECT_EQ(Get(54, 5, 11), c.kept ? 600 : 100);
        EXPECT_EQ(Get(55, 5, 1), c.kept ? -10 : 10);
        EXPECT_EQ(Get(54, 5, 14), 100);  // mix 3 is not safe
    }
}

// A pair whose one half is safe: dynamics links part, the safe half takes
// the attenuator gang mode the entry gives its partner.
TEST_F(RulesTest, APairSplitBySafetyUnlinksDynamicsAndFollowsTheEntrysGangMode)
{
    Set(41, 4, 0, 1);
    Set(41, 5, 0, 1);
    Set(40, 5, 0, 1);
    ASSERT_EQ(Get(40, 5, 0), 1);
    model.StoreCurrentSceneMemory(1);
    Set(40, 4, 0, 0);
    Set(40, 5, 0, 0);
    SafeInput(4);
    RecallScene(1);
    EXPECT_EQ(Get(41, 4, 0), 0);
    EXPECT_EQ(Get(41, 5, 0), 0);
    EXPECT_EQ(Get(40, 4, 0), 1);
    EXPECT_EQ(Get(40, 5, 0), 1);
}

// The pan mode of a pair whose one half (input 4) is safe, by the free
// half's mode in the entry (g) and now (m).
TEST_F(RulesTest, APairSplitBySafetySettlesThePanModes)
{
    struct Case {
        int32_t g, m;
        int32_t safeAfter, freeAfter;  // parameter 0 of inputs 4 and 5
    };
    const Case cases[] = {
        {1, 1, 1, 1},  // same, not 3: the safe half takes it
        {1, 2, 1, 1},  // differ, neither 3: the safe half is recalled too
        {3, 1, 2, 1},  // differ, one is 3: the free half keeps its mode
    };
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.g << "/" << c.m);
        // Raw writes: the pan mode rule would keep the two halves alike.
        auto raw = [&](uint32_t ch, int32_t v) { rules::W(m.Elements(), 38, ch, 0, v, kAllPlanes); };
        Set(251, 4, 0, 0);
        raw(4, 1);
        raw(5, c.g);
        model.StoreCurrentSceneMemory(1);
        raw(4, 2);
        raw(5, c.m);
        SafeInput(4);
        RecallScene(1);
        EXPECT_EQ(Get(38, 4, 0), c.safeAfter);
        EXPECT_EQ(Get(38, 5, 0), c.freeAfter);
    }
}

// A pair switch comes back with a scene only where the recall may change both
// channels: a safe setting covering the whole of input 5 keeps the pair of
// inputs 4 and 5 as it is; one covering only the EQ does not.
TEST_F(RulesTest, APairSwitchIsRecalledOnlyWhereBothChannelsMayChange)
{
    struct Case {
        int32_t safeFlags;  // input 5's safe setting (0: not safe)
        int32_t pairAfter;
    };
    for (const Case c : {Case{0, 1}, Case{1, 0}, Case{4, 1}}) {
        SCOPED_TRACE(c.safeFlags);
        Set(251, 5, 0, 0);
        Set(30, 4, 0, 1);
        model.StoreCurrentSceneMemory(1);
        Set(30, 4, 0, 0);
        ASSERT_EQ(Get(30, 5, 0), 0);
        if (c.safeFlags != 0) {
            Set(251, 5, 1, c.safeFlags);
            Set(251, 5, 0, 1);
        }
        RecallScene(1);
        EXPECT_EQ(Get(30, 4, 0), c.pairAfter);
        EXPECT_EQ(Get(30, 5, 0), c.pairAfter);
    }
}

// Within a safe or focused channel the flag bits choose what is kept: an
// EQ-only safe input keeps its EQ and takes the scene's fader. Focus comes
// with the scene: focus on and covering every channel but input 7 recalls
// input 8 and leaves input 7 as it is.
TEST_F(RulesTest, SafeAndFocusSettingsKeepOnlyWhatTheyCover)
{
    const int32_t eqLow = E(48).GetMin(5, 5), eqHigh = E(48).GetMax(5, 5);
    auto strips = [&](int32_t fader, int32_t eq) {
        for (uint32_t ch : {5u, 7u, 8u})
            Set(39, ch, 0, fader);
        Set(48, 5, 5, eq);
    };
    strips(100, eqLow);
    Set(5, 0, 1, 1);
    Set(6, 7, 0, 0);
    Set(5, 0, 0, 1);
    model.StoreCurrentSceneMemory(1);
    strips(600, eqHigh);
    Set(251, 5, 1, 4);
    Set(251, 5, 0, 1);
    RecallScene(1);
    EXPECT_EQ(Get(39, 5, 0), 100);
    EXPECT_EQ(Get(48, 5, 5), eqHigh);
    EXPECT_EQ(Get(39, 7, 0), 600);
    EXPECT_EQ(Get(39, 8, 0), 100);
}

// With the word clock substitution on, an input patch entry is stored from
// the sources themselves and recalled into them; the substituted view is
// rebuilt afterwards.
TEST_F(RulesTest, PatchEntriesHoldTheSourcesNotTheirSubstitutes)
{
    auto raw = [&](uint32_t el, uint32_t ch, int32_t v) { rules::W(m.Elements(), el, ch, 0, v, kAllPlanes); };
    raw(125, 0, 5);
    raw(272, 5, 9);
    raw(272, 7, 7);
    Set(271, 0, 0, 1);
    ASSERT_EQ(Get(125, 0, 0), 9);
    CLibraryBase* patches = m.Library(1);
    const uint32_t n = patches->GetLastPresetEntry() + 1;
    ASSERT_EQ(patches->StoreEntry(0, 0, n, kAllPlanes, 0, false), kOk);
    int32_t stored = 0;
    ASSERT_EQ(patches->GetValueFromEntry(n, 125, 0, 0, &stored), kOk);
    EXPECT_EQ(stored, 5);
    EXPECT_EQ(Get(125, 0, 0), 9);
    Set(271, 0, 0, 0);
    raw(125, 0, 7);
    Set(271, 0, 0, 1);
    ASSERT_EQ(Get(125, 0, 0), 7);
    ASSERT_EQ(patches->RecallEntry(0, 0, n, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(125, 0, 0), 9);
    Set(271, 0, 0, 0);
    EXPECT_EQ(Get(125, 0, 0), 5);
}

// A patch recall rebuilds the insert slot map from the recalled sources.
TEST_F(RulesTest, APatchRecallRebuildsTheInsertSlotMap)
{
    auto raw = [&](uint32_t el, uint32_t ch, uint32_t q, int32_t v) {
        rules::W(m.Elements(), el, ch, q, v, kAllPlanes);
    };
    raw(125, 3, 0, 121);  // input 4 takes insert send port 121
    CLibraryBase* patches = m.Library(1);
    const uint32_t n = patches->GetLastPresetEntry() + 1;
    ASSERT_EQ(patches->StoreEntry(0, 0, n, kAllPlanes, 0, false), kOk);
    raw(125, 3, 0, 0);
    raw(368, 0, 0, 0);
    raw(368, 0, 1, 7);
    ASSERT_EQ(patches->RecallEntry(0, 0, n, kAllPlanes, false), kOk);
    EXPECT_EQ(Get(368, 0, 0), 4);
    EXPECT_EQ(Get(368, 0, 1), 0);
}

// An effect entry takes the rack's title, which the entry's parameters leave
// out, and a recall names the rack it goes to after the entry.
TEST_F(RulesTest, AnEffectEntryCarriesTheRacksTitle)
{
    const int32_t words[4] = {0x48616C6C, 0x20526576, 0x2053656E, 0x74696E6C};  // "Hall Rev Sentinl"
    for (uint32_t q = 0; q < 4; ++q)
        Set(118, 2, q, words[q]);
    CLibraryBase* effects = m.Library(10);
    const uint32_t n = effects->GetLastPresetEntry() + 1;
    ASSERT_EQ(effects->StoreEntry(0, 2, n, kAllPlanes, 0, false), kOk);
    char title[17] = {};
    ASSERT_EQ(effects->GetTitle(n, title), kOk);
    EXPECT_EQ(std::string(title, 16), "Hall Rev Sentinl");
    ASSERT_EQ(effects->RecallEntry(0, 5, n, kAllPlanes, false), kOk);
    for (uint32_t q = 0; q < 4; ++q)
        EXPECT_EQ(Get(118, 5, q), words[q]) << q;
}

} // namespace
} // namespace kx3b
