// Factory settings after a clear, and the initial values derived after Init and every clear.
#include <thread>

#include "rules_fixture.h"

namespace vega::tq::test {
namespace {

TEST(FactorySettings, NetworkPortsAndSeriesTitle)
{
    RulesMemory mem;
    mem.M().ClearAll(true);
    EXPECT_EQ(mem.Raw(218, 0, 0), 0x2100);
    EXPECT_EQ(mem.Raw(218, 0, 31), 0x211F);
    EXPECT_EQ(mem.Raw(218, 0, 32), 0x2200);
    EXPECT_EQ(mem.Raw(218, 0, 63), 0x221F);
    uint8_t title[16];
    for (uint32_t w = 0; w < 4; ++w) StoreBE32(title + 4 * w, uint32_t(mem.Raw(884, 0, 1 + w)));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title), 9), "Orbalt TQ");
    for (uint32_t i = 9; i < 16; ++i) EXPECT_EQ(title[i], 0) << i;
    EXPECT_EQ(mem.Raw(496, 0, 0), FourCC("TQ9 "));
    // Factory key table: the first rows of the 16-wide table are 0-15, 16-31, 32-47.
    EXPECT_EQ(mem.Raw(359, 0, 0), 0);
    EXPECT_EQ(mem.Raw(359, 1, 15), 31);
    EXPECT_EQ(mem.Raw(359, 2, 0), 32);
}

TEST(FactorySettings, WbSeriesTitle)
{
    RulesMemory mem(PartialTqTable(), 3);
    mem.M().ClearAll(true);
    EXPECT_EQ(mem.Raw(884, 0, 1), FourCC("Orba"));
    EXPECT_EQ(mem.Raw(884, 0, 2), FourCC("lt W"));
    EXPECT_EQ(uint32_t(mem.Raw(884, 0, 3)) >> 24, uint32_t('B'));
}

TEST(InitialValues, PatchUsageCountsInputAndInsertPatches)
{
    RulesMemory mem;
    mem.Put(148, 3, 0, 5);
    mem.Put(149, 8, 0, 5);
    mem.Put(148, 4, 0, 7);
    RunInitialProcs(mem.M());
    EXPECT_EQ(mem.Raw(490, 5, 0), 2);
    EXPECT_EQ(mem.Raw(490, 7, 0), 1);
    EXPECT_EQ(mem.Raw(490, 6, 0), 0);
}

TEST(InitialValues, EditedFlagsSurviveAndDerivedValuesFollow)
{
    RulesMemory mem;
    mem.Put(415, 0, 2, 1);
    mem.Put(415, 3, 2, 0);
    mem.Put(415, 3, 1, 9);
    for (uint32_t c = 0; c < 81; ++c) mem.Put(403, c, 0, 1234);
    mem.Put(759, 2, 0, 1);
    mem.Put(759, 2, 1, 1);
    mem.Put(759, 2, 2, 1);
    mem.Put(55, 4, 0, 600);
    RunInitialProcs(mem.M());
    EXPECT_EQ(mem.Raw(415, 0, 2), 1);
    EXPECT_EQ(mem.Raw(415, 3, 2), 0);
    EXPECT_EQ(mem.Raw(415, 3, 0), 9);  // parameter 0 follows parameter 1
    EXPECT_EQ(mem.Raw(403, 29, 0), 1234);
    EXPECT_EQ(mem.Raw(403, 30, 0), FourCC("    "));
    EXPECT_EQ(mem.Raw(403, 80, 3), FourCC("    "));
    for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(mem.Get(759, 2, p), 0) << p;  // TQ series
    EXPECT_EQ(mem.Raw(480, 4, 0), 600);
    EXPECT_EQ(mem.Raw(466, 0, 0), 0x47756573);
}

TEST(InitialValues, WbSeriesKeepsCompensationValues)
{
    RulesMemory mem(PartialTqTable(), 3);
    mem.Put(759, 2, 1, 1);
    mem.Put(759, 2, 2, 1);
    RunInitialProcs(mem.M());
    EXPECT_EQ(mem.Get(759, 2, 0), 1);
    EXPECT_EQ(mem.Raw(759, 2, 1), 1);
    EXPECT_EQ(mem.Raw(759, 2, 2), 1);
}

}  // namespace
}  // namespace vega::tq::test

namespace vega::tq::test {
namespace {

TEST(ModelTableShapes, OnlySceneElementsHoldLessThanTheRulesUse)
{
    if (!OnModelTable()) GTEST_SKIP() << "runs on the model table";
    RulesMemory mem;
    ExpectOnlySceneElementsHoldLess(mem.M(), PartialTqTable());
}

}  // namespace
}  // namespace vega::tq::test

namespace vega::tq::test {
namespace {

// The state a memory's rules find follows its bindings as they come and go,
// on every thread, however often it was asked before.
TEST(RuleState, FollowsTheBindingsOfAMemory)
{
    CMixerMemory memory;
    CMixerMemory other;
    EXPECT_EQ(StateOf(&memory), nullptr);
    TqRuleState* first = nullptr;
    {
        TqRuleBinding binding(memory);
        first = &binding.State();
        EXPECT_EQ(StateOf(&memory), first);
        EXPECT_EQ(StateOf(&memory), first);
        EXPECT_EQ(StateOf(&other), nullptr);
        EXPECT_EQ(StateOf(&memory), first);
    }
    EXPECT_EQ(StateOf(&memory), nullptr);
    TqRuleBinding again(memory);
    EXPECT_EQ(StateOf(&memory), &again.State());
    TqRuleState* seen = nullptr;
    std::thread([&] { seen = StateOf(&memory); }).join();
    EXPECT_EQ(seen, &again.State());
    {
        TqRuleBinding binding(other);
        EXPECT_EQ(StateOf(&other), &binding.State());
    }
    std::thread([&] { seen = StateOf(&other); }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(StateOf(&other), nullptr);
}

}  // namespace
}  // namespace vega::tq::test
