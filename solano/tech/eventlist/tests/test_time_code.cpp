// Time codes: packed form, comparison, conversions and arithmetic.
#include <gtest/gtest.h>

#include "TimeCode.h"
#include "TimeCodePool.h"

using EventList::TimeCode;

namespace {

TimeCode tc(uint32_t h, uint32_t m, uint32_t s, uint32_t f, int32_t rate, bool positive = true)
{
    TimeCode t;
    t.set(h, m, s, f, rate);
    t.setPositive(positive);
    return t;
}

} // namespace

TEST(TimeCode, PackedForm)
{
    struct Case {
        TimeCode time;
        uint32_t packed;
    };
    TimeCode invalid;
    invalid.setInvalid();
    const Case cases[] = {
        {TimeCode(), 0},
        {tc(1, 0, 0, 5, 5), 0x0A0E1005},
        {tc(0, 0, 1, 0, 0, false), 0x80000100},
        {invalid, 0xFE000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.time.pack(), c.packed) << std::hex << c.packed;
        TimeCode back;
        back.unpack(c.packed);
        EXPECT_EQ(back.pack(), c.packed);
    }
    TimeCode back;
    back.unpack(0xFE000000);
    EXPECT_EQ(back.getFrameRate(), 255);
    EXPECT_FALSE(back.isPositive());
    EXPECT_FALSE(back.isValid());
    // Hours are not limited to a day on the way in.
    back.unpack(30u * 3600 << 8);
    EXPECT_EQ(back.getHour(), 30u);
}

TEST(TimeCode, CompareOrdersNegativeTimesBackwards)
{
    EXPECT_EQ(tc(0, 0, 2, 0, 0, false).compare(tc(0, 0, 1, 0, 0, false), true), -1);
    EXPECT_EQ(tc(0, 0, 0, 0, 0).compare(tc(0, 0, 0, 0, 0, false), true), 1);
    EXPECT_EQ(tc(0, 0, 1, 0, 0).compare(tc(0, 0, 2, 0, 0), true), -1);
    // Rates are not compared; frames are clamped to the other's highest.
    TimeCode raw = tc(0, 0, 1, 27, 5);
    EXPECT_EQ(raw.compare(tc(0, 0, 1, 23, 0), false), 0);
    EXPECT_EQ(raw.compare(tc(0, 0, 1, 23, 0), true), 1);
    EXPECT_FALSE(raw.differs(tc(0, 0, 1, 23, 0)));
}

TEST(TimeCode, ConversionsAndArithmetic)
{
    TimeCode t = tc(0, 0, 0, 0, 0);
    t.setFromMilliseconds(3723500);
    EXPECT_EQ(t.pack(), tc(1, 2, 3, 12, 0).pack());
    t.setFrameRate(2, false);
    t.setFromMilliseconds(3723500);
    EXPECT_EQ(t.getFrame(), 14u);
    EXPECT_EQ(tc(0, 0, 1, 15, 5, false).toMilliseconds(), -1500);

    TimeCode out;
    TimeCode::plus(out, tc(10, 0, 0, 29, 2), tc(0, 0, 0, 1, 2));
    EXPECT_EQ(out.pack(), tc(10, 0, 1, 0, 2).pack());
    TimeCode::minus(out, tc(0, 0, 1, 0, 0), tc(0, 0, 2, 0, 0));
    EXPECT_EQ(out.pack(), tc(0, 0, 1, 0, 0, false).pack());

    TimeCode sum = tc(0, 0, 0, 0, 5);
    sum.sumOf(tc(23, 59, 59, 20, 5), tc(0, 0, 0, 15, 5));
    EXPECT_EQ(sum.pack(), tc(0, 0, 0, 5, 5).pack());
    TimeCode difference = tc(0, 0, 0, 0, 0);
    difference.differenceOf(tc(0, 0, 0, 5, 0), tc(0, 0, 1, 10, 0));
    EXPECT_EQ(difference.pack(), tc(23, 59, 58, 19, 0).pack());
}

TEST(TimeCode, SettersAndNames)
{
    TimeCode t = tc(0, 0, 0, 0, 1);
    t.setFrame(27, false);
    EXPECT_EQ(t.getFrame(), 24u);
    t.setFrame(27, true);
    EXPECT_EQ(t.getFrame(), 27u);
    EXPECT_EQ(t.setHour(24), 0x80000000u);
    EXPECT_EQ(t.setMinute(60), 0x80000000u);
    EXPECT_EQ(t.setSecond(59), 0u);
    EXPECT_EQ(t.getHour(), 0u);
    t.setFrameRate(9, true);
    EXPECT_EQ(t.getFrameRate(), 255);
    EXPECT_EQ(t.getFrame(), 27u);
    char name[8];
    EXPECT_EQ(t.getFrameRateName(name, sizeof name), 0x80000000u);
    EXPECT_STREQ(name, "");
    const char* names[] = {"2400", "2500", "2997D", "2997", "3000D", "3000"};
    for (int i = 0; i < 6; ++i) {
        TimeCode::frameRateName(name, sizeof name, i);
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(TimeCode::frameRateIndex(names[i]), i);
    }
    EXPECT_EQ(TimeCode::frameRateIndex("3001"), 255);
}

namespace {

struct PoolListener : EventList::ITimeCodePoolListener {
    void timeCodeChanged(const TimeCode& t, bool j, uint32_t index) override
    {
        last = t.pack();
        jump = j;
        changedIndex = index;
        ++changes;
    }
    void watchReached(const TimeCode& t) override { reached = t.pack(); }
    uint32_t last = 0, changedIndex = 99, reached = 0;
    bool jump = false;
    int changes = 0;
};

} // namespace

TEST(TimeCodePool, ReportsChangesJumpsAndTheWatch)
{
    PoolListener listener;
    EventList::TimeCodePool pool(2, &listener);
    TimeCode out;
    EXPECT_EQ(pool.getTimeCode(out, 2), 0x80000000u);
    pool.armWatch(tc(0, 0, 5, 0, 0), 1);
    // The first change of an entry counts from a clock of zero, so only a
    // following small step shows the jump flag clear.
    EXPECT_EQ(pool.setTimeCode(tc(0, 0, 0, 10, 0), 1), 0u);
    EXPECT_EQ(listener.changedIndex, 1u);
    EXPECT_EQ(pool.setTimeCode(tc(0, 0, 0, 12, 0), 1), 0u);
    EXPECT_FALSE(listener.jump);
    EXPECT_EQ(pool.setTimeCode(tc(0, 0, 0, 12, 0), 1), 0x80000000u);
    EXPECT_EQ(listener.changes, 2);
    EXPECT_EQ(listener.reached, 0u);
    EXPECT_EQ(pool.setTimeCode(tc(0, 0, 6, 0, 0), 1), 0u);
    EXPECT_TRUE(listener.jump);
    EXPECT_EQ(listener.reached, tc(0, 0, 6, 0, 0).pack());
    ASSERT_EQ(pool.getTimeCode(out, 1), 0u);
    EXPECT_EQ(out.pack(), tc(0, 0, 6, 0, 0).pack());
}
