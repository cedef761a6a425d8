// The KX3B console's memory rules as the model runs them: limits, pairs and
// links, structure, effects, head amps, system values and recall.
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
    // A raw write: no limits, no rules.
    void Raw(uint32_t el, uint32_t ch, uint32_t p, int32_t v) { rules::W(m.Elements(), el, ch, p, v, kAllPlanes); }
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

// Rules that need the elements' shapes: reads check the element's channels
// and words, so a value the element cannot hold reads 0.
struct ShapedRulesTest : RulesTest {
    int32_t Get(uint32_t el, uint32_t ch, uint32_t p) { return rules::G(m.Elements(), el, ch, p); }
};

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

// The graphic EQ flat command flattens every channel of the link group and
// is itself never stored; channels outside the group keep their bands.
TEST_F(RulesTest, GraphicEqFlatFlattensTheLinkGroup)
{
    Set(26, 0, 2, 1 << 2);  // GEQ link group 3 on
    Raw(115, 2, 0, 3);
    Raw(115, 5, 0, 3);
    for (uint32_t ch : {2u, 5u, 7u}) {
        Raw(115, ch, 10, 50);
        Raw(115, ch, 34, -30);
    }
    EXPECT_EQ(Set(115, 2, 2, 1), kUnchanged);
    EXPECT_EQ(Get(115, 2, 2), 0);
    for (uint32_t ch : {2u, 5u}) {
        EXPECT_EQ(Get(115, ch, 10), 0) << ch;
        EXPECT_EQ(Get(115, ch, 34), 0) << ch;
    }
    EXPECT_EQ(Get(115, 7, 10), 50);
    // A narrower range brings the group's bands into it.
    Raw(115, 2, 12, 100);
    Raw(115, 5, 12, 100);
    Set(115, 2, 3, 2);
    EXPECT_EQ(Get(115, 2, 12), 60);
    EXPECT_EQ(Get(115, 5, 3), 2);
    EXPECT_EQ(Get(115, 5, 12), 60);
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

TEST_F(RulesTest, ASceneBringsBackTheInputPatchItLinks)
{
    model.ResetMixerMemory(nullptr);
    Set(302, 1, 13, 1);  // the input patch is marked edited
    Set(132, 3, 0, 0x4B49434B);
    model.StoreCurrentSceneMemory(1);
    ASSERT_EQ(Get(15, 0, 0), 1);
    Set(132, 3, 0, 0x20202020);
    RecallScene(1);
    EXPECT_EQ(Get(132, 3, 0), 0x4B49434B);
    // Element 302 parameter 13 is the patch library's edited mark: every store
    // and recall of the patch clears it, and the link switch itself marks
    // nothing. A scene stored with the patch unedited stores no patch entry
    // and keeps the link as it stands, so a link switched off stays off.
    ASSERT_EQ(Get(302, 1, 13), 0);
    ASSERT_EQ(Set(15, 0, 0, 0), kOk);
    EXPECT_EQ(Get(15, 0, 0), 0);
    model.StoreCurrentSceneMemory(2);
    ASSERT_EQ(Get(15, 0, 0), 0);
    ASSERT_EQ(Get(15, 0, 1), 2);
    // With the link off the patch goes back to its current entry (1, stored
    // with scene 1), dropping what was edited since ...
    ASSERT_EQ(Get(302, 1, 1), 1);
    Set(132, 3, 0, 0x41414141);
    RecallScene(2);
    EXPECT_EQ(Get(132, 3, 0), 0x4B49434B);
    EXPECT_EQ(Get(15, 0, 0), 0);
    // ... but a recall for a conversion leaves the patch and the scene's link
    // as they are, whatever the current entry.
    Set(132, 3, 0, 0x41414141);
    Raw(302, 1, 1, 0);
    model.SetCurrentSceneMemory(2);
    EXPECT_EQ(Get(132, 3, 0), 0x41414141);
    EXPECT_EQ(Get(15, 0, 1), 2);
}

// An edit of the patch marks it, and the next scene store keeps the edit in
// the first free patch entry and links it, even where the link was off.
TEST_F(RulesTest, AnEditedPatchIsStoredAndLinkedWithTheScene)
{
    model.ResetMixerMemory(nullptr);
    Set(302, 1, 13, 1);
    model.StoreCurrentSceneMemory(1);
    ASSERT_EQ(Get(15, 0, 1), 2);
    Set(15, 0, 0, 0);
    ASSERT_EQ(Get(302, 1, 13), 0);
    Set(132, 3, 0, 0x41414141);
    ASSERT_EQ(Set(125, 3, 0, 1), kOk);  // an input takes another port
    EXPECT_EQ(Get(302, 1, 13), 1);
    const uint32_t free = m.Library(1)->FindFirstFreeEntry();
    ASSERT_FALSE(m.Library(1)->HasData(free, false));
    model.StoreCurrentSceneMemory(2);
    EXPECT_EQ(Get(15, 0, 0), 1);
    EXPECT_EQ(Get(15, 0, 1), int32_t(free) + 1);
    EXPECT_TRUE(m.Library(1)->HasData(free, false));
    EXPECT_EQ(Get(302, 1, 13), 0);
    Set(132, 3, 0, 0x20202020);
    RecallScene(2);
    EXPECT_EQ(Get(132, 3, 0), 0x41414141);
}

// A scene recall recalls the libraries it links without their own events;
// only the scene's event for each linked recall is posted, and the switch
// is as it was afterwards.
TEST_F(RulesTest, LinkedLibrariesAreRecalledWithoutTheirOwnEvents)
{
    model.ResetMixerMemory(nullptr);
    Set(302, 1, 13, 1);
    model.StoreCurrentSceneMemory(1);
    ASSERT_EQ(Get(15, 0, 0), 1);
    m.SetCallbacksOn(true);
    CLibraryBase& patch = *m.Library(1);
    for (bool eventsBefore : {true, false}) {
        SCOPED_TRACE(eventsBefore);
        patch.SetLibraryEventsOn(eventsBefore);
        std::vector<uint32_t> patchEvents, sceneEvents, linked;
        bool eventsAtLink = true;
        m.Callbacks().Clear();
        m.Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) {
            if (ev.event == 42) {
                linked.push_back(ev.words[0]);
                eventsAtLink = patch.AreLibraryEventsOn();
            } else if (ev.event == 29 || ev.event == 1) {  // a library's recall begins, ends
                (ev.words[0] == 0 ? sceneEvents : patchEvents).push_back(ev.words[0]);
            }
        });
        RecallScene(1);
        EXPECT_EQ(linked, std::vector<uint32_t>({1, 2, 11}));
        EXPECT_FALSE(eventsAtLink);
        EXPECT_TRUE(patchEvents.empty());
        EXPECT_EQ(patch.AreLibraryEventsOn(), eventsBefore);
        EXPECT_EQ(!sceneEvents.empty(), eventsBefore);
    }
}

// The scene library's status keeps the entry its recall undo is for, past
// entry 0.
TEST_F(RulesTest, ASceneRecallKeepsItsUndoEntry)
{
    model.StoreCurrentSceneMemory(9);
    model.SetCurrentSceneMemory(9);
    EXPECT_EQ(Get(302, 0, 1), 9);
    EXPECT_EQ(Get(302, 0, 6), 9);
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

// Moving a destination from one insert send to another leaves the old slot
// side with the next destination still using it, or 0.
TEST_F(RulesTest, AnInsertSendKeepsTheDestinationsThatStillUseIt)
{
    Set(125, 0, 0, 121);  // slot 0, side 0
    Set(125, 3, 0, 121);
    EXPECT_EQ(Get(368, 0, 0), 4);
    Set(125, 3, 0, 123);  // to slot 1, side 0
    EXPECT_EQ(Get(368, 0, 0), 1);
    EXPECT_EQ(Get(368, 1, 0), 4);
    Set(125, 0, 0, 125);  // to slot 2
    EXPECT_EQ(Get(368, 0, 0), 0);
    EXPECT_EQ(Get(368, 2, 0), 1);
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
        auto raw = [&](uint32_t ch, int32_t v) { Raw(38, ch, 0, v); };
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

// Leaving edit mode keeps the scene store undo only when no scene was stored
// over and no store undone while editing; a store before editing counts not.
TEST(EditMode, AStoreUndoOutlivesEditingOnlyWhenEditingLeftTheStoresAlone)
{
    struct Case {
        const char* what;
        bool storeOverBefore, storeOverWhile, undoWhile;
        int32_t undoBit;  // bit 0 of element 302 parameter 4 once editing ends
    };
    const Case cases[] = {
        {"stored over before editing", true, false, false, 1},
        {"stored over while editing", false, true, false, 0},
        {"store undone while editing", true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KX3BModel model;
        CMixerMemory& m = model.Memory();
        CLibraryBase& scenes = *m.Library(0);
        auto set = [&](uint32_t el, uint32_t p, int32_t v) {
            m.Element(el)->SetValueAndMark(0, p, v, kAllPlanes, CElement::kAutomatic);
        };
        ASSERT_EQ(scenes.StoreEntry(0, 0, 10, kAllPlanes, 0, false), kOk);
        if (c.storeOverBefore)
            ASSERT_EQ(scenes.StoreEntry(0, 0, 10, kAllPlanes, 0, false), kOk);
        scenes.SetEdited(true);
        set(287, 42, 1);
        EXPECT_FALSE(scenes.GetStoredOverData());
        EXPECT_FALSE(scenes.GetStoreUndone());
        EXPECT_FALSE(scenes.GetEdited());
        if (c.storeOverWhile)
            ASSERT_EQ(scenes.StoreEntry(0, 0, 10, kAllPlanes, 0, false), kOk);
        if (c.undoWhile)
            ASSERT_EQ(scenes.UndoStore(kAllPlanes), kOk);
        EXPECT_EQ(m.Element(302)->GetValue(0, 4, CElement::kAutomatic) & 1, 1);
        set(287, 42, 0);
        EXPECT_EQ(m.Element(302)->GetValue(0, 4, CElement::kAutomatic) & 1, c.undoBit);
    }
}

// The patch usage counters are not rebuilt while a patch library recalls an
// entry or writes a record into the memory, nor while the global paste runs:
// each leaves them to its own recount, or to the next patch change. A probe
// changes a source behind the rules' back and asks for a recount from the
// event each of them posts while at work.
TEST(PatchUsage, NotRecountedWhileAPatchLibraryOrTheGlobalPasteIsAtWork)
{
    constexpr int32_t kPort = 150;
    struct Case {
        const char* what;
        uint32_t event;  // 0: none, the probe runs on its own
        void (*run)(CMixerMemory&);
        int32_t counted;
    };
    const Case cases[] = {
        {"nothing at work", 0, [](CMixerMemory&) {}, 1},
        {"output patch recalling an entry", 1,
         [](CMixerMemory& m) { ASSERT_EQ(m.Library(2)->RecallEntry(0, 0, 0, kAllPlanes, false), kOk); }, 0},
        {"input patch writing a record", 37,
         [](CMixerMemory& m) {
             CLibraryBase& patches = *m.Library(1);
             std::vector<uint8_t> record(patches.GetEntrySize());
             ASSERT_EQ(patches.GetCurrentImage(0, 0, record.data(), uint32_t(record.size())), kOk);
             ASSERT_EQ(patches.SetCurrentImage(0, kAllPlanes, record.data(), uint32_t(record.size()), 0), kOk);
         },
         0},
        {"global paste", 25,
         [](CMixerMemory& m) {
             ASSERT_EQ(m.Library(0)->StoreEntry(0, 0, 5, kAllPlanes, 0, false), kOk);
             ASSERT_EQ(m.GlobalPaste().Prepare(), kOk);
             ASSERT_EQ(m.GlobalPaste().Paste(1, 5, kAllPlanes), kOk);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KX3BModel model;
        CMixerMemory& m = model.Memory();
        ElementTable e = m.Elements();
        ASSERT_EQ(rules::G(e, 343, kPort, 0), 0);
        int32_t seen = -1;
        auto probe = [&] {
            rules::W(e, 125, 0, 0, kPort, kAllPlanes);
            rules::RecountPatchUsage(e);
            seen = rules::G(e, 343, kPort, 0);
        };
        m.SetCallbacksOn(true);
        m.SetRecallEvent(true);
        m.Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) {
            if (ev.event == c.event && seen < 0)
                probe();
        });
        c.run(m);
        if (c.event == 0)
            probe();
        EXPECT_EQ(seen, c.counted);
    }
}

// The model's own table, with a value rule of the test's own in the row
// that no word names (21) given to the listed words.
struct RulesTableWithValueRule {
    static constexpr uint8_t kRow = 21;
    std::vector<uint32_t> elements;
    std::vector<data::ParamInfoRow> info;
    std::vector<ExceptionProc> exceptions;
    ModelTable table = rules::Kx3bModelTable();

    RulesTableWithValueRule(ExceptionProc rule, std::initializer_list<std::pair<uint32_t, uint32_t>> words)
    {
        const uint32_t count = table.elements[0];
        std::vector<size_t> start(count);
        size_t at = 1;
        uint32_t infoCount = 0;
        for (uint32_t id = 0; id < count; ++id) {
            start[id] = at;
            const uint32_t params = table.elements[at + 2] & 0xFFFF;
            for (uint32_t p = 0; p < params; ++p)
                infoCount = std::max(infoCount, (table.elements[at + 3 + p] & 0xFFFF) + 1);
            at += 3 + params;
        }
        elements.assign(table.elements, table.elements + at);
        info.assign(table.paramInfo, table.paramInfo + infoCount);
        exceptions.assign(table.exceptions.procs, table.exceptions.procs + table.exceptions.count);
        EXPECT_EQ(exceptions.at(kRow), nullptr);
        exceptions[kRow] = rule;
        for (auto [element, word] : words) {
            uint32_t& w = elements[start[element] + 3 + word];
            data::ParamInfoRow row = info[w & 0xFFFF];
            row.exceptionProc = kRow;
            w = (w & 0xFFFF0000u) | uint32_t(info.size());
            info.push_back(row);
        }
        table.elements = elements.data();
        table.paramInfo = info.data();
        table.exceptions = {exceptions.data(), uint32_t(exceptions.size())};
    }
};

// When a slot side gives up its destination, every destination on the same
// port is taken off it, except one of 126 or 134 whose value rule refuses
// the change: the rule the set path would ask is asked for these raw writes.
TEST(InsertSlotMap, ADestinationWhoseValueRuleRefusesKeepsItsPort)
{
    auto keepOwnPort = [](ElementTable, ValueRecord* r, uint32_t) -> Status {
        const bool kept = (r->elementId == 126 && r->channel == 2) || (r->elementId == 134 && r->channel == 1);
        return kept && r->value == 0 ? kRefused : kOk;
    };
    RulesTableWithValueRule t(keepOwnPort, {{126, 0}, {134, 0}});
    MemoryStore store(&t.table);
    ASSERT_EQ(store.InitStatus(), 0);
    ElementTable e = store.Memory().Elements();
    struct Place {
        uint32_t element, channel;
        int32_t after;
    };
    const Place places[] = {{125, 0, 0}, {126, 2, 121}, {126, 3, 0}, {133, 5, 0}, {134, 0, 0}, {134, 1, 121}};
    for (const Place& p : places)
        rules::W(e, p.element, p.channel, 0, 121, kAllPlanes);  // slot 0's odd send
    rules::W(e, 368, 0, 0, 1, kAllPlanes);  // held by input patch channel 0
    ASSERT_EQ(e[368]->SetValueAndMark(0, 0, 0, kAllPlanes, CElement::kAutomatic), kOk);
    for (const Place& p : places)
        EXPECT_EQ(rules::G(e, p.element, p.channel, 0), p.after) << p.element << "/" << p.channel;
}

} // namespace
} // namespace kx3b

namespace kx3b {
namespace {

// A fresh memory links the output patch's entry 0, as the console's update
// of the output patch gives it.
TEST_F(RulesTest, AFreshMemoryLinksTheFirstOutputPatchEntry)
{
    EXPECT_EQ(Get(16, 0, 1), 1);
    Raw(16, 0, 1, 0);
    m.ClearAll(false);
    EXPECT_EQ(Get(16, 0, 1), 1);
}

// An automatic store that fails links nothing new: the scene keeps the patch
// entry it linked.
TEST_F(RulesTest, AFailedAutomaticStoreKeepsTheLink)
{
    model.ResetMixerMemory(nullptr);
    CLibraryBase& patches = *m.Library(1);
    Set(302, 1, 13, 1);
    model.StoreCurrentSceneMemory(1);
    const int32_t linked = Get(15, 0, 1);
    ASSERT_GT(linked, 0);
    // Every patch entry taken and the current one protected: nowhere to store.
    for (uint32_t n = patches.GetLastPresetEntry() + 1; n <= patches.GetLastEntry(); ++n)
        if (!patches.HasData(n, false))
            ASSERT_EQ(patches.StoreEntry(0, 0, n, kAllPlanes, 0, false), kOk);
    const uint32_t current = uint32_t(Get(302, 1, 1));
    ASSERT_EQ(patches.SetProtect(current, true, kAllPlanes), kOk);
    Set(15, 0, 1, linked);
    Set(15, 0, 0, 0);
    Set(302, 1, 13, 1);
    Set(132, 3, 0, 0x41414141);
    model.StoreCurrentSceneMemory(2);
    EXPECT_EQ(Get(15, 0, 1), linked);
    EXPECT_EQ(Get(15, 0, 0), 0);
}

// A head-amp entry recalled over units whose kind now differs reports each
// such unit, all sixteen of them.
TEST_F(RulesTest, AHeadAmpRecallNamesEveryUnitWhoseKindChanged)
{
    std::vector<uint32_t> bits;
    CLibraryBase& headAmps = *m.Library(11);
    const uint32_t entry = headAmps.GetLastPresetEntry() + 1;
    Raw(167, 15, 0, 2);
    Raw(167, 3, 0, 1);
    ASSERT_EQ(headAmps.StoreEntry(0, 0, entry, kAllPlanes, 0, false), kOk);
    EXPECT_EQ(Get(144, 15, 0), 2);
    Raw(167, 15, 0, 0);
    Raw(167, 3, 0, 0);
    m.Callbacks().Add(kAllPlanes, [&](uint32_t, const StackedEvent& ev) {
        if (ev.event == 43)
            bits.push_back(ev.words[2]);
    });
    m.SetCallbacksOn(true);
    ASSERT_EQ(headAmps.RecallEntry(0, 0, entry, kAllPlanes, false), kOk);
    ASSERT_EQ(bits.size(), 1u);
    EXPECT_EQ(bits[0], (1u << 15) | (1u << 3));
    EXPECT_EQ(Get(144, 15, 0), 0);
}

} // namespace
} // namespace kx3b
