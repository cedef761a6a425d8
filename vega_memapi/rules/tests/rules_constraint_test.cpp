// Write constraints, get procs and permission rules on the partial TQ table.
#include "TqPermission.h"
#include "rules_fixture.h"

namespace vega::tq::test {
namespace {

struct ConstraintTest : ::testing::Test {
    RulesMemory mem;
};

TEST_F(ConstraintTest, GridSnapsFromTheStoredValue)
{
    struct {
        int32_t stored, request, expect;
    } cases[] = {{3, 10, 13}, {3, 1, -2}, {3, 3, 3}, {0, 7, 10}, {0, -1, -5}};
    for (auto& c : cases) {
        mem.Put(67, 4, 10, c.stored);
        mem.Set(67, 4, 10, c.request);
        EXPECT_EQ(mem.Raw(67, 4, 10), c.expect) << c.stored << " -> " << c.request;
    }
    mem.Put(67, 4, 12, 3);  // a band's Q has no grid
    mem.Set(67, 4, 12, 10);
    EXPECT_EQ(mem.Raw(67, 4, 12), 10);
}

// The balance of every output kind needs that kind's own pair flag; another
// kind's flag on the same channel number does not count.
TEST_F(ConstraintTest, BalanceNeedsItsOwnKindsPair)
{
    struct Kind {
        const char* name;
        uint32_t balance, pair;
    };
    const Kind kinds[] = {{"mix", 83, 38}, {"matrix", 100, 41}, {"stereo", 114, 110}};
    constexpr uint32_t ch = 1;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        for (const Kind& other : kinds) mem.Put(other.pair, ch, 0, other.pair == k.pair ? 0 : 1);
        mem.Put(k.balance, ch, 0, 5);
        EXPECT_EQ(mem.Set(k.balance, ch, 0, 0), kMemOk);           // 0 passes unpaired
        EXPECT_EQ(mem.Set(k.balance, ch, 0, 10), kMemOutOfRange);  // anything else is refused
        EXPECT_EQ(mem.Raw(k.balance, ch, 0), 0);
        mem.Put(k.pair, ch, 0, 1);
        EXPECT_EQ(mem.Set(k.balance, ch, 0, 10), kMemOk);
        EXPECT_EQ(mem.Raw(k.balance, ch, 0), 10);
    }
}

TEST_F(ConstraintTest, MatrixSendOfAPairLandsOnTheFirstMatrix)
{
    mem.Put(41, 1, 0, 1);  // matrices 0 and 1 paired
    mem.Set(75, 7, 3 + 3 * 1 + 2, 500);  // level of matrix 1 (send 2)
    EXPECT_EQ(mem.Raw(75, 7, 5), 500);
    EXPECT_EQ(mem.Raw(75, 7, 8), 0);
    mem.Put(41, 1, 0, 0);
    mem.Set(75, 7, 8, 400);
    EXPECT_EQ(mem.Raw(75, 7, 8), 400);
}

TEST_F(ConstraintTest, SurroundAssignmentMustBeAPermutation)
{
    const int32_t identity = 0 | 1 << 3 | 2 << 6 | 3 << 9 | 4 << 12 | 5 << 15;
    const int32_t twice = 0 | 0 << 3 | 2 << 6 | 3 << 9 | 4 << 12 | 5 << 15;
    const int32_t six = 6 | 1 << 3 | 2 << 6 | 3 << 9 | 4 << 12 | 5 << 15;
    const int32_t swapped = 1 | 0 << 3 | 2 << 6 | 3 << 9 | 4 << 12 | 5 << 15;
    EXPECT_EQ(mem.Raw(813, 0, 0), identity);  // the default assignment
    EXPECT_EQ(mem.Set(813, 0, 0, twice), kMemNotSupported);
    EXPECT_EQ(mem.Set(813, 0, 0, six), kMemNotSupported);
    EXPECT_EQ(mem.Raw(813, 0, 0), identity);
    EXPECT_EQ(mem.Set(813, 0, 0, swapped), kMemOk);
    EXPECT_EQ(mem.Set(813, 0, 0, identity), kMemOk);
}

TEST_F(ConstraintTest, EffectTypeByUnitAndPlugin)
{
    EXPECT_EQ(mem.Set(136, 3, 10, 18), 0xFFF4u);
    EXPECT_EQ(mem.Set(136, 2, 10, 18), kMemOk);
    EXPECT_EQ(mem.Set(136, 2, 10, 52), 0xFFF3u);  // no plug-in present
    mem.Put(355, 52, 0, 1);
    EXPECT_EQ(mem.Set(136, 2, 10, 52), kMemOk);
    EXPECT_EQ(mem.Set(136, 2, 10, 50), 0xFFF4u);
}

TEST_F(ConstraintTest, KeyTableFixedRowsByModel)
{
    mem.Put(496, 0, 0, FourCC("TQ9 "));
    EXPECT_EQ(mem.Set(359, 6, 0, 9), kMemNotSupported);
    EXPECT_EQ(mem.Set(359, 7, 0, 9), kMemOk);
    mem.Put(496, 0, 0, FourCC("XY1 "));
    EXPECT_EQ(mem.Set(359, 8, 0, 10), kMemNotSupported);  // no model row
}

TEST_F(ConstraintTest, GuestNameIsRefusedWithAChangeNotice)
{
    int notices = 0;
    static int* counter = nullptr;
    counter = &notices;
    mem.M().GetCallbackStack(kEventChangeNotice)->Add(kAllPlanes, [](MemEventRecord*) {
        ++*counter;
        return 0;
    });
    const int32_t before = mem.Raw(466, 0, 0);
    EXPECT_EQ(mem.E(466)->SetValueAndMark(0, 0, 7, kAllPlanes, 1), kMemRefused);
    EXPECT_EQ(mem.Raw(466, 0, 0), before);
    EXPECT_EQ(notices, 1);
}

TEST_F(ConstraintTest, TimeCodeFrameLimitByRate)
{
    mem.Put(302, 0, 5, 4);  // rate index 4: 25 frames
    mem.Set(302, 0, 6, 26);
    EXPECT_EQ(mem.Raw(302, 0, 6), 24);
    mem.Set(302, 0, 6, 25);
    EXPECT_EQ(mem.Raw(302, 0, 6), 25);
}

TEST_F(ConstraintTest, ProcTablesAreFull)
{
    for (uint32_t i = 0; i < kExceptionProcCount; ++i) EXPECT_NE(kExceptionProcs[i], nullptr) << i;
    for (uint32_t i = 0; i < kRelatedProcCount; ++i) EXPECT_NE(RelatedProcTable()[i], nullptr) << i;
    for (uint32_t i = 0; i < kPostRecallProcCount; ++i) EXPECT_NE(kPostRecallProcs[i], nullptr) << i;
    for (uint32_t i = 0; i < kPreRecallProcCount; ++i) EXPECT_NE(kPreRecallProcs[i], nullptr) << i;
    for (uint32_t i = 0; i < kPreStoreProcCount; ++i) EXPECT_NE(kPreStoreProcs[i], nullptr) << i;
}

TEST_F(ConstraintTest, GetProcsAnswerFromOtherElements)
{
    mem.Put(55, 9, 0, 700);
    mem.Put(480, 9, 0, 12);
    EXPECT_EQ(mem.Get(480, 9, 0), 700);
}

TEST(GetProcSeries, InsertPatchesReadBySeries)
{
    RulesMemory wb(PartialTqTable(), 3);
    wb.Put(149, 0, 0, 73);
    wb.Put(149, 1, 0, 75);
    EXPECT_EQ(wb.Get(149, 0, 0), 0);
    EXPECT_EQ(wb.Get(149, 1, 0), 75);
    RulesMemory tq(PartialTqTable(), 0);
    tq.Put(149, 0, 0, 200);
    tq.Put(150, 0, 0, 200);
    tq.Put(150, 1, 0, 180);
    tq.Put(149, 1, 0, 180);
    EXPECT_EQ(tq.Get(149, 0, 0), 0);
    EXPECT_EQ(tq.Get(150, 0, 0), 0);
    EXPECT_EQ(tq.Get(150, 1, 0), 180);
    EXPECT_EQ(tq.Get(149, 1, 0), 0);  // above 170 for the input inserts
}

TEST_F(ConstraintTest, PermissionModesAndRules)
{
    CParamPermission& perm = *mem.State().permission;
    perm.SetRules({{56, -1, 448, 524288, 0, 0}, {73, 4, 448, 4018190, 449, 0}});
    mem.Put(446, 0, 0, 1);
    EXPECT_EQ(mem.E(56)->SetValueAndMark(3, 2, 10, kAllPlanes, 1), kMemRefused);
    mem.Put(448, 3, 0, 524288);
    EXPECT_EQ(mem.E(56)->SetValueAndMark(3, 2, 10, kAllPlanes, 1), kMemOk);
    // Modes 2 and 3 read column 1; mode 4 refuses every governed write.
    EXPECT_FALSE(perm.IsPermitted(2, 2, 56, 0, 3, 1));
    mem.Put(448, 3, 1, 524288);
    EXPECT_TRUE(perm.IsPermitted(2, 2, 56, 0, 3, 1));
    EXPECT_TRUE(perm.IsPermitted(3, 2, 56, 0, 3, 1));
    EXPECT_FALSE(perm.IsPermitted(4, 2, 56, 0, 3, 1));
    EXPECT_TRUE(perm.IsPermitted(0, 2, 56, 0, 3, 1));
    EXPECT_TRUE(perm.IsPermitted(1, 2, 57, 0, 3, 1));  // no rule
    // A send needs the destination bus's send bit as well.
    mem.Put(448, 5, 0, 4018190);
    EXPECT_FALSE(perm.IsPermitted(1, 2, 73, 4, 5, 1));
}

TEST_F(ConstraintTest, KnownRulesAreTheTwoGivenRows)
{
    const PermissionRuleTable rules = KnownPermissionRules();
    ASSERT_EQ(rules.count, 2u);
    CParamPermission perm(&mem.M());
    ASSERT_NE(perm.FindRule(479, 0), nullptr);
    EXPECT_EQ(perm.FindRule(479, 0)->mask, 2048u);
    EXPECT_EQ(perm.FindRule(479, 1), nullptr);
}

}  // namespace
}  // namespace vega::tq::test
