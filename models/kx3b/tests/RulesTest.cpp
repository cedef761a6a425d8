// The KX3B console's memory rules as the model runs them: the fader law,
// limits that follow other values, the rule dispatch, pairs and links.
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
using rules::kFaderLaw;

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

// How a write reaches the related rule its element's descriptor names: the
// rule may move the write to another element, whose own rule then is not
// asked; an index of 0 or past the table, or a value already held, asks none.
namespace framework {
int g_calls = 0;
bool MoveTo319(ElementTable, ValueRecord* r, uint32_t)
{
    r->elementId = 319;
    r->channel = 0;
    r->parameter = 1;
    return true;
}
bool Count(ElementTable, ValueRecord*, uint32_t)
{
    ++g_calls;
    return true;
}
bool Refuse(ElementTable, ValueRecord*, uint32_t)
{
    ++g_calls;
    return false;
}
} // namespace framework

TEST(RuleDispatch, TheDescriptorsRelatedRuleDecidesTheWrite)
{
    using namespace framework;
    struct Case {
        const char* what;
        uint32_t index;       // the related rule element 332 names
        int32_t value;        // written to element 332 channel 2
        Status status;
        int32_t at332, at319; // then held by 332 channel 2 and by 319 parameter 1
        int calls;
    };
    const Case cases[] = {
        {"moved to another element", 1, 5, kOk, 0, 5, 0},
        {"refused", 3, 5, kUnchanged, 0, 0, 1},
        {"value already held", 3, 0, kUnchanged, 0, 0, 0},
        {"index 0", 0, 6, kOk, 6, 0, 0},
        {"index past the table", 200, 7, kOk, 7, 0, 0},
    };
    RelatedProc procs[rules::kRelatedProcCount] = {};
    procs[1] = MoveTo319;
    procs[2] = Count;
    procs[3] = Refuse;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestTable t;
        t.table.related = {procs, rules::kRelatedProcCount};
        uint32_t* d332 = t.Descriptor(332);
        d332[1] = (d332[1] & 0xFFFF) | (c.index << 16);
        uint32_t* d319 = t.Descriptor(319);
        d319[1] = (d319[1] & 0xFFFF) | (2u << 16);
        MemoryStore store(&t.table);
        CMixerMemory& mem = store.Memory();
        g_calls = 0;
        EXPECT_EQ(mem.Element(332)->SetValueCore(2, 0, c.value, kAllPlanes, CElement::kAutomatic), c.status);
        EXPECT_EQ(mem.Element(332)->GetValue(2, 0, CElement::kAutomatic), c.at332);
        EXPECT_EQ(mem.Element(319)->GetValue(0, 1, CElement::kAutomatic), c.at319);
        EXPECT_EQ(g_calls, c.calls);
    }
}

// Limits by the values they follow: each case writes the values raw, then
// reads one bound of one element parameter.
TEST_F(RulesTest, LimitsThatFollowOtherValues)
{
    struct Write {
        uint32_t element, channel, parameter;
        int32_t value;
    };
    struct Case {
        const char* what;
        std::vector<Write> writes;
        uint32_t element, channel, parameter;
        bool maximum;
        int32_t bound;
    };
    const Case cases[] = {
        {"count less one", {{354, 0, 6, 4}}, 354, 0, 4, true, 3},
        {"count 0", {{354, 0, 6, 0}}, 354, 0, 5, true, 0},
        {"six", {}, 354, 0, 8, true, 6},
        {"slot kind 3", {{354, 0, 1, 3}}, 354, 0, 9, true, 24},
        {"slot kind 6", {{354, 0, 1, 6}}, 354, 0, 9, true, 48},
        {"command list 164", {}, 367, 2, 0, true, 56},
        {"command list 166", {}, 367, 3, 0, true, 100},
        {"target by type 1", {{164, 3, 0, 1}}, 164, 3, 1, true, 12},
        {"second target by type 1", {{164, 3, 0, 1}}, 164, 3, 2, true, 12},
        {"target by type 3", {{164, 3, 0, 3}}, 164, 3, 1, true, 1},
        {"second target by type 3", {{164, 3, 0, 3}}, 164, 3, 2, true, 0},
        {"GEQ range 3 low", {{115, 2, 3, 3}}, 115, 2, 15, false, -240},
        {"GEQ range 3 high", {{115, 2, 3, 3}}, 115, 2, 4, true, 0},
        {"GEQ range 2", {{115, 2, 3, 2}}, 115, 2, 4, false, -60},
        {"GEQ other range", {{115, 2, 3, 0}}, 115, 2, 4, true, 150},
        {"gate floor with key-in", {{42, 3, 7, 1}}, 42, 3, 12, false, -540},
        {"gate floor", {{42, 3, 7, 0}}, 42, 3, 12, false, -720},
        {"294 channel 4", {}, 294, 4, 0, true, 2},
        {"294 channel 8", {}, 294, 8, 0, true, 3},
        {"294 channel 5", {}, 294, 5, 0, true, 0},
        {"scene numbers", {}, 302, 0, 0, true, 500},
        {"patch numbers", {}, 302, 2, 1, true, 99},
        {"EQ numbers from 1", {}, 302, 5, 0, false, 1},
        {"channel numbers from 0", {}, 302, 3, 0, false, 0},
        {"monitor link 2", {}, 147, 2, 0, true, 7},
        {"monitor link 7", {}, 147, 7, 0, true, 1},
        {"monitor link 0", {}, 147, 0, 0, true, 2},
        {"146 channel 22", {}, 146, 22, 0, true, 0},
        {"146 channel 21", {}, 146, 21, 0, true, 1},
        {"input channel library", {}, 302, 3, 7, true, 64},
        {"output library, matrices", {{302, 4, 8, 1}}, 302, 4, 7, true, 8},
        {"output library kinds", {}, 302, 4, 8, true, 2},
        {"scene edit undo entry", {}, 302, 0, 12, true, 500},
        {"scene recall undo entry", {}, 302, 0, 6, true, 500},
        {"scene store undo entry", {}, 302, 0, 5, true, 500},
        {"patch recall undo entry", {}, 302, 1, 6, true, 99},
        {"patch keeps no store undo", {}, 302, 1, 5, true, 0},
        {"patch keeps no edit undo", {}, 302, 1, 12, true, 0},
        {"scene library entries", {}, 292, 0, 0, true, 501},
        {"input EQ library entries, from 1", {}, 292, 5, 0, true, 199},
        {"no library", {}, 292, 12, 0, true, 0},
        {"event 1 with argument 2", {{166, 0, 0, 1}, {166, 0, 1, 2}}, 166, 0, 2, true, 500},
        {"event 1 otherwise", {{166, 0, 0, 1}, {166, 0, 1, 1}}, 166, 0, 2, true, 0},
        {"event 1 first argument", {{166, 0, 0, 1}}, 166, 0, 1, true, 2},
        {"event 7 minimum", {{166, 0, 0, 7}, {166, 0, 1, 0}}, 166, 0, 2, false, 1},
        {"event 7 maximum", {{166, 0, 0, 7}, {166, 0, 1, 0}}, 166, 0, 2, true, 199},
        {"event 21 by argument", {{166, 0, 0, 21}, {166, 0, 1, 3}}, 166, 0, 2, true, 19},
        {"event 25 by argument", {{166, 0, 0, 25}, {166, 0, 1, 2}}, 166, 0, 2, true, 127},
        {"event 26 in range", {{166, 0, 0, 26}, {166, 0, 1, 30}}, 166, 0, 2, true, 127},
        {"event 26 out of range", {{166, 0, 0, 26}, {166, 0, 1, 20}}, 166, 0, 2, true, 0},
        {"event 28 table", {{166, 0, 0, 28}, {166, 0, 1, 9}}, 166, 0, 2, true, 10},
        {"event 34 table", {{166, 0, 0, 34}, {166, 0, 1, 1}}, 166, 0, 2, true, 11},
        {"event 14 always", {{166, 0, 0, 14}, {166, 0, 1, 3}}, 166, 0, 2, true, 199},
        {"event past the table", {{166, 0, 0, 40}}, 166, 0, 2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Write& w : c.writes)
            Raw(w.element, w.channel, w.parameter, w.value);
        CElement& x = E(c.element);
        EXPECT_EQ(c.maximum ? x.GetMax(c.parameter, c.channel) : x.GetMin(c.parameter, c.channel), c.bound);
    }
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
    Set(55, 10, 1, 20);  // input 10's send pan to mixes 3/4
    Set(28, 3, 0, 0);
    EXPECT_EQ(Get(55, 10, 1), 0);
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
    // With the group switched off nothing is shared, but joining still copies.
    Set(25, 0, 0, 0);
    Set(45, 5, 2, 44);
    EXPECT_EQ(Get(45, 9, 2), 33);
    Set(44, 20, 0, 1);
    EXPECT_EQ(Get(45, 20, 2), 44);
}

// A value written into a linked group reaches every member and, through
// paired members, the partners' groups, each group once even when the pairs
// close a ring; a partner's group counts whether or not it is switched on.
TEST_F(RulesTest, LinkGroupsJoinedThroughPairsAreWalkedOnce)
{
    const rules::LinkRow row{26, 2, 1, {115}, {116}, {114}};
    Raw(26, 0, 2, 0x01);  // group 1 on, groups 2 and 3 off
    const int32_t links[] = {1, 2, 2, 1, 3, 1, 0, 0, 0, 0, 1, 2, 3};  // 5 is in group 1, its partner 4 unpaired
    for (uint32_t ch = 0; ch < std::size(links); ++ch)
        Raw(115, ch, 0, links[ch]);
    for (uint32_t ch = 0; ch < 4; ++ch)
        Raw(114, ch, 0, 1);  // channels 0-3 in pairs: 0/1 joins groups 1 and 2, 2/3 closes the ring
    Raw(114, 10, 0, 1);
    for (uint32_t ch = 0; ch < 14; ++ch)
        Raw(116, ch, 5, 0);
    const ValueRecord r{116, 0, 5, 17};
    rules::LinkPropagateThroughPairs(m.Elements(), &r, kAllPlanes, row, 114);
    for (uint32_t ch = 1; ch < 14; ++ch)
        EXPECT_EQ(Get(116, ch, 5), (ch <= 3 || ch == 5 || ch == 10 || ch == 11) ? 17 : 0) << ch;
    // With the record's own group off nothing is propagated.
    Raw(26, 0, 2, 0x02);
    const ValueRecord off{116, 0, 5, 9};
    rules::LinkPropagateThroughPairs(m.Elements(), &off, kAllPlanes, row, 114);
    EXPECT_EQ(Get(116, 3, 5), 17);
}

// Link numbers run from 1 to 8 in each of the four channel-strip groups: a
// change of one member reaches the members of its number in every kind of the
// row, not those of another number, and only while its group is switched on.
TEST_F(ShapedRulesTest, NumberedLinkGroupsShareTheirMembersSettings)
{
    struct Member {
        uint32_t link, channel, data;
    };
    struct Case {
        const char* name;
        uint32_t switchElement, switchParameter, parameter;
        int32_t group;
        Member members[3];
        Member outsider;  // holds the next number
    };
    const Case cases[] = {
        {"input dynamics", 25, 0, 2, 3, {{44, 5, 45}, {44, 9, 45}, {44, 40, 45}}, {44, 12, 45}},
        {"input EQ", 25, 1, 7, 8, {{46, 3, 48}, {46, 30, 48}, {46, 63, 48}}, {46, 20, 48}},
        {"output dynamics", 26, 0, 2, 5, {{64, 2, 65}, {83, 1, 84}, {97, 0, 98}}, {64, 10, 65}},
        // Mixes and stereo outputs take EQ groups 1-6, matrices 7 and 8.
        {"output EQ", 26, 1, 7, 6, {{99, 2, 100}, {66, 4, 67}, {66, 10, 67}}, {85, 3, 86}},
        {"matrix EQ", 26, 1, 7, 8, {{85, 6, 86}, {85, 1, 86}, {85, 7, 86}}, {85, 3, 86}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(c.switchElement, 0, c.switchParameter, 1 << (c.group - 1));
        for (const Member& x : c.members)
            ASSERT_EQ(Set(x.link, x.channel, 0, c.group), kOk) << x.link << "/" << x.channel;
        ASSERT_EQ(Get(c.members[2].link, c.members[2].channel, 0), c.group);
        Set(c.outsider.link, c.outsider.channel, 0, c.group == 8 ? 7 : c.group + 1);
        const int32_t before = Get(c.outsider.data, c.outsider.channel, c.parameter);
        Set(c.members[0].data, c.members[0].channel, c.parameter, 33);
        for (const Member& x : c.members)
            EXPECT_EQ(Get(x.data, x.channel, c.parameter), 33) << x.data << "/" << x.channel;
        EXPECT_EQ(Get(c.outsider.data, c.outsider.channel, c.parameter), before);
        // Switched off, the group shares nothing.
        Set(c.switchElement, 0, c.switchParameter, 0);
        Set(c.members[0].data, c.members[0].channel, c.parameter, 34);
        EXPECT_EQ(Get(c.members[1].data, c.members[1].channel, c.parameter), 33);
    }
    // A number beyond the eight groups is brought into range.
    Set(44, 0, 0, 9);
    EXPECT_EQ(Get(44, 0, 0), 8);
}

// Link numbers belong to the scene: a scene written into a file and read by
// another console brings them back.
TEST_F(ShapedRulesTest, LinkNumbersTravelInTheSceneOfAFile)
{
    Set(25, 0, 1, 0x80);
    Set(46, 61, 0, 8);
    Set(99, 3, 0, 6);
    std::vector<uint8_t> scene(model.GetLibraryDataSize(0));
    unsigned size = unsigned(scene.size());
    ASSERT_TRUE(model.GetCurrentData(0, CurrentCopyEntry, scene.data(), &size));
    IDataEncoder* encoder = model.CreateEncoder();
    ASSERT_TRUE(encoder->Start());
    encoder->AddSceneData(CurrentCopyEntry, scene.data(), int(size));
    int length = 0;
    const auto* bytes = static_cast<const uint8_t*>(encoder->Finish(&length));
    const std::vector<uint8_t> file(bytes, bytes + length);
    encoder->Destroy();

    KX3BModel other;
    DataDecoder decoder;
    decoder.Start(file.data(), int(file.size()));
    std::uint16_t category = 0;
    std::int16_t index = 0;
    int recordSize = 0;
    const void* record = decoder.Next(&category, &index, &recordSize);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(other.AddCurrentData(category, index, unsigned(recordSize), record));
    CMixerMemory& o = other.Memory();
    EXPECT_EQ(o.Element(25)->GetValue(0, 1, CElement::kAutomatic), 0x80);
    EXPECT_EQ(o.Element(46)->GetValue(61, 0, CElement::kAutomatic), 8);
    EXPECT_EQ(o.Element(99)->GetValue(3, 0, CElement::kAutomatic), 6);
    EXPECT_EQ(o.Element(99)->GetValue(2, 0, CElement::kAutomatic), 0);
}

} // namespace
} // namespace kx3b
