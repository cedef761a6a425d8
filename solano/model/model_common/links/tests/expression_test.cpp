// The value expressions: snapping and stepping over tables of valid values,
// the fader position and travel laws, and the texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Expression.h"

using namespace Expression;

namespace {

int32_t asInt(const OVariant& v)
{
    return int32_t(v.getInteger());
}

ValueAttributes levelRange(int32_t maximum)
{
    ValueAttributes a;
    a.minimum = OVariant(int(-32768));
    a.maximum = OVariant(int(maximum));
    a.scaling = 100;
    return a;
}

const short kOverlayLike[] = {-2000, -1000, 0, 1000};

} // namespace

TEST(Expressions, TableNormalizeSnapsByRounding)
{
    // A table expression over -20 dB to +10 dB in 0.1 dB steps, as the overlay's fine table.
    short fine[301];
    for (int i = 0; i < 301; ++i)
        fine[i] = short(-2000 + 10 * i);
    const NumericTableExpressionT<short> e(kOverlayLike, 4, fine, 301, 0);
    const ValueAttributes a;
    const struct {
        int32_t value;
        uint32_t rounding;
        int32_t expected;
    } cases[] = {
        {1234, 1, 1000}, {-2345, 0, -2000}, {-2345, 1, -2000}, {-2345, 2, -2000},
        {5, 0, 0},       {5, 1, 0},         {5, 2, 10},
    };
    for (const auto& c : cases) {
        OVariant out;
        EXPECT_EQ(e.normalize(&out, OVariant(int(c.value)), a, 1, c.rounding), kOk);
        EXPECT_EQ(asInt(out), c.expected) << c.value << " rounding " << c.rounding;
    }
    // The overlay object snaps the same way.
    OVariant out;
    overlayLevelExpression().normalize(&out, OVariant(int(-705)), a, 1, 2);
    EXPECT_EQ(asInt(out), -700);
    overlayLevelExpression().normalize(&out, OVariant(int(1234)), a, 1, 1);
    EXPECT_EQ(asInt(out), 1000);
}

TEST(Expressions, IncrementStartsFromTheNeighbourInTheStepsDirection)
{
    const short fine[] = {-32768, -13800, -13500, -13200};
    const NumericTableExpressionT<short> e(fine, 4, fine, 4, 0);
    const ValueAttributes a;
    const struct {
        int32_t from, steps, expected;
    } cases[] = {{-32768, 1, -13800}, {-13750, 1, -13500}, {-13750, -1, -13800}};
    for (const auto& c : cases) {
        OVariant out;
        EXPECT_EQ(e.increment(&out, OVariant(int(c.from)), a, c.steps, 0, 1), kOk);
        EXPECT_EQ(asInt(out), c.expected) << c.from << " by " << c.steps;
    }
    // The overlay link lifts minus infinity to the lowest finite level.
    OVariant out;
    levelExpression().increment(&out, OVariant(int(-32768)), a, 1, 0, 1);
    EXPECT_EQ(asInt(out), -13800);
}

TEST(Expressions, FaderPositionLaw)
{
    const LevelExpression& e = levelExpression();
    const struct {
        int32_t maximum, value, position;
    } to[] = {{0, -2000, 180}, {0, -14100, 31}, {0, -20000, 30}, {1000, 0, 270}, {1000, 1000, 330}};
    for (const auto& c : to) {
        int32_t position = -1;
        e.toPosition(&position, OVariant(int(c.value)), levelRange(c.maximum));
        EXPECT_EQ(position, c.position) << c.value << " max " << c.maximum;
    }
    OVariant out;
    e.fromPosition(&out, 330, 0, levelRange(0));
    EXPECT_EQ(asInt(out), 0);
    e.fromPosition(&out, 180, 0, levelRange(0));
    EXPECT_EQ(asInt(out), -2000);
}

TEST(Expressions, FaderTravelLawOfTheIndexOperations)
{
    const LevelExpression_NIMBUS& e = levelExpression();
    const ValueAttributes a = levelRange(1000);
    const struct {
        int32_t value;
        uint32_t index;
    } to[] = {{0, 7386}, {-1000, 5046}, {-875, 5336}, {-13801, 0}, {-20000, 0}, {1000, 9798}, {1200, 9798}};
    for (const auto& c : to) {
        uint32_t index = 1;
        e.toIndex(&index, 9799, OVariant(int(c.value)), a);
        EXPECT_EQ(index, c.index) << c.value;
    }
    OVariant out;
    e.fromIndex(&out, 7386, 9799, a);
    EXPECT_EQ(asInt(out), 0);
    e.fromIndex(&out, 10, 9799, a);
    EXPECT_EQ(asInt(out), -32768);
}

TEST(Expressions, Texts)
{
    char buffer[32];
    uint32_t length = 0;
    ValueAttributes a;
    a.scaling = 100;
    const struct {
        int32_t value;
        const char* text;
    } overlay[] = {{-1234, "-12.3"}, {1000, "10.0"}};
    for (const auto& c : overlay) {
        std::memset(buffer, 0, sizeof buffer);
        overlayLevelExpression().toText(buffer, &length, sizeof buffer, OVariant(int(c.value)), a, 0);
        EXPECT_STREQ(buffer, c.text);
    }

    const DefaultExpression linear;
    a.scaling = 10;
    a.maximum = OVariant(int(1000));
    linear.toText(buffer, &length, sizeof buffer, OVariant(int(125)), a, 0);
    EXPECT_STREQ(buffer, "12.5");
    EXPECT_EQ(length, 5u);
    std::strcpy(a.unit, "dB");
    a.unitLength = 2;
    linear.toText(buffer, &length, sizeof buffer, OVariant(int(125)), a, 0x100);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(std::string(buffer, 7), std::string("12.5\0dB", 7));

    EXPECT_EQ(valfmt_formatScaled(buffer, sizeof buffer, 2147483647, 0), 4u);
    EXPECT_STREQ(buffer, "\xE2\x88\x9E");
}
