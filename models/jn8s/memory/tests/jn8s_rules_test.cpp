// The JN8S memory rules: exception, default, limit and post-initialisation
// procedures, store and recall procedures, selectors, channel link,
// patchers, global paste and the memory utilities.
#include "jn8s_fixture.h"

#include "RecordChecksum.h"
#include "Selectors.h"

namespace jn8s::test {
namespace {

using RulesTest = Jn8sTest;

TEST_F(RulesTest, ExceptionProcedures)
{
    struct Case {
        const char* what;
        uint32_t element, channel, parameter;
        int32_t value;
        MemStatus status;
        uint32_t readElement;
        int32_t stored;
    };
    Set(39, 50, 0, 1);
    Set(103, 0, 0, 1);
    const Case cases[] = {
        {"attenuator steps of 10 down", 51, 0, 1, -13, kOk, 51, -20},
        {"attenuator steps of 10 up", 51, 1, 1, 7, kOk, 51, 10},
        {"key cue points past the inputs are free", 223, 57, 0, 1, kOk, 223, 1},
        {"pan mode 0 on mono inputs", 49, 3, 0, 3, kBadRange, 49, 0},
        {"pan mode 3 on stereo inputs", 49, 50, 0, 3, kOk, 49, 3},
        {"stereo pair flag stays on", 39, 50, 0, 0, kBadRange, 39, 1},
        {"scene word 256 refused", 25, 0, 0, 256, kBadRange, 25, 0},
        {"edition-only head-amp filter", 41, 0, 2, 5, kNotPossible, 41, 0},
        {"insert port of an internal head amp", 139, 0, 0, 30, kBadRange, 139, 0},
        {"rack side source", 151, 0, 0, 50, kBadRange, 151, 0},
        {"effect bit mask", 6, 0, 1, 0xFFFF, kOk, 6, 0xFFFF & ~0x20400},
        {"always refused", 408, 0, 0, 5, kRefused, 408, 0x47756573},
        {"no effect rack on racks 0-3", 125, 1, 0, 3, kNotPossible, 125, 0},
        {"paired stereo output keeps its cue", 110, 0, 0, 0, kNotPossible, 110, 1},
        {"oscillator channel range", 258, 4, 0, 1, kBadRange, 258, 0},
        {"unit ids stay unique", 182, 1, 0, 1, kNotPossible, 182, 0},
    };
    Set(110, 0, 0, 1);
    Set(182, 0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(E(c.element)->SetValue(c.channel, c.parameter, c.value, kAllPlanes, 0), c.status);
        EXPECT_EQ(V(c.readElement, c.channel, c.parameter), c.stored);
    }
}

TEST_F(RulesTest, RedirectingAndRefusingWrites)
{
    ASSERT_EQ(E(422)->SetValue(5, 0, 700, kAllPlanes, 0), kOk);
    EXPECT_EQ(V(50, 5, 0), 700);
    EXPECT_EQ(V(422, 5, 0), 0);
    E(427)->SetValue(4, 1, -20, kAllPlanes, 0);
    EXPECT_EQ(V(49, 4, 1), -20);
    Set(294, 52, 0, 0);  // an effect unit the console does not have
    EXPECT_EQ(E(127)->SetValue(0, 10, 52, kAllPlanes, 0), kEffectRefused);
    Set(294, 52, 0, 1);
    EXPECT_EQ(E(127)->SetValue(0, 10, 52, kAllPlanes, 0), kOk);
    // User lock settings change only during a bulk write while a lock mode is set.
    Set(362, 0, 0, 1);
    EXPECT_EQ(E(363)->SetValue(0, 0, 1, kAllPlanes, 0), kRefused);
    E(0)->SetBulkWriteFlag(true);
    EXPECT_EQ(E(363)->SetValue(0, 0, 1, kAllPlanes, 0), kOk);
    E(0)->SetBulkWriteFlag(false);
}

TEST_F(RulesTest, TimeCodeFramesBeyondTheRateTableAreLeftAlone)
{
    Set(253, 0, 5, 4);
    EXPECT_EQ(E(253)->GetMax(6, 0), 0x173B3B18);
    E(253)->SetValue(0, 6, 0x01020330, kAllPlanes, 0);
    EXPECT_EQ(V(253, 0, 6), 0x01020318);
    Set(253, 0, 5, 9);
    EXPECT_EQ(E(253)->GetMax(6, 0), 0x173B3B1D);
    EXPECT_EQ(E(253)->SetValue(0, 7, 0x0102031C, kAllPlanes, 0), kOk);
    EXPECT_EQ(V(253, 0, 7), 0x0102031C);
}

TEST_F(RulesTest, DefaultProcedures)
{
    auto name = [&](uint32_t element, uint32_t ch) {
        const uint32_t v = uint32_t(E(element)->GetDefaultValue(ch, 0));
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    EXPECT_EQ(name(147, 0), "ch 1");
    EXPECT_EQ(name(147, 47), "ch48");
    EXPECT_EQ(name(147, 48), "Rt1L");
    EXPECT_EQ(name(147, 49), "Rt1R");
    EXPECT_EQ(name(147, 55), "Rt4R");
    EXPECT_EQ(name(153, 0), "MX 1");
    EXPECT_EQ(name(153, 11), "MX12");
    EXPECT_EQ(name(153, 12), "Fx 1");
    EXPECT_EQ(name(154, 7), "MT 8");
    EXPECT_EQ(name(155, 2), "MONO");
    EXPECT_EQ(E(148)->GetDefaultValue(47, 0), 22);
    EXPECT_EQ(E(148)->GetDefaultValue(48, 0), 29);
    EXPECT_EQ(E(127)->GetDefaultValue(1, 10), 59);
    EXPECT_EQ(E(182)->GetDefaultValue(11, 0), 6);
    EXPECT_EQ(E(327)->GetDefaultValue(0, 2), 551);
    Set(34, 2, 0, 2);
    EXPECT_EQ(E(66)->GetDefaultValue(0, 9), 0);
}

TEST_F(RulesTest, LimitProcedures)
{
    struct Case {
        const char* what;
        uint32_t element, channel, parameter;
        int32_t min, max;
    };
    Set(2, 1, 0, 1);
    const Case cases[] = {
        {"scene list entries", kStatusElement, 0, 0, 0, 300},
        {"effect library entries", kStatusElement, 9, 1, 1, 199},
        {"no library 11", 293, 11, 0, 0, 0},
        {"no output recall undo", kStatusElement, 4, 8, 0, 0},
        {"no clear undo: first entry", kStatusElement, 5, 9, 1, 1},
        {"edit undo of the scene list", kStatusElement, 0, 12, 0, 300},
        {"edit undo elsewhere", kStatusElement, 3, 12, 0, 0},
        {"variant word", 327, 0, 2, 551, 551},
        {"record variants of the output channels", 327, 4, 0, 0, 2},
        {"dynamics key", 54, 0, 1, 0, 3},
        {"access channels", 446, 2, 0, 0, 56},
        {"level switch of channel 22", 162, 22, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t min = 0;
        const int32_t max = E(c.element)->GetMinMax(&min, c.parameter, c.channel);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
    }
    // Days of the second month by the Gregorian rule.
    for (auto [year, days] : {std::pair{0, 28}, {100, 27}, {104, 28}}) {
        Set(2, 0, 0, year);
        EXPECT_EQ(E(2)->GetMax(0, 2), days) << year;
    }
}

TEST_F(RulesTest, EffectLimitsOfUnlistedTypesKeepTheParameterRange)
{
    Set(127, 0, 10, 7);
    EXPECT_EQ(E(127)->GetMax(11, 0), 27300);
    EXPECT_EQ(E(127)->GetMax(20, 0), 0);
    Set(127, 0, 10, 30);
    EXPECT_EQ(E(127)->GetMax(11, 0), E(127)->GetStaticMax(11));
}

TEST_F(RulesTest, PostInitialisationKeepsTheEditedMarksAndCountsPorts)
{
    Set(kStatusElement, 3, 2, 1);
    Set(kStatusElement, 4, 2, 0);
    Set(kStatusElement, 4, 1, 17);
    Set(138, 0, 0, 7);
    Set(138, 5, 0, 7);
    Set(139, 2, 0, 7);
    memRunPostInitProcs(El());
    EXPECT_EQ(V(kStatusElement, 3, 2), 1);
    EXPECT_EQ(V(kStatusElement, 4, 2), 0);
    EXPECT_EQ(V(kStatusElement, 4, 0), 17);
    EXPECT_EQ(V(432, 7, 0), 3);
    EXPECT_EQ(V(327, 0, 2), 551);
    EXPECT_EQ(V(408, 0, 0), 0x47756573);
    EXPECT_EQ(V(324, 20, 0), 0x20202020);
    EXPECT_EQ(V(325, 0, 0), 4);
}

TEST_F(RulesTest, MemoryUtilities)
{
    uint8_t bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    memFill16(bytes, 5, 0x0102);
    EXPECT_EQ(bytes[4], 9);
    EXPECT_EQ(bytes[3], 0x01);
    memFill32(bytes, 7, 0);
    EXPECT_EQ(bytes[4], 9);
    EXPECT_EQ(bytes[3], 0);

    PortUnit unit;
    uint8_t found = 0;
    memGetPortUnit(El(), 56, &unit, &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(unit.unit, 6);
    EXPECT_EQ(unit.input, 55);
    Set(182, 0, 0, 3);
    Set(182, 1, 0, 4);
    Set(182, 2, 0, 1);
    memGetPortUnit(El(), 57, &unit, &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(unit.unit, 2);
    EXPECT_EQ(unit.input, 0);
    memGetPortUnit(El(), 105, &unit, &found);
    EXPECT_EQ(found, 0);
    ParamAddress a, b, c, d;
    Set(182, 2, 1, 0);
    EXPECT_FALSE(memGetHeadAmpAddresses(El(), 60, &a, &b, &c, &d));
    Set(182, 2, 1, 1);
    ASSERT_TRUE(memGetHeadAmpAddresses(El(), 60, &a, &b, &c, &d));
    EXPECT_EQ(a.element, 161);
    EXPECT_EQ(a.parameter, 8);
    EXPECT_EQ(a.channel, 2);

    Set(48, 4, 0, 0);
    EXPECT_FALSE(memIsChannelOn(El(), 48, 4));
    Set(48, 4, 0, 1);
    EXPECT_TRUE(memIsChannelOn(El(), 48, 4));
    Set(62, 4, 2, 1);
    Set(32, 2, 0, 1);
    EXPECT_FALSE(memIsChannelOn(El(), 48, 4));
}

TEST_F(RulesTest, SelectorsAndTheFlagPlaneApplier)
{
    Set(10, 5, 0, 1);  // an 8-channel one-bit element
    TLinearChSelector linear(El(), 10, 0, 4);
    EXPECT_EQ(linear.GetCount(), 4u);
    EXPECT_TRUE(linear.IsSelected(1));
    EXPECT_FALSE(linear.IsSelected(0));

    const int16_t list[] = {50, -1, -1, 162, 0, 0, -1};
    const ParamList lists[2] = {list, nullptr};
    TThroughPrmSelector through(lists, 2);
    CFlagPlaneApplier(&linear, through, El()).Apply(false);
    EXPECT_TRUE(E(50)->GetFlag(1, 0));
    EXPECT_FALSE(E(50)->GetFlag(5, 0));

    Set(6, 3, 1, 0x10);
    TBitPrmSelector<uint16_t> bits(2, lists, El(), 6, 1, 1);
    EXPECT_TRUE(bits.IsSelected(3, 4));
    EXPECT_FALSE(bits.IsSelected(3, 1));
    Set(6, 3, 1, 0x11);
    TBitPrmSelector<uint16_t> always(2, lists, El(), 6, 1, 1);
    EXPECT_TRUE(always.IsSelected(3, 1));

    const int16_t whole[] = {48, -1, -1, -1};
    ApplyListToAll(El(), whole, true);
    EXPECT_EQ(E(48)->GetFlagPlane()[E(48)->GetPlaneBytes() - 1], 0xFF);
}

// A list row names an element and a range of its parameters (-1: from the
// first, or to the last); the row's flags are set or cleared on every channel.
TEST_F(RulesTest, ListRowsFlagTheirParameterRangeOnEveryChannel)
{
    uint32_t id = 0;
    while (id < M().GetElementCount() &&
           !(E(id)->GetFlagPlane() && E(id)->GetParamCount() >= 5 && E(id)->GetChannelCount() >= 3))
        ++id;
    ASSERT_LT(id, M().GetElementCount());
    CElement& e = *E(id);
    const int16_t params = int16_t(e.GetParamCount());
    struct Case {
        int16_t first, last;
        uint32_t from, to;  // the parameters flagged
    };
    const Case cases[] = {
        {1, 3, 1, 3},
        {-1, 2, 0, 2},
        {2, -1, 2, uint32_t(params - 1)},
        {3, int16_t(params + 4), 3, uint32_t(params - 1)},
        {4, 4, 4, 4},
    };
    for (const Case& c : cases) {
        for (const bool on : {true, false}) {
            e.FillFlagPlane(!on);
            const int16_t list[] = {int16_t(id), c.first, c.last, -1};
            ApplyListToAll(El(), list, on);
            for (uint32_t ch = 0; ch < e.GetChannelCount(); ++ch)
                for (uint32_t p = 0; p < e.GetParamCount(); ++p)
                    ASSERT_EQ(e.GetFlag(ch, p), (p >= c.from && p <= c.to) == on)
                        << "rows " << c.first << ".." << c.last << " on " << on << " at " << ch << "/" << p;
        }
    }
}

// A scene recall without its rules clears the protection of everything the
// rule lists name (whole elements and single send parameters) and of nothing
// else; the spare bits of a whole element's plane go with it.
TEST_F(RulesTest, ARecallWithoutRulesClearsExactlyTheListedProtection)
{
    for (uint32_t id = 0; id < M().GetElementCount(); ++id) E(id)->FillFlagPlane(true);
    ProcRecord record{0, 0, 0xFFFF, 0, nullptr};
    PrScene(El(), record, kAllPlanes, 0, 0);
    struct Case {
        uint32_t element, channel, parameter;
        bool kept;
    };
    const uint32_t lastInput = E(42)->GetChannelCount() - 1, lastParam = E(42)->GetParamCount() - 1;
    const Case cases[] = {
        {42, 0, 0, false},  {42, lastInput, lastParam, false}, {67, 5, 0, false}, {161, 2, 5, false},
        {66, 3, 3, false},  {66, 3, 4, false},  {66, 7, 50, false}, {66, 3, 0, true},  {66, 7, 2, true},
        {28, 0, 0, true},   {159, 0, 3, true},
    };
    for (const Case& c : cases) {
        ASSERT_NE(E(c.element)->GetFlagPlane(), nullptr) << c.element;
        EXPECT_EQ(E(c.element)->GetFlag(c.channel, c.parameter), c.kept)
            << "element " << c.element << " channel " << c.channel << " parameter " << c.parameter;
    }
    EXPECT_EQ(E(42)->GetFlagPlane()[E(42)->GetPlaneBytes() - 1], 0);
}

TEST_F(RulesTest, SceneRecallKeepsSafeChannelsAndRecallsTheRest)
{
    CLibraryBase* scenes = L(0);
    Set(50, 4, 0, 600);
    Set(48, 4, 0, 1);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 2, kAllPlanes, 0), kOk);
    Set(50, 4, 0, 100);
    Set(48, 4, 0, 0);
    // Input 4 is safe for its fader (mask bit 4) only.
    Set(260, 4, 0, 1);
    Set(260, 4, 1, 0x10);
    ASSERT_EQ(scenes->RecallEntry(0, 0, 2, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(50, 4, 0), 100);
    EXPECT_EQ(V(48, 4, 0), 1);
    // With mask bit 0 every group keeps its value.
    Set(260, 4, 1, 0x1);
    Set(50, 4, 0, 200);
    Set(48, 4, 0, 0);
    ASSERT_EQ(scenes->RecallEntry(0, 0, 2, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(50, 4, 0), 200);
    EXPECT_EQ(V(48, 4, 0), 0);
}

TEST_F(RulesTest, SplitPairsInStereoPanModeKeepBothChannels)
{
    CLibraryBase* scenes = L(0);
    for (uint32_t ch : {0u, 1u}) {
        Set(39, ch, 0, 1);
        Set(49, ch, 0, 3);
        Set(49, ch, 1, 10);
    }
    ASSERT_EQ(scenes->StoreEntry(0, 0, 2, kAllPlanes, 0), kOk);
    Set(49, 0, 1, -20);
    Set(49, 1, 1, -30);
    Set(260, 0, 0, 1);
    Set(260, 0, 1, 1);  // input 1 (channel 0) safe for everything
    ASSERT_EQ(scenes->RecallEntry(0, 0, 2, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(49, 0, 1), -20);
    EXPECT_EQ(V(49, 1, 1), -30);
    EXPECT_EQ(V(49, 1, 0), 3);
}

TEST_F(RulesTest, SafeInputsKeepTheHeadAmpOfTheirPort)
{
    CLibraryBase* scenes = L(0);
    Set(138, 4, 0, 7);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 2, kAllPlanes, 0), kOk);
    Set(41, 6, 1, 40);
    Set(41, 8, 1, 40);
    Set(260, 4, 0, 1);
    Set(260, 4, 1, 1u << 11);
    ASSERT_EQ(scenes->RecallEntry(0, 0, 2, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(41, 6, 1), 40);
    EXPECT_EQ(V(41, 8, 1), 0);
}

TEST_F(RulesTest, ScenesOfOtherUnitsKeepTheConnectedUnitsSettings)
{
    CLibraryBase* scenes = L(0);
    Set(182, 0, 0, 1);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 2, kAllPlanes, 0), kOk);
    Set(182, 0, 0, 2);
    Set(161, 0, 5, 30);
    static uint32_t unitEvents = 0;
    unitEvents = 0;
    M().InstallCallback(256, [](vega::MemEventRecord* e) -> int32_t {
        if (e->eventId == 43) ++unitEvents;
        return 0;
    });
    ASSERT_EQ(scenes->RecallEntry(0, 0, 2, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(161, 0, 5), 30);
    EXPECT_EQ(unitEvents, 1u);
}

TEST_F(RulesTest, FocusWithoutFocusSettingsRecallsNothingListed)
{
    CLibraryBase* scenes = L(0);
    Set(50, 9, 0, 600);
    Set(4, 0, 1, 1);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 2, kAllPlanes, 0), kOk);
    Set(50, 9, 0, 100);
    ASSERT_EQ(scenes->RecallEntry(0, 0, 2, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(50, 9, 0), 100);
}

TEST_F(RulesTest, SurroundBusTypesAreAlwaysRecalled)
{
    CLibraryBase* scenes = L(0);
    Set(28, 0, 0, 2);  // six speakers: mixes 0-5
    Set(34, 5, 0, 2);
    Set(34, 6, 0, 2);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 2, kAllPlanes, 0), kOk);
    Set(34, 5, 0, 0);
    Set(34, 6, 0, 0);
    // Bus types kept by an earlier recall stay kept, but not those of the surround mixes.
    E(34)->SetFlag(5, 0, true);
    E(34)->SetFlag(6, 0, true);
    ASSERT_EQ(scenes->RecallEntry(0, 0, 2, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(34, 5, 0), 2);
    EXPECT_EQ(V(34, 6, 0), 0);
}

TEST_F(RulesTest, FaderTrimMovesFadersByTheirOffset)
{
    CLibraryBase* scenes = L(0);
    Set(50, 3, 0, 700);
    Set(50, 4, 0, 0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 2, kAllPlanes, 0), kOk);
    Set(277, 0, 0, 1);
    for (uint32_t ch : {3u, 4u}) {
        Set(272, ch, 0, 1);
        Set(272, ch, 1, 30);
    }
    ASSERT_EQ(scenes->RecallEntry(0, 0, 2, kAllPlanes, false, 0), kOk);
    const int16_t* law = FaderLaw();
    const uint32_t expected = CChannelLink::SearchFaderLevel(law, law[700] + 300);
    EXPECT_EQ(V(50, 3, 0), int32_t(expected));
    EXPECT_EQ(law[expected], law[700] + 300);
    EXPECT_EQ(V(440, 3, 0), 700);
    EXPECT_EQ(V(50, 4, 0), 0);
}

TEST_F(RulesTest, InitialSceneRecallAndStoreProcedures)
{
    UseInitialImages();
    CLibraryBase* scenes = L(0);
    Set(162, 20, 0, 1);
    ASSERT_EQ(scenes->RecallEntry(0, 0, 0, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(50, 0, 0), 823);
    EXPECT_EQ(V(50, 55, 0), 823);
    Set(kStatusElement, 0, 11, 1);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 299, kAllPlanes, 0), kOk);
    EXPECT_EQ(V(kStatusElement, 0, 11), 1);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 300, kAllPlanes, 0), kOk);
    EXPECT_EQ(V(kStatusElement, 0, 11), 0);
    Set(182, 3, 0, 4);
    Set(182, 7, 0, 5);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 7, kAllPlanes, 0), kOk);
    EXPECT_EQ(V(160, 3, 0), 4);
}

TEST_F(RulesTest, InputChannelLibraryProcedures)
{
    CLibraryBase* inputs = L(3);
    Set(138, 2, 0, 7);  // internal head amp 7
    Set(41, 6, 1, 33);
    Set(41, 6, 0, 1);
    std::vector<uint8_t> record(inputs->GetEntrySize());
    ASSERT_EQ(inputs->GetCurrentData(0, 2, record.data(), uint32_t(record.size())), kOk);
    EXPECT_EQ(record[28], 1);
    EXPECT_EQ(record[29], 33);
    EXPECT_TRUE(vega::IsRecordChecksumValid(record.data(), 328));

    // Entry 0 keeps names and head amps; element 56 that differs is cleared on both sides.
    Set(147, 1, 0, 0x41414141);
    Set(56, 1, 0, 5);
    ASSERT_EQ(inputs->StoreEntry(0, 1, 10, kAllPlanes, 0), kOk);
    Set(56, 1, 0, 6);
    ASSERT_EQ(inputs->RecallEntry(0, 1, 10, kAllPlanes, false, 0), kOk);
    int32_t stored = -1;
    ASSERT_EQ(inputs->GetValueFromEntry(10, 56, 0, 0, &stored), kOk);
    EXPECT_EQ(stored, 5);
    EXPECT_EQ(inputs->GetWriteFilter(), M().Model().writeFilters.At(2));
}

TEST_F(RulesTest, InputChannelEntryZeroKeepsNamesAndHeadAmps)
{
    UseInitialImages();
    CLibraryBase* inputs = L(3);
    Set(147, 1, 0, 0x42424242);
    Set(41, 0, 1, 50);
    Set(50, 1, 0, 300);
    ASSERT_EQ(inputs->RecallEntry(0, 1, 0, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(50, 1, 0), 0);
    EXPECT_EQ(V(41, 0, 1), 50);
    // Entry 0 sets the default name afterwards and puts the filter back.
    EXPECT_EQ(V(147, 1, 0), E(147)->GetDefaultValue(1, 0));
    EXPECT_EQ(inputs->GetWriteFilter(), M().Model().writeFilters.At(2));
}

TEST_F(RulesTest, HeadAmpLibraryRaisesSteppedGains)
{
    CLibraryBase* headAmps = L(10);
    Set(183, 1, 0, 2);
    Set(161, 1, 5, 7);
    Set(161, 1, 6, 12);
    ASSERT_EQ(headAmps->StoreEntry(0, 0, 1, kAllPlanes, 0), kOk);
    ASSERT_EQ(headAmps->RecallEntry(0, 0, 1, kAllPlanes, false, 0), kOk);
    EXPECT_EQ(V(161, 1, 5), 12);
    EXPECT_EQ(V(161, 1, 6), 12);
    EXPECT_EQ(V(22, 0, 1), 2);
}

TEST_F(RulesTest, RecallStateBelongsToItsMemory)
{
    MemoryStore other;
    CLibraryBase* inputs = L(3);
    ASSERT_EQ(inputs->StoreEntry(0, 0, 10, kAllPlanes, 0), kOk);
    Set(33, 2, 0, 1);
    E(0)->SetBulkWriteFlag(false);
    ProcRecord record{0, 0, 10, 0, inputs->GetEntryAddress(10)};
    kPreRecallProcs[2](El(), record, kAllPlanes, 0, 1);
    EXPECT_EQ(M().GetRecallState().pairMasks[0], 2);
    EXPECT_EQ(other.Memory().GetRecallState().pairMasks[0], 0);
    EXPECT_EQ(other.Library(3)->GetWriteFilter(), other.Memory().Model().writeFilters.At(2));
}

TEST_F(RulesTest, PairPartnersPastTheShorterElementCountAsOff)
{
    Set(218, 57, 0, 1);
    Set(218, 54, 0, 1);
    Set(39, 54, 0, 1);
    SyncPairPartners(El(), 218, 39, kAllPlanes);
    EXPECT_EQ(V(218, 55, 0), 1);
    EXPECT_EQ(V(218, 56, 0), 0);
}

TEST_F(RulesTest, ChannelLinkPropagatesWithinAGroup)
{
    CChannelLink& link = *M().GetChannelLink();
    Set(18, 0, 0, 0x10);  // the "on" category only
    for (uint32_t ch : {10u, 11u, 50u, 51u}) Set(133, ch, 0, 3);
    ChangeRecord onChange{48, 10, 0, 1};
    EXPECT_EQ(link.PropagateChange(kAllPlanes, onChange, 0, 0x10, nullptr, 0xFFFF, nullptr, CChannelLink::kIdentityKey), 3u);
    EXPECT_EQ(V(48, 11, 0), 1);
    ChangeRecord faderChange{50, 10, 0, 500};
    EXPECT_EQ(link.PropagateChange(kAllPlanes, faderChange, 0, 0x20, nullptr, 0xFFFF, nullptr, CChannelLink::kIdentityKey), 0u);
    EXPECT_EQ(V(50, 11, 0), 0);
    // The stereo partner follows whatever the category.
    ChangeRecord lcr{43, 50, 0, 1};
    link.PropagateChange(kAllPlanes, lcr, 0, 0x20, nullptr, 0xFFFF, nullptr, CChannelLink::kIdentityKey);
    EXPECT_EQ(V(43, 51, 0), 1);
}

TEST_F(RulesTest, ChannelLinkClipsOffsetGains)
{
    CChannelLink& link = *M().GetChannelLink();
    Set(18, 0, 0, int32_t(CChannelLink::kAlways));
    Set(19, 4, 0, 1);  // group 5 keeps offsets
    for (uint32_t ch : {0u, 1u, 2u}) {
        Set(133, ch, 0, 5);
        Set(421, ch, 4, 1);
    }
    Set(421, 0, 1, 30);
    Set(421, 1, 1, 70);
    Set(421, 2, 1, 10);
    ChangeRecord change{421, 0, 1, 36};
    link.PropagateChange(kAllPlanes, change, 0, 0x01, nullptr, 0xFFFF, nullptr, CChannelLink::kIdentityKey);
    EXPECT_EQ(V(421, 1, 1), 72);
    EXPECT_EQ(V(421, 2, 1), 12);
    EXPECT_EQ(change.value, 32);
}

TEST_F(RulesTest, ChannelLinkGroupJoins)
{
    CChannelLink& link = *M().GetChannelLink();
    ChangeRecord join{133, 50, 0, 0};
    EXPECT_EQ(link.AssignToGroup(kAllPlanes, join, 0), kOk);
    EXPECT_EQ(join.value, 28);
    EXPECT_EQ(V(133, 51, 0), 28);
    const uint32_t masks[2] = {0, 0};
    EXPECT_EQ(link.SyncChannel(masks, 3, 3, 0, kAllPlanes), -995);
    EXPECT_EQ(link.IsGroupOffsetOff(31), -994);
    EXPECT_EQ(link.FindFirstInGroup(28, 133, 56), 51);
}

TEST_F(RulesTest, PatchersFollowThePatchValues)
{
    Set(139, 0, 0, 30);
    Set(139, 1, 0, 60);
    Set(149, 20, 0, 5);
    M().RebindPatchers();
    const CPatcher& input = *M().GetPatcher(0);
    const auto& dst = input.Destinations();
    EXPECT_EQ(dst[56].name, "INS IN IN");
    EXPECT_EQ(dst[56].source, -1);
    EXPECT_EQ(dst[57].source, 59);
    EXPECT_EQ(input.Sources()[59].name, "SLOT1 IN");
    EXPECT_EQ(input.Sources()[59].destinations, std::vector<uint32_t>{57});
    const CPatcher& extra = *M().GetPatcher(3);
    EXPECT_EQ(extra.Destinations()[20].name, "ES OUT");
    EXPECT_EQ(extra.Destinations()[20].source, -1);
    Set(139, 1, 0, 200);
    M().RebindPatchers();
    EXPECT_EQ(input.Destinations()[57].source, -1);
    EXPECT_TRUE(input.Sources()[59].destinations.empty());
    // Destinations of one source stay in port-number order across rebinds.
    Set(138, 9, 0, 60);
    Set(138, 3, 0, 60);
    M().RebindPatchers();
    M().RebindPatchers();
    EXPECT_EQ(input.Sources()[59].destinations, (std::vector<uint32_t>{3, 9}));
    const auto& names = input.NameRanges(true);
    EXPECT_EQ(names[1].name, "SLOT1 IN");
    EXPECT_EQ(names[1].first, 56u);
    EXPECT_EQ(names[1].last, 71u);
    ASSERT_NE(input.Matches(false, "TALKBACK", 0), nullptr);
    EXPECT_EQ(input.Matches(false, "TALKBACK", 1), nullptr);
}

TEST_F(RulesTest, PatcherPriorities)
{
    CPatcher patcher(0);
    ASSERT_TRUE(patcher.Connect(0, 5));
    patcher.SetPriority(true, 5, 3);
    const auto& dst = patcher.Destinations()[0];
    EXPECT_FALSE(patcher.CanConnect(dst, patcher.Sources()[6]));
    patcher.SetPriority(true, 6, 3);
    EXPECT_TRUE(patcher.CanConnect(dst, patcher.Sources()[6]));
    EXPECT_EQ(patcher.GetConnection(dst, 7), &patcher.Sources()[5]);
    EXPECT_EQ(patcher.GetConnectionCount(patcher.Sources()[5]), 1u);
    EXPECT_TRUE(patcher.Disconnect(0));
    EXPECT_FALSE(patcher.Disconnect(0));
}

TEST_F(RulesTest, GlobalPasteChecksAndPairSends)
{
    CGlobalPaste& paste = *M().GetGlobalPaste();
    EXPECT_EQ(paste.Paste(0, 5, kAllPlanes, 0), kNotPossible);
    ASSERT_EQ(paste.Prepare(kAllPlanes, 0), kOk);
    EXPECT_EQ(paste.Paste(0, 0, kAllPlanes, 0), kPreset);
    EXPECT_EQ(paste.Paste(0, 301, kAllPlanes, 0), kBadRange);
    ASSERT_EQ(L(0)->StoreEntry(0, 0, 5, kAllPlanes, 0), kOk);
    EXPECT_EQ(paste.Paste(4, 5, kAllPlanes, 0), kBadRange);
    for (uint32_t e : {33u, 36u, 39u, 56u, 58u, 80u, 82u, 97u, 99u, 103u, 111u, 113u}) {
        Set(168, 0, 0, 1);
        EXPECT_FALSE(memIsPasteSelected(El(), e, 0, 168, 0)) << e;
    }
}

TEST_F(RulesTest, GlobalPasteCopiesSelectedInputFaders)
{
    CLibraryBase* scenes = L(0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 6, kAllPlanes, 0), kOk);
    Set(50, 2, 0, 640);
    Set(50, 3, 0, 650);
    Set(170, 2, 0, 1);
    Set(168, 6, 0, 1);  // the fader item
    CGlobalPaste& paste = *M().GetGlobalPaste();
    ASSERT_EQ(paste.Prepare(kAllPlanes, 0), kOk);
    ASSERT_EQ(paste.Paste(0, 6, kAllPlanes, 0), kOk);
    int32_t v = 0;
    scenes->GetEntryValue(6, 50, 2, 0, &v);
    EXPECT_EQ(v, 640);
    scenes->GetEntryValue(6, 50, 3, 0, &v);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(scenes->HasData(6, true));
}

}  // namespace
}  // namespace jn8s::test

namespace jn8s::test {
namespace {

// The global paste's item test: each group of elements is pasted by its own
// item alone (item 0 selects everything).
TEST_F(RulesTest, GlobalPasteItemsSelectTheirElements)
{
    struct Row {
        uint32_t item;
        std::vector<uint32_t> elements;
    };
    const Row rows[] = {
        {1, {51, 78, 95, 109}},
        {2, {59, 60, 83, 100, 114}},
        {3, {52, 54}},
        {4, {55, 57, 79, 81, 96, 98, 110, 112}},
        {6, {50, 77, 94, 108}},
        {7, {48, 75, 92, 106}},
        {8, {49, 76, 93, 107}},
        {9, {45, 74, 91, 105}},
    };
    for (uint32_t items : {168u, 169u})
        for (const Row& row : rows)
            for (uint32_t e : row.elements) {
                SCOPED_TRACE("item element " + std::to_string(items) + ", item " + std::to_string(row.item) +
                             ", element " + std::to_string(e));
                for (uint32_t k = 0; k < 48; ++k)
                    Set(items, k, 0, 0);
                Set(items, row.item, 0, 1);
                EXPECT_TRUE(memIsPasteSelected(El(), e, 0, items, 1));
                // Every other item but the one that selects everything.
                for (uint32_t k = 1; k < 48; ++k)
                    Set(items, k, 0, k == row.item ? 0 : 1);
                EXPECT_FALSE(memIsPasteSelected(El(), e, 0, items, 1));
            }
    // Sends belong to their bus: item 11 (first parameter) or 10 (the others)
    // and the bus's own item.
    for (uint32_t k = 0; k < 48; ++k)
        Set(168, k, 0, 0);
    Set(168, 11, 0, 1);
    Set(168, 18 + 2, 0, 1);
    EXPECT_TRUE(memIsPasteSelected(El(), 66, 3 * 2 + 3, 168, 0));
    EXPECT_FALSE(memIsPasteSelected(El(), 66, 3 * 2 + 5, 168, 0)) << "the level needs item 10";
    EXPECT_FALSE(memIsPasteSelected(El(), 66, 3 * 3 + 3, 168, 0)) << "another bus";
}

// Kind 2 pastes the selected DCA groups and racks (an effect only while its
// rack holds one), kind 3 the names and patches its items select.
TEST_F(RulesTest, GlobalPasteOfDcaGroupsRacksAndNames)
{
    CLibraryBase* scenes = L(0);
    ASSERT_EQ(scenes->StoreEntry(0, 0, 7, kAllPlanes, 0), kOk);
    Set(121, 1, 0, 600);
    Set(121, 2, 0, 700);
    Set(125, 4, 0, 3);
    Set(125, 5, 0, 3);
    Set(127, 0, 10, 12);
    Set(127, 1, 10, 13);
    Set(147, 0, 0, 0x4B69636B);  // "Kick"
    Set(147, 1, 0, 0x536E6172);  // "Snar"
    Set(172, 1, 0, 1);            // DCA 2
    Set(172, 12, 0, 1);           // rack 5, the first effect
    CGlobalPaste& paste = *M().GetGlobalPaste();
    ASSERT_EQ(paste.Prepare(kAllPlanes, 0), kOk);
    // Kind 3 without its item pastes no name.
    ASSERT_EQ(paste.Paste(3, 7, kAllPlanes, 0), kOk);
    int32_t v = -1;
    scenes->GetEntryValue(7, 147, 0, 0, &v);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(paste.Paste(2, 7, kAllPlanes, 0), kOk);
    scenes->GetEntryValue(7, 121, 1, 0, &v);
    EXPECT_EQ(v, 600);
    scenes->GetEntryValue(7, 121, 2, 0, &v);
    EXPECT_EQ(v, 0) << "a DCA group not selected";
    scenes->GetEntryValue(7, 127, 0, 10, &v);
    EXPECT_EQ(v, 12);
    scenes->GetEntryValue(7, 127, 1, 10, &v);
    EXPECT_EQ(v, 0) << "a rack not selected";
    scenes->GetEntryValue(7, 147, 0, 0, &v);
    EXPECT_EQ(v, 0) << "names are kind 3's";
    Set(168, 14, 0, 1);  // the names item
    ASSERT_EQ(paste.Paste(3, 7, kAllPlanes, 0), kOk);
    scenes->GetEntryValue(7, 147, 1, 0, &v);
    EXPECT_EQ(v, 0x536E6172);
    scenes->GetEntryValue(7, 121, 2, 0, &v);
    EXPECT_EQ(v, 0) << "faders are not kind 3's";
}

// Fader positions found for a level: a level in the table gives its own
// position, one between two levels the position below, one past either end
// the end.
TEST_F(RulesTest, FaderLevelLookupTakesExactLevelsAndTheHighestBelow)
{
    const int16_t* law = FaderLaw();
    struct Case {
        int32_t level;
        uint32_t position;
    };
    const Case cases[] = {
        {law[1], 1},        {law[15], 15},       {law[16], 16},       {law[823], 823},
        {law[1023], 1023},  {law[823] + 1, 823}, {law[824] - 1, 823}, {law[16] - 1, 15},
        {law[1023] + 1, 1023}, {law[1022] + 1, 1022}, {-32768, 0},    {law[1] - 1, 0},
        {INT32_MIN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CChannelLink::SearchFaderLevel(law, c.level), c.position) << c.level;
    // Equal neighbouring levels: either position holding the level is exact.
    std::array<int16_t, 1024> flat{};
    for (int i = 0; i < 1024; ++i)
        flat[size_t(i)] = int16_t(i < 512 ? i : i - 1);
    const uint32_t tie = CChannelLink::SearchFaderLevel(flat.data(), 511);
    EXPECT_TRUE(tie == 511 || tie == 512) << tie;
    EXPECT_EQ(flat[CChannelLink::SearchFaderLevel(flat.data(), 700)], 700);
}

}  // namespace
}  // namespace jn8s::test
