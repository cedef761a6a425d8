// Bounded formatting and number parsing.
#include "olib_OVariant.h"
#include "olib_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string fmt(const char* format, int a = 0, int b = 0)
{
    char buf[64];
    uint32_t written = 0;
    EXPECT_EQ(olib_snprintf(buf, sizeof buf, &written, format, a, b), 0u);
    EXPECT_EQ(written, std::strlen(buf));
    return buf;
}

float asFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

TEST(OlibFormat, TruncatesToTheBufferAndCountsWhatWasStored)
{
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    uint32_t written = 99;
    EXPECT_EQ(olib_snprintf(buf, sizeof buf, &written, "%5d|%-4d|", 42, 7), 0u);
    EXPECT_STREQ(buf, "   42|7");
    EXPECT_EQ(written, 7u);

    EXPECT_EQ(olib_snprintf(nullptr, 8, &written, "x"), 0x80000000u);
    EXPECT_EQ(olib_snprintf(buf, 0, &written, "x"), 0x80000000u);
    EXPECT_EQ(olib_snprintf(buf, 1, &written, "abc"), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(written, 0u);
}

TEST(OlibFormat, Conversions)
{
    struct Case {
        const char* format;
        int a;
        const char* expected;
    } cases[] = {
        {"%+d", 0, "0"},
        {"%+d", 5, "+5"},
        {"%+05d", 12, "+0012"},
        {"%-05d", -3, "-0003"},  // zero padding wins over left-justify
        {"%5d", -3, "   -3"},
        {"%-5d|", -3, "-3   |"},
        {"%X", 255, "FF"},
        {"%x", 255, "ff"},
        {"%08x", 0xbeef, "0000beef"},
        {"%u", -1, "4294967295"},
        {"%d", int(0x80000000u), "-2147483648"},
        {"%q%d", 7, "q7"},       // unknown letter printed, takes no argument
        {"100%%", 0, "100%"},
        {"%3c|", 'z', "z|"},     // width ignored for c
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmt(c.format, c.a), c.expected) << c.format;

    char buf[32];
    const char* volatile none = nullptr;
    EXPECT_EQ(olib_snprintf(buf, sizeof buf, nullptr, "[%5s][%-4s][%s]", "ab", "cd", none), 0u);
    EXPECT_STREQ(buf, "[   ab][cd  ][]");
}

TEST(OlibParse, ParseNumber)
{
    struct Case {
        const char* text;
        uint32_t length;
        uint32_t answer;
        int32_t kind;
        uint32_t value;  // bits; for floats the float value is checked instead
        float f;
    } cases[] = {
        {"0x1F", OLIB_UNBOUNDED, 0, OLIB_NUM_UNSIGNED, 31, 0},
        {"x1f", OLIB_UNBOUNDED, 0, OLIB_NUM_UNSIGNED, 31, 0},
        {"017", OLIB_UNBOUNDED, 0, OLIB_NUM_UNSIGNED, 15, 0},
        {"-12", OLIB_UNBOUNDED, 0, OLIB_NUM_SIGNED, 0xFFFFFFF4, 0},
        {"42", OLIB_UNBOUNDED, 0, OLIB_NUM_UNSIGNED, 42, 0},
        {"0", OLIB_UNBOUNDED, 0, OLIB_NUM_UNSIGNED, 0, 0},
        {"10UL", OLIB_UNBOUNDED, 0, OLIB_NUM_UNSIGNED, 10, 0},
        {"2.5", OLIB_UNBOUNDED, 0, OLIB_NUM_FLOAT, 0, 2.5f},
        {"-.5", OLIB_UNBOUNDED, 0, OLIB_NUM_FLOAT, 0, -0.5f},
        {"2.5f", OLIB_UNBOUNDED, 0, OLIB_NUM_FLOAT, 0, 2.5f},
        {"15e1", OLIB_UNBOUNDED, 0, OLIB_NUM_FLOAT, 0, 150.0f},
        {"1.5e2", OLIB_UNBOUNDED, 0, OLIB_NUM_FLOAT, 0, 150.0f},
        {"25e-1", OLIB_UNBOUNDED, 0, OLIB_NUM_FLOAT, 0, 2.5f},
        {"123", 2, 1, OLIB_NUM_UNSIGNED, 12, 0},  // ran to the length
    };
    for (const Case& c : cases) {
        uint32_t value = 0xDEAD;
        int32_t kind = -1;
        EXPECT_EQ(olib_parseNumber(&value, &kind, c.text, c.length), c.answer) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        if (c.kind == OLIB_NUM_FLOAT)
            EXPECT_FLOAT_EQ(asFloat(value), c.f) << c.text;
        else
            EXPECT_EQ(value, c.value) << c.text;
    }

    const char* bad[] = {"1.2.3", "", "-", "12a", "0x1G", "019", "e5", "15e", "1e5x", "+-1"};
    for (const char* text : bad) {
        uint32_t value = 0xDEAD;
        int32_t kind = -1;
        EXPECT_EQ(olib_parseNumber(&value, &kind, text, OLIB_UNBOUNDED), OLIB_E_CHAR) << text;
        EXPECT_EQ(value, 0xDEADu) << text;  // left unwritten
        EXPECT_EQ(kind, -1) << text;
    }
    int32_t kind = 0;
    EXPECT_EQ(olib_parseNumber(nullptr, &kind, "1", 0), OLIB_E_ARG);
    EXPECT_EQ(olib_parseNumber(nullptr, nullptr, "1", 1), OLIB_E_ARG);
    EXPECT_EQ(olib_parseNumber(nullptr, &kind, "7", 1), 1u);  // value is optional
}

TEST(OlibParse, StrtolAndStrtoul)
{
    uint32_t u = 0;
    const char* end = nullptr;
    EXPECT_EQ(olib_strtoul(&u, "  -5", &end, 10, OLIB_UNBOUNDED), 0u);
    EXPECT_EQ(u, 0xFFFFFFFBu);
    const char* hex = "0x10 rest";
    EXPECT_EQ(olib_strtoul(&u, hex, &end, 0, OLIB_UNBOUNDED), 0u);
    EXPECT_EQ(u, 16u);
    EXPECT_EQ(end, hex + 4);
    EXPECT_EQ(olib_strtoul(&u, "017", &end, 0, OLIB_UNBOUNDED), 0u);
    EXPECT_EQ(u, 15u);
    EXPECT_EQ(olib_strtoul(&u, "0x10", &end, 16, OLIB_UNBOUNDED), 0u);
    EXPECT_EQ(u, 0u);  // an explicit base 16 does not skip "0x"
    EXPECT_EQ(olib_strtoul(&u, "99999999999", &end, 10, OLIB_UNBOUNDED), OLIB_E_CHAR);
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_EQ(olib_strtoul(&u, "-99999999999", &end, 10, OLIB_UNBOUNDED), OLIB_E_CHAR);
    EXPECT_EQ(u, 0xFFFFFFFFu);  // saturated, not negated into 1
    EXPECT_EQ(olib_strtoul(&u, "1234", &end, 10, 3), 0u);
    EXPECT_EQ(u, 123u);
    EXPECT_EQ(olib_strtoul(&u, "zz", &end, 36, OLIB_UNBOUNDED), 0u);
    EXPECT_EQ(u, 35u * 36 + 35);
    EXPECT_EQ(olib_strtoul(&u, "1", &end, 1, OLIB_UNBOUNDED), OLIB_E_ARG);
    EXPECT_EQ(olib_strtoul(&u, "1", &end, 37, OLIB_UNBOUNDED), OLIB_E_ARG);

    int32_t s = 0;
    EXPECT_EQ(olib_strtol(&s, "99999999999", &end, 10, OLIB_UNBOUNDED), OLIB_E_CHAR);
    EXPECT_EQ(s, 0x7FFFFFFF);
    EXPECT_EQ(olib_strtol(&s, "-99999999999", &end, 10, OLIB_UNBOUNDED), OLIB_E_BADARG);
    EXPECT_EQ(s, INT32_MIN);
    EXPECT_EQ(olib_strtol(&s, "-2147483648", &end, 10, OLIB_UNBOUNDED), 0u);
    EXPECT_EQ(s, INT32_MIN);
    EXPECT_EQ(olib_strtol(&s, "\t+42x", &end, 0, OLIB_UNBOUNDED), 0u);
    EXPECT_EQ(s, 42);
    EXPECT_EQ(*end, 'x');
}

TEST(OlibParse, StringToVariant)
{
    OVariant v;
    int32_t kind = -1;
    EXPECT_EQ(olib_stringToVariant(&v, &kind, "-7", OLIB_UNBOUNDED), 0u);
    EXPECT_EQ(kind, OLIB_NUM_SIGNED);
    EXPECT_EQ(v.getType(), OVariant::TYPE_INT);
    EXPECT_EQ(int32_t(v.getInteger()), -7);
    EXPECT_EQ(olib_stringToVariant(&v, &kind, "7", OLIB_UNBOUNDED), 0u);
    EXPECT_EQ(v.getType(), OVariant::TYPE_UINT);
    EXPECT_EQ(olib_stringToVariant(&v, &kind, "0.25", OLIB_UNBOUNDED), 0u);
    EXPECT_EQ(v.getType(), OVariant::TYPE_FLOAT);
    EXPECT_FLOAT_EQ(v.getFloat(), 0.25f);
    EXPECT_EQ(olib_stringToVariant(&v, &kind, "seven", OLIB_UNBOUNDED), OLIB_E_CHAR);
    EXPECT_EQ(olib_stringToVariant(nullptr, &kind, "7", OLIB_UNBOUNDED), OLIB_E_ARG);
}
