// Related handlers: each case sets one value through the set path, then
// checks the cells its rule must have changed and those it must not.
#include <string>
#include <vector>

#include "TqAccess.h"
#include "TqPermission.h"
#include "rules_fixture.h"

namespace vega::tq::test {
namespace {

std::map<uint32_t, Shape> HandlerTable()
{
    auto t = PartialTqTable();
    const ParamInfo flag = U8(0, 1), byte = U8(0, 255), word = U32();
    t[76] = {kAreaCurrent, 96, Repeat(S16(-63, 63), 4)};
    t[92] = {kAreaCurrent, 24, Repeat(Event(S16(-63, 63), 2), 4)};
    t[100] = {kAreaCurrent, 8, {Event(S16(-63, 63), 3)}};
    t[102] = {kAreaCurrent, 8, {Event(flag, 3), Event(S16(-960, 240), 3)}};
    t[122] = {kAreaCurrent, 3, Repeat(Event(U16(0, 1023), 4), 27)};
    t[123] = {kAreaCurrent, 3, Repeat(Event(S16(-63, 63), 4), 4)};
    t[137] = {kAreaCurrent, 19, Repeat(S16(-150, 150), 88)};
    t[175] = {kAreaCurrent, 6, [] {
                  std::vector<ParamInfo> p = {U8(0, 3)};
                  for (int i = 0; i < 4; ++i) p.push_back(U8(0, 1));
                  for (int i = 0; i < 8; ++i) p.push_back(S16(-6, 66));
                  for (int i = 0; i < 24; ++i) p.push_back(U8(0, 1));
                  return p;
              }()};
    t[186] = {kAreaCurrent, 1, Repeat(word, 3)};
    t[188] = {kAreaCurrent, 3, {word}};
    t[193] = {kAreaSystem, 39, {flag}};
    t[220] = {kAreaCurrent, 6, Repeat(U8(0, 6), 2)};
    t[221] = {kAreaCurrent, 6, {U8(0, 3)}};
    t[260] = {kAreaCurrent, 96, {flag}};
    t[268] = {kAreaCurrent, 7, {flag}};
    t[269] = {kAreaCurrent, 20, {flag}};
    t[271] = {kAreaCurrent, 8, {flag}};
    t[281] = {kAreaSetup, 1, Repeat(S16(-100, 100), 50)};
    t[283] = {kAreaSetup, 8, Repeat(flag, 6)};
    t[33] = {kAreaCurrent, 1, {U8(0, 3)}};
    t[318] = {kAreaSetup, 38, {flag}};
    t[10] = {kAreaCurrent, 38, {flag}};
    t[159] = {kAreaCurrent, 16, {U16(0, 600)}};
    t[755] = {kAreaCurrent, 96, {U16(0, 600)}};
    t[756] = {kAreaCurrent, 24, {U16(0, 600)}};
    t[151] = {kAreaCurrent, 8, {U16(0, 600)}};
    t[757] = {kAreaCurrent, 8, {U16(0, 600)}};
    t[152] = {kAreaCurrent, 3, {U16(0, 600)}};
    t[758] = {kAreaCurrent, 3, {U16(0, 600)}};
    t[50] = {kAreaCurrent, 96, Repeat(flag, 2)};
    t[81] = {kAreaCurrent, 24, Repeat(Event(flag, 2), 2)};
    t[98] = {kAreaCurrent, 8, Repeat(Event(flag, 3), 2)};
    t[112] = {kAreaCurrent, 3, Repeat(Event(flag, 4), 2)};
    t[457] = {kAreaSystem, 1, Repeat(word, 3)};
    t[458] = {kAreaSystem, 1, Repeat(word, 3)};
    for (uint32_t id : {519u, 524u, 529u, 534u, 539u, 734u}) t[id] = {kAreaSetup, 9, Repeat(byte, 16)};
    t[5] = {kAreaNone, 0, {}};
    t[376] = {kAreaSystem, 1, {word}};
    t[384] = {kAreaSystem, 1, Repeat(S16(-100, 200), 53)};
    t[435] = {kAreaSystem, 1, Repeat(flag, 2)};
    t[436] = {kAreaSystem, 4, {flag}};
    t[462] = {kAreaSystem, 1, Repeat(word, 3)};
    t[751] = {kAreaCurrent, 16, {flag}};
    t[803] = {kAreaCurrent, 96, {flag}};
    t[804] = {kAreaCurrent, 24, {Event(flag, 2)}};
    t[812] = {kAreaCurrent, 1, {U8(0, 3)}};
    t[814] = {kAreaCurrent, 1, {U8(0, 3)}};
    t[825] = {kAreaSetup, 1, {flag}};
    t[827] = {kAreaSetup, 3, {flag}};
    t[869] = {kAreaCurrent, 96, {flag}};
    t[870] = {kAreaCurrent, 24, {Event(flag, 2)}};
    t[892] = {kAreaCurrent, 96, Repeat(byte, 13)};
    t[893] = {kAreaCurrent, 1, Repeat(byte, 2)};
    t[894] = {kAreaCurrent, 1, Repeat(byte, 10)};
    t[900] = {kAreaStatus, 100, {flag}};
    t[904] = {kAreaStatus, 20, {flag}};
    t[910] = {kAreaCurrent, 1, {byte}};
    t[917] = {kAreaCurrent, 24, {flag}};
    t[923] = {kAreaCurrent, 64, {U16(0, 0xFFFF, 0xFFFF)}};
    t[928] = {kAreaCurrent, 768, Repeat(byte, 11)};
    t[929] = {kAreaCurrent, 96, Repeat(byte, 12)};
    return t;
}

struct HandlerTest : ::testing::Test {
    RulesMemory mem{HandlerTable()};
    ChangeRecord R(uint32_t e, uint32_t c, uint32_t p, int32_t v) { return {e, c, p, v}; }
};

// A column of raw values read at once holds what each channel's read gives,
// for every parameter of an input element; a parameter past the element's
// and an element without storage read as one by one (0).
TEST_F(HandlerTest, AColumnReadsWhatEachChannelHolds)
{
    Tq t(mem.Elements());
    CElement* e = mem.E(55);
    const uint32_t channels = e->GetChannelCount();
    for (uint32_t p = 0; p <= e->GetParamCount(); ++p) {
        SCOPED_TRACE("parameter " + std::to_string(p));
        for (uint32_t ch = 0; ch < channels && p < e->GetParamCount(); ++ch)
            mem.Put(55, ch, p, mem.Fit(55, p, int32_t(ch * 7) - 40));
        std::vector<int32_t> column(channels, -1);
        t.RawColumn(55, p, channels, column.data());
        for (uint32_t ch = 0; ch < channels; ++ch) EXPECT_EQ(column[ch], mem.Raw(55, ch, p)) << "channel " << ch;
    }
    int32_t none[2] = {-1, -1};
    t.RawColumn(5, 0, 2, none);
    EXPECT_EQ(none[0], 0);
    EXPECT_EQ(none[1], 0);
}

// Releasing a rack unit clears every patch channel holding one of the unit's
// two port codes, the last channel included, and leaves every other channel.
TEST_F(HandlerTest, ReleasingARackUnitClearsOnlyThePatchesHoldingItsPorts)
{
    Tq t(mem.Elements());
    const int32_t left = 155 + 2 * 1 + 1, right = 155 + 2 * 1;  // unit 1 of the rack at 162
    const int32_t other = 155 + 2 * 2 + 1;                      // unit 2
    struct Cell {
        uint32_t id, ch;
        int32_t value, after;
    } cells[] = {
        {149, 0, other, other}, {149, 95, left, 0}, {150, 7, right, 0}, {150, 8, other, other},
        {755, 40, right, 0},    {755, 41, 9, 9},   {756, 23, left, 0},  {756, 0, 0, 0},
    };
    for (const Cell& c : cells) mem.Put(c.id, c.ch, 0, c.value);
    ReleaseRackUnit(t, 162, 1, kAllPlanes);
    for (const Cell& c : cells) EXPECT_EQ(mem.Raw(c.id, c.ch, 0), c.after) << c.id << " channel " << c.ch;
}

// ---------------------------------------------------------------- input channels

TEST_F(HandlerTest, DelayGroupMoveStopsAtAMembersLimit)
{
    mem.Put(22, 0, 0, 0x80000);
    mem.Put(143, 0, 0, 1);
    mem.Put(143, 1, 0, 1);
    const int32_t top = mem.E(56)->GetStaticMax(2);  // member 1 at the top of the delay range
    mem.Put(56, 0, 2, 500);
    mem.Put(56, 1, 2, top);
    EXPECT_EQ(mem.Set(56, 0, 2, 510), kMemUnchanged);
    EXPECT_EQ(mem.Raw(56, 0, 2), 500);
    EXPECT_EQ(mem.Raw(56, 1, 2), top);
    EXPECT_EQ(mem.Set(56, 0, 2, 480), kMemOk);
    EXPECT_EQ(mem.Raw(56, 1, 2), int32_t(uint32_t(top) - 20));
}

TEST_F(HandlerTest, InputDcaCountsEveryAssignedInput)
{
    mem.Put(70, 2, 3, 1);
    mem.Put(70, 5, 3, 1);
    mem.Set(70, 9, 3, 1);
    EXPECT_EQ(mem.Raw(129, 3, 0), 3);
    mem.Set(70, 9, 3, 0);
    EXPECT_EQ(mem.Raw(129, 3, 0), 2);
    EXPECT_EQ(mem.Raw(129, 3, 1), 0);
}

TEST_F(HandlerTest, EqResetIsATrigger)
{
    for (uint32_t p : {5u, 6u, 11u}) mem.Put(67, 3, p, 1);
    for (uint32_t p : {10u, 14u, 18u, 22u}) mem.Put(67, 3, p, 5);  // gains on their grid
    mem.Put(66, 3, 0, 1);
    EXPECT_EQ(mem.Set(67, 3, 0, 1), kMemUnchanged);
    EXPECT_EQ(mem.Raw(67, 3, 0), 0);
    for (uint32_t p : {5u, 6u, 10u, 14u, 18u, 22u}) EXPECT_EQ(mem.Raw(67, 3, p), 0) << p;
    EXPECT_EQ(mem.Raw(67, 3, 11), 1);
    EXPECT_EQ(mem.Raw(66, 3, 0), 0);
}

TEST_F(HandlerTest, StereoPanModeSpreadsOrCentres)
{
    mem.Put(54, 74, 1, 10);
    mem.Put(54, 75, 1, -10);
    mem.Put(54, 74, 0, 3);
    mem.Put(54, 75, 0, 3);
    mem.Set(54, 75, 0, 0);
    EXPECT_EQ(mem.Raw(54, 74, 1), -63);
    EXPECT_EQ(mem.Raw(54, 75, 1), 63);
    mem.Put(54, 74, 0, 0);
    mem.Set(54, 74, 0, 3);
    EXPECT_EQ(mem.Raw(54, 74, 1), 0);
    EXPECT_EQ(mem.Raw(54, 75, 1), 0);
    EXPECT_EQ(mem.Raw(54, 76, 1), 0);
}

TEST_F(HandlerTest, AttenuatorRowRefusesOtherElements)
{
    ChangeRecord r = R(57, 0, 0, 1);
    EXPECT_FALSE(RelatedProcTable()[54](mem.Elements(), r, kAllPlanes));
    r = R(58, 0, 0, 1);
    EXPECT_TRUE(RelatedProcTable()[54](mem.Elements(), r, kAllPlanes));
}

TEST_F(HandlerTest, FaderLinkingTakesLinkReferencesFirst)
{
    mem.Put(143, 0, 0, 1);
    mem.Put(143, 1, 0, 1);
    mem.Put(55, 0, 0, 300);
    mem.Put(55, 1, 0, 400);
    mem.Set(22, 0, 0, 0x10);
    EXPECT_EQ(mem.Raw(139, 0, 0), 300);
    EXPECT_EQ(mem.Raw(139, 1, 0), 400);
    EXPECT_EQ(mem.Raw(22, 0, 0), 0x10);
}

// ---------------------------------------------------------------- outputs

TEST_F(HandlerTest, BalanceMirrorsTheNeighbour)
{
    ChangeRecord r = R(83, 4, 0, 10);
    EXPECT_TRUE(RelatedProcTable()[26](mem.Elements(), r, kAllPlanes));
    EXPECT_EQ(mem.Raw(83, 5, 0), -10);
    mem.Put(83, 5, 0, 60);
    r = R(83, 4, 0, -10);  // the neighbour can take only 3 more
    RelatedProcTable()[26](mem.Elements(), r, kAllPlanes);
    EXPECT_EQ(r.value, -3);
    EXPECT_EQ(mem.Raw(83, 5, 0), 63);
}

TEST_F(HandlerTest, ThirdStereoOutputHasNoPartner)
{
    // Its balance is stored as requested and nothing is written past the element.
    mem.Put(110, 2, 0, 1);
    EXPECT_EQ(mem.Set(114, 2, 0, 20), kMemOk);
    EXPECT_EQ(mem.Raw(114, 2, 0), 20);
    EXPECT_EQ(mem.Raw(114, 1, 0), 0);
    EXPECT_EQ(mem.Raw(114, 0, 0), 0);
    mem.Set(116, 2, 0, 1);
    EXPECT_EQ(mem.Raw(116, 1, 0), 0);
    mem.Set(116, 1, 0, 1);
    EXPECT_EQ(mem.Raw(116, 0, 0), 1);
}

TEST_F(HandlerTest, BusTypeRewritesTheSendsOfBothBuses)
{
    for (uint32_t i = 0; i < 96; ++i)
        for (uint32_t p = 15; p <= 20; ++p) mem.Put(73, i, p, 1);
    mem.Set(39, 4, 0, 2);
    EXPECT_EQ(mem.Raw(39, 5, 0), 2);
    for (uint32_t i : {0u, 40u, 87u})
        for (uint32_t bus : {4u, 5u}) {
            EXPECT_EQ(mem.Raw(73, i, 3 + 3 * bus), 0);
            EXPECT_EQ(mem.Raw(73, i, 4 + 3 * bus), 0);
            EXPECT_EQ(mem.Raw(73, i, 5 + 3 * bus), 823);
        }
    EXPECT_EQ(mem.Raw(73, 88, 15), 1);  // only the 88 inputs in use
    mem.Set(39, 4, 0, 0);
    EXPECT_EQ(mem.Raw(73, 0, 15), 1);
    EXPECT_EQ(mem.Raw(73, 0, 17), 0);
}

TEST_F(HandlerTest, MatrixEqResetAndMixLcr)
{
    for (uint32_t p : {10u, 14u}) mem.Put(107, 2, p, 20);
    EXPECT_EQ(mem.Set(107, 2, 0, 1), kMemUnchanged);
    EXPECT_EQ(mem.Raw(107, 2, 10), 0);
    EXPECT_EQ(mem.Raw(107, 2, 14), 0);
    mem.Set(79, 3, 0, 1);
    EXPECT_EQ(mem.Raw(494, 1, 0), 1);
    mem.Put(79, 6, 0, 1);
    mem.Set(79, 3, 0, 0);
    EXPECT_EQ(mem.Raw(494, 1, 0), 1);
    mem.Set(79, 6, 0, 0);
    EXPECT_EQ(mem.Raw(494, 1, 0), 0);
}

TEST_F(HandlerTest, OutputDcaCountsOutputsOnly)
{
    mem.Put(70, 0, 2, 1);
    mem.Put(109, 1, 2, 1);
    mem.Put(38, 4, 0, 1);
    mem.State().solo->Apply();
    mem.Set(96, 4, 2, 1);
    EXPECT_EQ(mem.Raw(96, 5, 2), 1);          // the partner first
    EXPECT_EQ(mem.Raw(129, 2, 1), 3);  // mix 4 (new), its partner written first, matrix 1; no input
    EXPECT_TRUE(mem.State().solo->IsDcaMember(2, SoloChannelId(88 + 4)));
    EXPECT_TRUE(mem.State().solo->IsDcaMember(2, SoloChannelId(88 + 5)));
    mem.Set(125, 0, 2, 1);
    EXPECT_TRUE(mem.State().solo->IsDcaMember(2, SoloChannelId(120)));
    mem.Set(96, 4, 2, 0);
    EXPECT_EQ(mem.Raw(129, 2, 1), 2);  // matrix 1 and stereo 0
}

// ---------------------------------------------------------------- racks and head amps

TEST_F(HandlerTest, DualGeqBandsAndFlatten)
{
    mem.Put(132, 0, 0, 2);
    mem.Put(134, 0, 7, 10);
    mem.Set(134, 0, 9, 3);
    EXPECT_EQ(mem.Raw(134, 0, 9), 5);  // grid of 5
    EXPECT_EQ(mem.Raw(134, 0, 7), 9);
    mem.Set(134, 0, 9, 10);
    EXPECT_EQ(mem.Raw(134, 0, 7), 9);
    mem.Put(134, 0, 2, 1);  // A/B linked
    mem.Put(134, 0, 45, 20);
    EXPECT_EQ(mem.Set(134, 0, 5, 1), kMemUnchanged);
    EXPECT_EQ(mem.Raw(134, 0, 5), 0);
    EXPECT_EQ(mem.Raw(134, 0, 9), 0);
    EXPECT_EQ(mem.Raw(134, 0, 45), 0);
    EXPECT_EQ(mem.Raw(134, 0, 7), 15);
    EXPECT_EQ(mem.Raw(134, 0, 8), 15);
}

TEST_F(HandlerTest, HeadAmpUnitGainsAndModes)
{
    mem.Put(175, 0, 1, 1);  // inputs 0/1 paired
    mem.Put(175, 0, 5, 20);
    mem.Put(175, 0, 6, 62);  // partner 4 below its maximum
    mem.Put(220, 0, 0, 2);   // unit in slot 2: input i is code 2*8+i+67
    mem.Put(148, 30, 0, 2 * 8 + 0 + 67);
    mem.Put(148, 31, 0, 2 * 8 + 1 + 67);
    mem.Set(175, 0, 5, 30);
    EXPECT_EQ(mem.Raw(175, 0, 5), 24);
    EXPECT_EQ(mem.Raw(175, 0, 6), 66);
    EXPECT_EQ(mem.Raw(479, 30, 1), 24);
    EXPECT_EQ(mem.Raw(479, 31, 1), 66);
    mem.Put(175, 1, 7, 20);
    mem.Put(175, 1, 8, 21);
    mem.Set(175, 1, 0, 2);
    EXPECT_EQ(mem.Raw(175, 1, 7), 18);
    EXPECT_EQ(mem.Raw(175, 1, 8), 24);
    mem.Put(220, 3, 0, 0);  // no slot: nobody follows
    mem.Set(175, 3, 9, 12);
    EXPECT_EQ(mem.Raw(479, 30, 1), 24);
}

TEST_F(HandlerTest, InsertPatchToARackPort)
{
    mem.Put(132, 0, 0, 1);
    mem.Put(149, 20, 0, 155);
    mem.Put(148, 7, 0, 155);
    mem.Set(149, 5, 0, 155);
    EXPECT_EQ(mem.Raw(162, 0, 0), 50);
    EXPECT_EQ(mem.Raw(149, 20, 0), 0);
    EXPECT_EQ(mem.Raw(148, 7, 0), 0);
    EXPECT_EQ(mem.Raw(149, 5, 0), 155);
}

// Both banks of every insert kind link a rack unit both ways; the unit's
// source names the channel by the code of the bank it was patched from.
TEST_F(HandlerTest, InsertPatchesOfBothBanksLinkTheRackWithTheirOwnCodes)
{
    struct Case {
        uint32_t insert, insertOn, channel;
        int32_t code;  // the channel's port code in the insert's bank
    };
    const Case cases[] = {
        {149, 50, 5, 45 + 5},  {755, 50, 5, 441 + 5},  {150, 81, 3, 117 + 3},  {756, 81, 3, 529 + 3},
        {151, 98, 7, 141 + 7}, {757, 98, 7, 553 + 7}, {152, 112, 2, 149 + 2}, {758, 112, 2, 561 + 2},
    };
    mem.Put(132, 1, 0, 1);  // rack unit 1 holds a graphic EQ: ports 157 (side 0) and 158 (side 1)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insert);
        mem.Put(c.insertOn, c.channel, 0, 0);
        mem.Set(c.insert, c.channel, 0, 158);
        EXPECT_EQ(mem.Raw(162, 1, 1), c.code);
        EXPECT_EQ(mem.Raw(c.insertOn, c.channel, 0), 1);
        mem.Set(c.insert, c.channel, 0, 0);  // unpatched: the unit's source is cleared
        EXPECT_EQ(mem.Raw(162, 1, 1), 0);
        EXPECT_EQ(mem.Raw(c.insertOn, c.channel, 0), 0);
        mem.Set(162, 1, 1, c.code);  // and back from the unit's side
        EXPECT_EQ(mem.Raw(c.insert, c.channel, 0), 158);
        mem.Set(162, 1, 1, 0);
        EXPECT_EQ(mem.Raw(c.insert, c.channel, 0), 0);
    }
}

// An insert patched to an effect unit's port links the unit when the unit
// can take an insert: a GEQ mount, or an effect whose type works as one
// (49, 52-57, 61); other effects are not linked.
TEST(EffectInsert, OnlyEffectsThatWorkAsAnInsertAreLinked)
{
    auto table = HandlerTable();
    table[133] = {kAreaCurrent, 8, {U8(0, 6)}};
    table[163] = {kAreaCurrent, 8, Repeat(U16(0, 600), 2)};
    struct Case {
        int32_t mount, effect;
        bool linked;
    };
    const Case cases[] = {{3, 49, true},  {3, 50, false}, {3, 52, true},  {3, 57, true},  {3, 58, false},
                          {3, 60, false}, {3, 61, true},  {3, 62, false}, {3, 0, false},  {1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mount " + std::to_string(c.mount) + ", effect type " + std::to_string(c.effect));
        RulesMemory mem{table};
        mem.Put(133, 1, 0, c.mount);
        mem.Put(136, 1, 10, c.effect);
        ASSERT_EQ(mem.Set(149, 5, 0, 125), kMemOk);  // effect unit 1, side 0
        EXPECT_EQ(mem.Raw(163, 1, 0), c.linked ? 45 + 5 : 0);
        EXPECT_EQ(mem.Raw(50, 5, 0), c.linked ? 1 : 0);
    }
}

TEST_F(HandlerTest, MountTypeChangesSpanUnits)
{
    for (uint32_t u = 0; u < 8; ++u) mem.Put(132, u, 0, 5);
    mem.Set(132, 0, 0, 1);
    for (uint32_t u = 0; u < 8; ++u) EXPECT_EQ(mem.Raw(132, u, 0), 1) << u;
    EXPECT_EQ(mem.Raw(132, 8, 0), 0);
    for (uint32_t u = 0; u < 8; ++u) mem.Put(132, u, 0, 5);
    mem.Set(132, 0, 0, 6);
    for (uint32_t u = 0; u < 4; ++u) EXPECT_EQ(mem.Raw(132, u, 0), 6) << u;
    for (uint32_t u = 4; u < 8; ++u) EXPECT_EQ(mem.Raw(132, u, 0), 0) << u;
    mem.Put(137, 2, 12, 1);
    mem.Put(137, 2, 13, 1);
    EXPECT_EQ(mem.Set(137, 2, 2, 1), kMemUnchanged);
    EXPECT_EQ(mem.Raw(137, 2, 12), 0);
    EXPECT_EQ(mem.Raw(137, 2, 13), 1);
    EXPECT_EQ(mem.Raw(137, 2, 2), 0);
}

// ---------------------------------------------------------------- setup, solo and strips

TEST_F(HandlerTest, ExclusiveSelectionsAndCommands)
{
    mem.Put(188, 1, 0, 0xC);
    mem.Put(827, 1, 0, 1);
    mem.Set(188, 1, 0, 0xD);
    EXPECT_EQ(mem.Raw(188, 1, 0), 1);
    EXPECT_EQ(mem.Raw(827, 1, 0), 0);
    mem.Put(338, 0, 1, 1);
    mem.Put(338, 0, 3, 1);
    mem.Set(338, 0, 2, 1);
    EXPECT_EQ(mem.Raw(338, 0, 1), 0);
    EXPECT_EQ(mem.Raw(338, 0, 3), 0);
    EXPECT_EQ(mem.Set(338, 0, 13, 5), kMemUnchanged);
    mem.Set(504, 0, 0, 9);
    EXPECT_EQ(mem.Raw(504, 0, 0), 0);
    mem.Set(435, 0, 1, 1);
    EXPECT_EQ(mem.Raw(435, 0, 1), 0);
}

TEST_F(HandlerTest, DateClampsTheDay)
{
    struct {
        int32_t year;
        int32_t expect;
    } cases[] = {{24, 28}, {23, 27}, {0, 28}, {100, 27}};
    for (auto& c : cases) {
        mem.Put(2, 0, 0, c.year);
        mem.Put(2, 1, 0, 0);
        mem.Put(2, 2, 0, 30);
        mem.Set(2, 1, 0, 1);
        EXPECT_EQ(mem.Raw(2, 2, 0), c.expect) << c.year;
    }
}

TEST_F(HandlerTest, LeavingAnEffectPage)
{
    mem.Put(271, 3, 0, 1);
    mem.Put(376, 0, 0, FourCC("EFFP"));
    mem.Set(376, 0, 0, FourCC("EFFA"));
    EXPECT_EQ(mem.Raw(271, 3, 0), 1);
    mem.Set(376, 0, 0, FourCC("GEQP"));
    EXPECT_EQ(mem.Raw(271, 3, 0), 0);
}

TEST_F(HandlerTest, SoloGateAndMonitorSource)
{
    TqSolo& solo = *mem.State().solo;
    mem.Put(893, 0, 0, 1);
    mem.Put(893, 0, 1, 1);
    mem.Set(265, 4, 0, 1);
    EXPECT_EQ(mem.Raw(265, 4, 0), 1);
    EXPECT_FALSE(solo.IsSoloed(SoloChannelId(4)));
    mem.Put(893, 0, 0, 0);
    mem.Set(265, 5, 0, 1);
    EXPECT_TRUE(solo.IsSoloed(SoloChannelId(5)));
    // 814 = 3 clears no solo but updates the monitor source.
    mem.Put(812, 0, 0, 1);
    mem.Put(814, 0, 0, 2);
    mem.Set(814, 0, 0, 3);  // the update runs before the value is stored: it reads 2
    EXPECT_TRUE(solo.IsSoloed(SoloChannelId(5)));
    EXPECT_EQ(mem.Raw(910, 0, 0), 2);
    mem.Set(264, 0, 2, 1);  // parameter 2 writes 814 first, then updates
    EXPECT_EQ(mem.Raw(814, 0, 0), 1);
    EXPECT_EQ(mem.Raw(910, 0, 0), 1);
    mem.Set(264, 0, 2, 5);  // out of range for 814: reported, the update still runs
    EXPECT_EQ(mem.Raw(814, 0, 0), 1);
    mem.Put(814, 0, 0, 0);
    mem.Set(814, 0, 0, 1);  // a monitor source 0-2 clears every solo
    EXPECT_FALSE(solo.IsSoloed(SoloChannelId(5)));
    EXPECT_EQ(mem.Raw(265, 5, 0), 0);
}

TEST_F(HandlerTest, DcaCueBeyondTheLimitOnlySetsTheFlag)
{
    TqSolo& solo = *mem.State().solo;
    mem.Put(904, 16, 0, 0);
    mem.Set(904, 16, 0, 1);
    EXPECT_EQ(mem.Raw(269, 16, 0), 0);  // the cue object answers "off"
    EXPECT_EQ(mem.Raw(904, 16, 0), 1);
    EXPECT_FALSE(solo.IsAnyInputSoloed());
}

TEST_F(HandlerTest, PatchPermissionTestsPresentAndNewCodes)
{
    CParamPermission& perm = *mem.State().permission;
    perm.SetRules({{159, -1, 457, 1, 0, 0}});
    mem.Put(159, 2, 0, 50);  // an input channel code
    EXPECT_FALSE(perm.IsPermitted(1, 2, 159, 0, 2, 0));
    mem.Put(457, 0, 0, 1);
    EXPECT_TRUE(perm.IsPermitted(1, 2, 159, 0, 2, 0));  // nothing needed for the new code 0
    EXPECT_FALSE(perm.IsPermitted(1, 2, 159, 0, 2, 300));  // another code needs bit 0 of 458
    mem.Put(458, 0, 0, 1);
    EXPECT_TRUE(perm.IsPermitted(1, 2, 159, 0, 2, 300));
}

TEST_F(HandlerTest, MixerModeOneUnpairsAndLowersMatrixSends)
{
    for (uint32_t m = 0; m < 8; ++m) mem.Put(38, m, 0, 1);
    mem.Put(75, 3, 5, 700);
    mem.Put(75, 3, 23, 700);
    mem.Set(812, 0, 0, 1);
    for (uint32_t m = 0; m < 6; ++m) EXPECT_EQ(mem.Raw(38, m, 0), 0) << m;
    EXPECT_EQ(mem.Raw(38, 6, 0), 1);
    EXPECT_EQ(mem.Raw(75, 3, 5), 0);
    EXPECT_EQ(mem.Raw(75, 3, 23), 700);
    mem.Set(812, 0, 0, 2);
    EXPECT_EQ(mem.Raw(812, 0, 0), 2);
}

TEST_F(HandlerTest, StripSelectionWordsAndFlags)
{
    mem.Put(803, 4, 0, 1);
    mem.Put(869, 4, 0, 1);
    mem.Set(6, 4, 1, 0x21);  // bit 0 newly set: only bits 0 and 10 stay
    EXPECT_EQ(mem.Raw(6, 4, 1), 0x1);
    EXPECT_EQ(mem.Raw(803, 4, 0), 0);
    EXPECT_EQ(mem.Raw(869, 4, 0), 0);
    mem.Set(6, 4, 1, 0x21);  // a single selection clears bit 0 again
    EXPECT_EQ(mem.Raw(6, 4, 1), 0x20);
    mem.Set(7, 1, 1, 0xC01);  // bit 10 stays beside bit 0 on a mix word
    EXPECT_EQ(mem.Raw(7, 1, 1), 0x401);
    // Flag A of a paired mix reaches the partner with the word and flag B.
    mem.Put(38, 2, 0, 1);
    mem.Put(7, 2, 1, 0x8);
    mem.Set(804, 2, 0, 1);
    EXPECT_EQ(mem.Raw(804, 3, 0), 1);
    EXPECT_EQ(mem.Raw(7, 3, 1), 0x8);
    // 825 is stored although the set reports it unchanged.
    EXPECT_EQ(mem.Set(825, 0, 0, 1), kMemUnchanged);
    EXPECT_EQ(mem.Raw(825, 0, 0), 1);
    // A unit spanning 16 halves spreads a half's flag to all of them.
    for (uint32_t u = 0; u < 8; ++u) mem.Put(132, u, 0, 5);
    mem.Set(318, 3, 0, 1);
    for (uint32_t h = 0; h < 16; ++h) EXPECT_EQ(mem.Raw(318, h, 0), 1) << h;
    EXPECT_EQ(mem.Raw(318, 16, 0), 0);
}

TEST_F(HandlerTest, PairingCopiesFromTheChangedChannel)
{
    mem.Put(84, 5, 0, 600);
    mem.Put(90, 5, 3, 12);
    mem.Set(38, 5, 0, 1);
    EXPECT_EQ(mem.Raw(84, 4, 0), 600);
    EXPECT_EQ(mem.Raw(90, 4, 3), 12);
    EXPECT_EQ(mem.Raw(38, 4, 0), 1);
    // A matrix pair switched off clears the matrix-pair pans of every source.
    mem.Put(41, 2, 0, 1);
    mem.Put(76, 50, 1, 5);
    mem.Put(92, 10, 1, 5);
    mem.Put(123, 2, 1, 5);
    mem.Set(41, 2, 0, 0);
    EXPECT_EQ(mem.Raw(76, 50, 1), 0);
    EXPECT_EQ(mem.Raw(92, 10, 1), 0);
    EXPECT_EQ(mem.Raw(123, 2, 1), 0);
    // Stereo EQ flat command.
    mem.Put(121, 0, 10, 30);
    EXPECT_EQ(mem.Set(121, 0, 0, 1), kMemUnchanged);
    EXPECT_EQ(mem.Raw(121, 0, 10), 0);
}

TEST_F(HandlerTest, SecondSoloSafeSetChangesOnlyItself)
{
    mem.Set(260, 3, 0, 1);
    EXPECT_EQ(mem.Raw(260, 3, 0), 1);
    EXPECT_FALSE(mem.State().solo->IsSoloSafe(SoloChannelId(3)));
}

TEST_F(HandlerTest, AccessModeCopies)
{
    mem.Put(264, 0, 1, 1);
    mem.Set(446, 0, 0, 1);  // without bit 0x10 of 462
    EXPECT_EQ(mem.Raw(446, 0, 0), 1);
    EXPECT_EQ(mem.Raw(264, 0, 1), 0);
}

TEST_F(HandlerTest, KeyGroupCopiesFollowTheAccessMode)
{
    mem.Put(496, 0, 0, FourCC("TQ9 "));
    mem.Set(359, 7, 3, 9);  // mode 0: working set, further sets 1 and 2, second set, mode-0 copy
    for (uint32_t id : {519u, 524u, 534u, 734u}) EXPECT_EQ(mem.Raw(id, 7, 3), 9) << id;
    for (uint32_t id : {529u, 539u}) EXPECT_EQ(mem.Raw(id, 7, 3), 0) << id;
    mem.Put(446, 0, 0, 2);  // modes 2 and 3: working, first further and second set only
    mem.Set(359, 8, 3, 4);
    for (uint32_t id : {519u, 734u}) EXPECT_EQ(mem.Raw(id, 8, 3), 4) << id;
    for (uint32_t id : {524u, 534u, 529u, 539u}) EXPECT_EQ(mem.Raw(id, 8, 3), 0) << id;
    mem.Put(446, 0, 0, 0);
    mem.Set(534, 8, 4, 6);  // a mode-0 copy keeps sync row 4 equal
    for (uint32_t id : {359u, 519u, 734u, 524u}) EXPECT_EQ(mem.Raw(id, 8, 4), 6) << id;
    EXPECT_EQ(mem.Raw(539, 8, 4), 0);
}

// ---------------------------------------------------------------- ports and receivers

TEST_F(HandlerTest, PortWithoutRemoteHeadAmpRefusesTheGainMirror)
{
    mem.Put(148, 3, 0, 250);  // no head amp behind this code
    EXPECT_EQ(mem.Set(479, 3, 1, 20), kMemUnchanged);
    EXPECT_EQ(mem.Raw(479, 3, 1), 0);
    EXPECT_EQ(mem.Set(479, 3, 4, 1), kMemOk);
    mem.Put(148, 4, 0, 65);  // console input 1
    EXPECT_EQ(mem.Set(479, 4, 1, 20), kMemOk);
    // The partial table has no element 46: there the mirror alone holds the gain.
    EXPECT_EQ(mem.Raw(46, 0, 1), mem.E(46) && mem.E(46)->HasStorage() ? 20 : 0);
    EXPECT_EQ(mem.Raw(479, 4, 1), 20);
}

// A console input's head amp (46, channel n) shows in the mirror of the
// input patched to it: console inputs 1-8 are port codes 65-72, 9-32 codes
// 193-216. Its receiver assignment is kept at the same channel of 922.
TEST(ConsoleInputs, EachConsoleInputReachesTheInputOnItsCode)
{
    auto table = HandlerTable();
    table[46] = {kAreaCurrent, 32, Repeat(U8(0, 72), 4)};
    struct Case {
        uint32_t consoleInput;  // channel of 46
        int32_t code;
    };
    const Case cases[] = {{0, 65}, {7, 72}, {8, 193}, {20, 205}, {31, 216}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        RulesMemory mem{table};
        mem.Put(148, 3, 0, c.code);
        mem.Put(148, 4, 0, c.code + 1);  // the next code: another port
        mem.Put(148, 5, 0, c.code - 1);
        ASSERT_EQ(mem.Set(46, c.consoleInput, 1, 20), kMemOk);
        EXPECT_EQ(mem.Raw(479, 3, 1), 20);
        EXPECT_EQ(mem.Raw(479, 4, 1), 0);
        EXPECT_EQ(mem.Raw(479, 5, 1), 0);
        // An input newly patched to the console input shows its head amp.
        ASSERT_EQ(mem.Set(148, 6, 0, c.code), kMemOk);
        EXPECT_EQ(mem.Raw(479, 6, 1), 20);
        EXPECT_EQ(mem.Raw(479, 6, 4), 1);
        uint32_t element = 0, channel = 0;
        memDecodePortCode(c.code, &element, &channel);
        EXPECT_EQ(element, 922u);
        EXPECT_EQ(channel, c.consoleInput);
    }
    // Codes between the two ranges name no console input.
    for (int32_t code : {73, 74, 185, 192, 217}) {
        uint32_t element = 9, channel = 9;
        memDecodePortCode(code, &element, &channel);
        EXPECT_TRUE(element == 0 || element >= 924) << code;
    }
}

// The receiver channel a parameter of the receiver data names.
TEST(ReceiverData, ParametersNameTheirReceiverChannel)
{
    struct Case {
        uint32_t element, parameter, port;
    };
    const Case cases[] = {{887, 5, 5},    {887, 31, 31},  {887, 32 + 4 * 7 + 2, 7}, {887, 159, 31}, {887, 160 + 3, 3},
                          {887, 319, 31}, {887, 320, 255}, {949, 12, 12},           {967, 31, 31},  {967, 32, 255},
                          {948, 0, 255},  {928, 3, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(memReceiverParamPort(c.element, c.parameter), c.port) << c.element << "/" << c.parameter;
}

// A head-amp change that the channel link carries to a member reaches the
// inputs on the member's port too, linked or not, and a member's gain
// compensation switch swaps its gain as the changed input's does. Inputs 0
// and 1 are linked (group 1 links the head amp); input 1 shares console
// input 1 with the unlinked input 5, input 0 shares console input 2 with 6.
TEST(HeadAmpLink, AMembersPortFollowsTheLinkedChange)
{
    auto table = HandlerTable();
    table[46] = {kAreaCurrent, 32, Repeat(U8(0, 72), 4)};
    table[730] = {kAreaCurrent, 96, {U8(0, 1)}};
    struct Case {
        const char* what;
        uint32_t k;
        int32_t value;
        int32_t gain;  // of input 1 and input 5 after the change
        int32_t held;  // input 1's held gain (parameter 7) after the change
    };
    const Case cases[] = {
        {"gain", 1, 20, 20, 0},
        {"compensation on", 6, 1, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RulesMemory mem{table};
        mem.Put(22, 0, 0, 0x800);
        for (uint32_t ch : {0u, 1u}) mem.Put(143, ch, 0, 1);
        mem.Put(148, 0, 0, 66);
        mem.Put(148, 6, 0, 66);
        mem.Put(148, 1, 0, 65);
        mem.Put(148, 5, 0, 65);
        for (uint32_t ch : {0u, 1u, 5u, 6u}) {
            mem.Put(479, ch, 5, 1);  // gain compensation present
            mem.Put(479, ch, 1, 30);
        }
        ASSERT_EQ(mem.Set(479, 0, c.k, c.value), kMemOk);
        for (uint32_t ch : {0u, 1u, 5u, 6u}) EXPECT_EQ(mem.Raw(479, ch, c.k), c.value) << "input " << ch;
        EXPECT_EQ(mem.Raw(479, 1, 1), c.gain);
        EXPECT_EQ(mem.Raw(479, 5, 1), c.gain);
        EXPECT_EQ(mem.Raw(479, 1, 7), c.held);
        EXPECT_EQ(mem.Raw(479, 0, 7), c.held);
        if (c.k == 1) EXPECT_EQ(mem.Raw(46, 0, 1), mem.E(46)->HasStorage() ? c.value : 0);
    }
}

// The phantom power of a channel with gain compensation present leaves its
// gain alone: only the compensation switch swaps gain and held gain.
TEST_F(HandlerTest, PhantomPowerLeavesTheCompensatedGainAlone)
{
    mem.Put(148, 3, 0, 65);
    mem.Put(479, 3, 5, 1);
    mem.Put(479, 3, 6, 1);
    mem.Put(479, 3, 1, 30);
    mem.Put(479, 3, 7, 12);
    mem.Put(479, 3, 0, 1);
    ASSERT_EQ(mem.Set(479, 3, 0, 0), kMemOk);
    EXPECT_EQ(mem.Raw(479, 3, 1), 30);
    EXPECT_EQ(mem.Raw(479, 3, 7), 12);
}

TEST_F(HandlerTest, ReceiverPortDataGoesToTheSharingChannelsOwnPortData)
{
    mem.Put(148, 0, 0, 3);
    mem.Put(148, 1, 0, 3);
    mem.Put(148, 2, 0, 4);
    mem.Set(929, 0, 3, 9);
    EXPECT_EQ(mem.Raw(929, 1, 3), 9);
    EXPECT_EQ(mem.Raw(929, 2, 3), 0);
    for (uint32_t p = 0; p < 13; ++p) EXPECT_EQ(mem.Raw(892, 1, p), 0) << p;
}

// A gain change moves every input behind the port by one step: the smallest
// that each input in use (and each member of a port link group with bit 11)
// allows by its gain range and, with compensation on, by its digital gain.
TEST(GainStep, TheSmallestAllowedStepMovesThePort)
{
    auto table = HandlerTable();
    table[57] = {kAreaCurrent, 96, {U8(0, 1), S16(-96, 24)}};
    table[730] = {kAreaCurrent, 96, {U8(0, 1)}};
    // Room is counted from the memory's own limits (the model table's ranges differ).
    enum Near { None, Top, NotInUse };
    struct Case {
        const char* what;
        Near other;        // input 5, same port
        Near member;       // input 6, another port of the same link group
        bool groupFlag;    // bit 11 of the group's settings
        bool compensation; // input 4: compensation on, digital gain 6 above its floor
        int32_t want;
    };
    const Case cases[] = {
        {"alone", None, None, false, false, 20},
        {"a sharing input 12 below its top", Top, None, false, false, 12},
        {"a sharing input not in use", NotInUse, None, false, false, 20},
        {"a group member 12 below its top", None, Top, true, false, 12},
        {"a group without bit 11", None, Top, false, false, 20},
        {"the digital gain's room", None, None, false, true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RulesMemory mem{table};
        const int32_t top = mem.E(479)->GetStaticMax(1);
        const int32_t floor = mem.E(57)->GetStaticMin(1);
        mem.Put(148, 4, 0, 65);
        mem.Put(148, 5, 0, 65);
        mem.Put(148, 6, 0, 66);
        mem.Put(479, 4, 4, 1);
        mem.Put(479, 5, 4, c.other == Top);
        mem.Put(479, 5, 1, c.other == None ? 0 : top - 12);
        mem.Put(479, 6, 4, 1);
        mem.Put(479, 6, 1, c.member == Top ? top - 12 : 0);
        mem.Put(143, 4, 0, 1);
        mem.Put(143, 6, 0, 1);
        mem.Put(22, 0, 0, c.groupFlag ? 0x800 : 0);
        mem.Put(479, 4, 5, c.compensation);
        mem.Put(479, 4, 6, c.compensation);
        mem.Put(730, 4, 0, c.compensation);
        mem.Put(57, 4, 1, floor + 6);
        EXPECT_EQ(mem.Set(479, 4, 1, 20), kMemOk);
        EXPECT_EQ(mem.Raw(479, 4, 1), c.want);
        EXPECT_EQ(mem.Raw(57, 4, 1), c.compensation ? floor : floor + 6);
    }
    // No room at all: the change is refused.
    RulesMemory mem{table};
    mem.Put(148, 4, 0, 65);
    mem.Put(148, 5, 0, 65);
    mem.Put(479, 5, 4, 1);
    mem.Put(479, 5, 1, mem.E(479)->GetStaticMax(1));
    EXPECT_EQ(mem.Set(479, 4, 1, 20), kMemUnchanged);
    EXPECT_EQ(mem.Raw(479, 4, 1), 0);
}

// An input fed through the network: the receiver data reach the device that
// the port table names (looked up by its id) and the inputs sharing the port.
TEST(ReceiverNetworkPath, DataGoToTheNamedDeviceAndTheSharingInputs)
{
    auto table = HandlerTable();
    table[216] = {kAreaCurrent, 24, Repeat(U32(), 15)};
    table[887] = {kAreaCurrent, 24, Repeat(U8(0, 255), 320)};
    RulesMemory mem{table};
    if (std::string why = ShapeDifference(mem.M(), 887, table[887]); !why.empty())
        GTEST_SKIP() << "element 887: " << why;
    struct Ports final : INetworkInputPorts {
        uint32_t UpdateAll() override { return 0; }
        uint32_t UpdateChannel(uint32_t, int32_t) override { return 0; }
        bool GetReceiver(uint32_t ch, uint32_t* id, uint32_t* deviceChannel, uint32_t* index) const override
        {
            if (ch != 0) return false;
            *id = 0x31, *deviceChannel = 2, *index = 5;  // the index is older than the device list
            return true;
        }
    } ports;
    mem.Put(216, 4, 0, 0x31);
    mem.Put(148, 0, 0, 3);
    mem.Put(148, 1, 0, 3);  // same port
    mem.Put(148, 2, 0, 4);  // another port, unassigned
    mem.Put(148, 3, 0, 5);  // another port with the same assignment
    mem.Put(218, 0, 2, 0x3102);
    mem.Put(218, 0, 4, 0x3102);

    // Without a port table only the input's own cell is written.
    EXPECT_EQ(mem.Set(892, 0, 1, 55), kMemOk);
    for (uint32_t d = 0; d < 24; ++d) EXPECT_EQ(mem.Raw(887, d, 162), 0) << d;
    EXPECT_EQ(mem.Raw(892, 0, 1), 55);
    EXPECT_EQ(mem.Raw(892, 1, 1), 0);

    mem.State().networkPorts = &ports;
    EXPECT_EQ(mem.Set(892, 0, 1, 77), kMemOk);  // kind 1 of device channel 2: parameter 160 + 2
    EXPECT_EQ(mem.Raw(887, 4, 162), 77);
    EXPECT_EQ(mem.Raw(887, 5, 162), 0);
    EXPECT_EQ(mem.Raw(892, 0, 1), 77);
    EXPECT_EQ(mem.Raw(892, 1, 1), 77);
    EXPECT_EQ(mem.Raw(892, 3, 1), 77);
    EXPECT_EQ(mem.Raw(892, 2, 1), 0);
    EXPECT_EQ(mem.Set(892, 0, 0, 12), kMemOk);  // kind 0: the device channel itself
    EXPECT_EQ(mem.Raw(887, 4, 2), 12);

    // Port receiver data: the device port of the table's index.
    EXPECT_EQ(mem.Set(929, 0, 3, 9), kMemOk);
    EXPECT_EQ(mem.Raw(928, 2 + 32 * 5, 3), 9);
    EXPECT_EQ(mem.Raw(929, 3, 3), 9);
    EXPECT_EQ(mem.Raw(929, 2, 3), 0);
}

// ---------------------------------------------------------------- further rules

TEST_F(HandlerTest, UnitSlotSelectionAndSetupRecords)
{
    mem.Put(220, 0, 0, 3);
    mem.Put(220, 4, 0, 2);
    mem.Set(220, 4, 0, 3);
    EXPECT_EQ(mem.Raw(220, 4, 0), 3);
    EXPECT_EQ(mem.Raw(174 - 174 + 220, 0, 0), 0);
    // One active channel of 283 switched off: all active channels come back.
    mem.Put(33, 0, 0, 1);  // four active channels
    mem.Put(281, 0, 41, 1);
    mem.Put(283, 2, 3, 1);
    mem.Set(283, 2, 3, 0);
    EXPECT_EQ(mem.Raw(283, 2, 3), 1);
    for (uint32_t c : {0u, 1u, 3u}) EXPECT_EQ(mem.Raw(283, c, 3), 1) << c;
    // Frame limit by rate index only above the limit.
    mem.Put(302, 0, 6, 25);
    mem.Put(302, 0, 7, 26);
    mem.Set(302, 0, 5, 4);
    EXPECT_EQ(mem.Raw(302, 0, 6), 25);
    EXPECT_EQ(mem.Raw(302, 0, 7), 24);
}

// ---------------------------------------------------------------- utilities

TEST_F(HandlerTest, MemoryUtilities)
{
    if (!OnModelTable())  // every element of the model table has a channel
        EXPECT_EQ(memResetElement(5, mem.Elements(), 0), -3);  // an element with no channels
    EXPECT_EQ(memResetElement(999, mem.Elements(), 0), -3);
    EXPECT_EQ(memWriteThrough(55, 0, 1, 0, &mem.M(), 301, 0, true), -1);
    EXPECT_EQ(mem.Raw(55, 0, 0), 0);
    EXPECT_EQ(memWriteThrough(55, 0, 5, 0, &mem.M(), -1, 0, true), 0);
    EXPECT_EQ(mem.Raw(55, 0, 0), 5);
    uint8_t match = 9;
    EXPECT_EQ(isCoralRackPluginName(&match, "", 0), 0);
    EXPECT_EQ(match, 1);
    isCoralRackPluginName(&match, "Q58 Deluxe", 0);
    EXPECT_EQ(match, 1);
    isCoralRackPluginName(&match, "Reverb", 0);
    EXPECT_EQ(match, 0);
    EXPECT_TRUE(isChannelOrderValid(0x2C688));
    EXPECT_FALSE(isChannelOrderValid(0x2C680));   // field 0 twice
    EXPECT_FALSE(isChannelOrderValid(0x2C68E));   // a field of 6
    for (uint32_t c = 0; c < 96; ++c) mem.Put(782 - 782 + 70, c, 0, 0);
    std::map<uint32_t, Shape> t = HandlerTable();
    t[782] = {kAreaCurrent, 96, {U8(0, 1)}};
    RulesMemory m2(t);
    m2.Put(70, 1, 3, 1);
    m2.Put(70, 2, 5, 1);
    m2.Put(70, 3, 7, 1);
    for (uint32_t c = 0; c < 4; ++c) m2.Put(782, c, 0, 1);
    uint8_t list[17] = {3, 5, 200, 7, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(memClearSelectedStrips(m2.Elements(), list, 17, 0), 0);
    EXPECT_EQ(m2.Raw(782, 1, 0), 0);
    EXPECT_EQ(m2.Raw(782, 2, 0), 0);
    EXPECT_EQ(m2.Raw(782, 3, 0), 1);
    EXPECT_EQ(m2.Raw(782, 0, 0), 1);
    list[0] = 16;
    m2.Put(782, 1, 0, 1);
    memClearSelectedStrips(m2.Elements(), list, 17, 0);
    EXPECT_EQ(m2.Raw(782, 1, 0), 1);
    EXPECT_EQ(memClearSelectedStrips(m2.Elements(), list, 16, 0), -3);
}

}  // namespace
}  // namespace vega::tq::test

namespace vega::tq::test {
namespace {

TEST(ModelTableShapes, HandlerElementsHoldWhatTheRulesUse)
{
    if (!OnModelTable()) GTEST_SKIP() << "runs on the model table";
    RulesMemory mem;
    ExpectOnlySceneElementsHoldLess(mem.M(), HandlerTable());
}

}  // namespace
}  // namespace vega::tq::test
