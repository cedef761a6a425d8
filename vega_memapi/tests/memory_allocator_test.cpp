// Area allocator: cursors, rounding, the strict end rule and refusal on overflow.
#include <gtest/gtest.h>

#include "memory_fixture.h"

namespace vega::test {
namespace {

struct AllocatorTest : ::testing::Test {
    MemoryFixture f;
    void SetUp() override { ASSERT_EQ(f.Init(), 0) << f.memory->GetInitError(); }
    CMixerMemory& m() { return *f.memory; }
};

TEST_F(AllocatorTest, RoundsCursorPerUnitAndReportsMovement)
{
    struct Case {
        uint32_t startCursor, unit, count, expectStart, expectUsed;
    } cases[] = {
        {5, 1, 3, 5, 3},   // bytes need no rounding
        {5, 2, 2, 6, 5},   // odd cursor rounds up by 1
        {9, 4, 1, 12, 7},  // 4k + 1 rounds up by 3
        {8, 4, 2, 8, 8},
    };
    for (const Case& c : cases) {
        uint8_t* base = m().GetAreaData(kAreaModelC0);
        uint32_t used0 = m().GetAreaUsed(kAreaModelC0);
        // Move the cursor to startCursor past an 8-aligned mark.
        uint32_t mark = (used0 + 7) & ~7u;
        m().AllocateInArea(mark - used0 + c.startCursor, 1, kAreaModelC0, nullptr);
        uint32_t used = 0;
        uint8_t* p = static_cast<uint8_t*>(m().AllocateInArea(c.count, c.unit, kAreaModelC0, &used));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p - base, ptrdiff_t(mark + c.expectStart)) << c.unit;
        EXPECT_EQ(used, c.expectUsed) << c.unit;
    }
}

TEST_F(AllocatorTest, ExactFitIsRefusedAndCounted)
{
    const uint32_t size = m().GetAreaSize(kAreaModelB8);
    const uint32_t start = m().GetAreaUsed(kAreaModelB8);
    const uint32_t overflow0 = m().GetAreaUsed(kAreaOverflowCounter);
    EXPECT_EQ(m().AllocateInArea(size - start, 1, kAreaModelB8, nullptr), nullptr);
    EXPECT_EQ(m().GetAreaUsed(kAreaOverflowCounter), overflow0 + size - start);
    EXPECT_EQ(m().GetAreaUsed(kAreaModelB8), start);
    // One byte less fits; the last byte of the area is never handed out.
    EXPECT_NE(m().AllocateInArea(size - start - 1, 1, kAreaModelB8, nullptr), nullptr);
    EXPECT_EQ(m().AllocateInArea(1, 1, kAreaModelB8, nullptr), nullptr);
}

TEST_F(AllocatorTest, AlignReleaseAndUnknownCodes)
{
    uint32_t used = m().GetAreaUsed(kAreaModelC0);
    m().AllocateInArea(((used + 3) & ~3u) + 8 - used, 1, kAreaModelC0, nullptr);
    const uint32_t at8 = m().GetAreaUsed(kAreaModelC0);
    ASSERT_EQ(at8 % 4, 0u);
    m().AlignArea(kAreaModelC0, 0);
    EXPECT_EQ(m().GetAreaUsed(kAreaModelC0), at8);
    m().AlignArea(kAreaModelC0, 6);
    EXPECT_EQ(m().GetAreaUsed(kAreaModelC0), at8 + 2);

    void* p = m().AllocateInArea(4, 1, kAreaModelC0, nullptr);
    const uint32_t before = m().GetAreaUsed(kAreaModelC0);
    EXPECT_EQ(m().ReleaseInArea(p), 0u);
    EXPECT_EQ(m().GetAreaUsed(kAreaModelC0), before);

    for (uint32_t code : {0x38000000u, 0x48000000u, 0x12345678u, uint32_t(kAreaNone)}) {
        EXPECT_EQ(m().GetAreaUsed(code), 0u) << std::hex << code;
        EXPECT_EQ(m().GetAreaData(code), nullptr) << std::hex << code;
        EXPECT_EQ(m().AllocateInArea(1, 1, code, nullptr), nullptr) << std::hex << code;
    }
    EXPECT_EQ(m().AllocateInArea(1, 3, kAreaModelC0, nullptr), nullptr);
    EXPECT_EQ(m().AllocateInArea(1, 8, kAreaModelC0, nullptr), nullptr);
}

TEST(AllocatorInit, TooSmallAreaFailsInitWithItsCode)
{
    MemoryFixture f;
    f.areas.set.sizes[kAreaCurrent] = 8;  // the level element alone needs more
    MemAreaStorage small(f.areas.set.sizes);
    int32_t rc = f.memory->Init(f.table, small.set, 1, nullptr, nullptr);
    EXPECT_EQ(rc, kMemInitAreaOverflow);
    EXPECT_NE(f.memory->GetInitError().find("0x00000000"), std::string::npos) << f.memory->GetInitError();
    EXPECT_FALSE(f.memory->IsActive());
    EXPECT_EQ(f.memory->GetElementCount(), 0u);
}

TEST(AllocatorInit, ShortBufferFailsInit)
{
    MemoryFixture f;
    f.areas.set.buffers[3].bytes -= 1;
    EXPECT_EQ(f.Init(), kMemInitBadBuffers);
    EXPECT_FALSE(f.memory->GetInitError().empty());
}

TEST(AllocatorInit, RequiredBytesFollowBufferLayout)
{
    MemAreaSizes s;
    s[kAreaCurrent] = 100;
    s[kAreaAux1] = s[kAreaAux2] = s[kAreaAux3] = 32;
    s[kAreaOrder] = s[kAreaOrder2] = 1024;
    EXPECT_EQ(MemAreaSet::RequiredBytes(s, 0), 100u + 3 * 32 + 2 * 1024 + 6 * 4);
    s[kAreaPointers] = 10;
    EXPECT_EQ(MemAreaSet::RequiredBytes(s, 3), 10u + 7 * 4 + 4);  // seven cursors and the overflow counter
}

}  // namespace
}  // namespace vega::test
